#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QTimer>

class QFrame;

namespace larkspan {

struct PanelLabelOptions {
    bool wrap = false;
    int maxLines = 0; // 0: as many as it needs
    bool selectable = false;
};

// A text in one of the panels' fonts and colours. A wrapped label breaks a word too long for its
// line inside the word, so it is never wider than its panel. One with a line limit shows at most
// that many lines, the last one ending in "…" when more is left out, and the whole text a click or
// a key away (a CappedLabel).
QLabel* panelLabel(
    const QString& text, const QFont& font, const QColor& color, PanelLabelOptions options = {});
// A text for a button or a menu entry shown as written: every "&" doubled, so that none marks an
// accelerator ("Q&A time" reads so, and pressing A sends nothing).
QString withoutAccelerators(QString text);

// Sets the label's colour (its window-text role).
void setLabelColor(QLabel* label, const QColor& color);

// A colour as a style sheet writes it: rgba(red,green,blue,alpha).
QString cssColor(const QColor& color);

// One symbol of our set as a small picture, `size` points square.
QLabel* symbolLabel(const QString& name, qreal size, const QColor& color);

// A one-point horizontal rule in the faintest foreground, between the parts of a list or form.
QFrame* dividerLine(QWidget* parent);

// The small spinning progress mark of work under way.
class MiniSpinner : public QWidget {
    Q_OBJECT
public:
    explicit MiniSpinner(QWidget* parent = nullptr);
    QSize sizeHint() const override { return QSize(12, 12); }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QTimer timer_;
    int angle_ = 0;
};

} // namespace larkspan
