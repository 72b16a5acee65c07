#pragma once

#include "ui/brand.h"
#include "ui/typography.h"

#include <functional>
#include <QLabel>

namespace larkspan {

// A label in one of the text styles whose colour is asked for again whenever the appearance
// changes (light ↔ dark): a foreground level, a signal colour or a brand colour.
class TintedLabel : public QLabel {
    Q_OBJECT

public:
    using Tint = std::function<QColor()>;

    TintedLabel(const QString& text, const QFont& font, Tint tint = {}, QWidget* parent = nullptr);
    TintedLabel(const QString& text, TextStyle style, Foreground level, QWidget* parent = nullptr);
    TintedLabel(const QString& text, TextStyle style, SystemColor color, QWidget* parent = nullptr);

    // A caption in the secondary colour that wraps onto as many lines as it needs.
    static TintedLabel* caption(const QString& text, QWidget* parent = nullptr);

    static Tint foreground(Foreground level);
    static Tint system(SystemColor color);
    static Tint brand(BrandRole role);

    void setTint(Tint tint);
    void setLevel(Foreground level) { setTint(foreground(level)); }

protected:
    bool event(QEvent* event) override;

private:
    void applyTint();

    Tint tint_;
};

} // namespace larkspan
