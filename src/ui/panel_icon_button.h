#pragma once

#include "ui/hover_button.h"

#include <optional>
#include <QColor>

namespace larkspan {

// The 26-point square icon button of the panels: a symbol on a rounded square that takes the
// hover fill under the pointer. Without a tint the symbol turns from secondary to primary on
// hover; a tint stays. The whole square is clickable; `help` is the tooltip. Tab reaches it; a
// click leaves the keyboard where it was.
class PanelIconButton : public HoverButton {
    Q_OBJECT

public:
    PanelIconButton(const QString& systemName, qreal glyph, std::optional<QColor> tint, const QString& help,
        QWidget* parent = nullptr);
    // Glyph 11, no tint.
    PanelIconButton(const QString& systemName, const QString& help, QWidget* parent = nullptr);

    QString systemName() const { return systemName_; }
    void setSymbol(const QString& systemName);
    void setTint(std::optional<QColor> tint);

    QSize sizeHint() const override { return QSize(26, 26); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString systemName_;
    qreal glyph_ = 11;
    std::optional<QColor> tint_;
};

} // namespace larkspan
