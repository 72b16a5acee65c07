#pragma once

// Small drawing pieces the AI Producer tab, its skill cards and the practice room share.

#include "ui/brand.h"
#include "ui/rounded_box.h"
#include "ui/typography.h"

#include <functional>
#include <QColor>
#include <QLabel>
#include <QWidget>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace larkspan {

// One line of text cut in the middle ("/home/ada/…/larkspan-mcp") when it does not fit; the whole
// text stays selectable and in the tooltip.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);
    void setFullText(const QString& text);
    const QString& fullText() const { return full_; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void elide();
    QString full_;
};

// A wrapping plain-text label in a style and colour.
QLabel* textLabel(const QString& text, TextStyle style, const QColor& color, bool wrap = true);
QLabel* textLabel(
    const QString& text, TextStyle style, Foreground level = Foreground::primary, bool wrap = true);
// Puts a symbol of our set on the label, `size` points square.
void setSymbol(QLabel* label, const QString& name, qreal size, const QColor& color);
QLabel* symbol(const QString& name, qreal size, const QColor& color);
// A small push button ("Copy", "Check again").
QPushButton* smallButton(const QString& title, QWidget* parent = nullptr);
// A button in the accent colour that reads as the main action.
QPushButton* prominentButton(const QString& title, QWidget* parent = nullptr);
// A borderless text button in a colour.
QPushButton* plainButton(
    const QString& title, TextStyle style, const QColor& color, QWidget* parent = nullptr);
// A row of widgets, `spacing` apart, no margins.
QWidget* row(std::initializer_list<QWidget*> widgets, int spacing = 6, bool stretchAtEnd = true);
// A wrapping label in the bold weight of a style.
QLabel* bold(const QString& text, TextStyle style = TextStyle::body);
// A selectable label in the monospaced face of a style, for paths and commands.
QLabel* mono(const QString& text, TextStyle style = TextStyle::callout);
// A column laid out on `w`, `spacing` apart, with `margin` on every side.
QVBoxLayout* columnOf(QWidget* w, int spacing, int margin = 0);
// A rounded box filled in a brand colour.
RoundedBox* box(BrandRole fill);
// A box inside a section's card: outlined, so it stands apart from the card's own fill.
RoundedBox* innerBox(BrandRole fill);

} // namespace larkspan
