#pragma once

#include "panels/typography.h"

#include <QLabel>

namespace larkspan {

// A label in one of the text styles whose colour is a foreground level or a signal colour of
// the current appearance, re-read whenever the palette changes (light ↔ dark).
class TintedLabel : public QLabel {
    Q_OBJECT

public:
    TintedLabel(const QString& text, TextStyle style, Foreground level, QWidget* parent = nullptr);
    TintedLabel(const QString& text, TextStyle style, SystemColor color, QWidget* parent = nullptr);

    // A caption that wraps onto as many lines as it needs.
    static TintedLabel* caption(const QString& text, QWidget* parent = nullptr);

    void setLevel(Foreground level);

protected:
    void changeEvent(QEvent* event) override;

private:
    void tint();

    std::optional<Foreground> level_;
    std::optional<SystemColor> color_;
    bool tinting_ = false;
};

} // namespace larkspan
