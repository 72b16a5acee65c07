#pragma once

#include "ui/tinted_label.h"

namespace larkspan {

// A one-line label for a text the host wrote (a message's label), which may be any length: it
// takes the width its layout gives it and, where the text is wider, shows as much as fits
// followed by "…". The whole text stays its text (what the accessibility bus reads) and becomes
// its tooltip while it is cut. It asks for room for the whole text but makes do with a few
// characters, so one long label never pushes the columns beside it away.
class ElidingLabel : public TintedLabel {
    Q_OBJECT

public:
    ElidingLabel(const QString& text, TextStyle style, Foreground level, QWidget* parent = nullptr);

    // Replaces the text (QLabel::setText would leave the tooltip behind).
    void setFullText(const QString& text);
    // The text as drawn at the current width.
    QString shownText() const;
    bool isElided() const { return shownText() != text(); }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void updateToolTip();
};

// `text` cut to `width` pixels of `metrics` with "…" at the end; unchanged when it fits. Line
// breaks show as spaces, as a one-line label shows them.
QString elideToWidth(const QString& text, const QFontMetrics& metrics, int width);

} // namespace larkspan
