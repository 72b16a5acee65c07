#pragma once

#include "ui/tinted_label.h"

namespace larkspan {

// A one-line label for a text the host wrote (a message's label), which may be any length: it
// takes the width its layout gives it and, where the text is wider, shows as much as fits
// followed by "…". The whole text stays its text (what the accessibility bus reads) and becomes
// its tooltip while it is cut; an owner that shows the whole text elsewhere (a row whose button
// carries the tooltip) hears elidedChanged. It asks for room for the whole text but makes do
// with a few characters, so one long label never pushes the columns beside it away.
class ElidingLabel : public TintedLabel {
    Q_OBJECT

public:
    ElidingLabel(const QString& text, TextStyle style, Foreground level, QWidget* parent = nullptr);
    // In the font and colour its owner gives it.
    explicit ElidingLabel(const QString& text = {}, QWidget* parent = nullptr);

    // Replaces the text (QLabel::setText would leave the tooltip behind).
    void setFullText(const QString& text);
    // The text as drawn at the current width.
    QString shownText() const;
    bool isElided() const;

    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The label started or stopped being cut, by a change of width, font or text.
    void elidedChanged(bool elided);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void noteElided();
    bool elided_ = false;
};

// `text` cut to `width` pixels of `metrics` with "…" at the end; unchanged when it fits. Line
// breaks show as spaces, as a one-line label shows them.
QString elideToWidth(const QString& text, const QFontMetrics& metrics, int width);

} // namespace larkspan
