#pragma once

#include <QLabel>

namespace larkspan {

// One line of text that is never cut off unseen: where it does not fit its width it is drawn
// ending in "…". The label's text stays the whole text, which is what assistive technology
// reads; only the drawing is shortened. Tells when it starts or stops being cut, so the owner
// can show the whole text in a tooltip.
class EllipsisLabel : public QLabel {
    Q_OBJECT

public:
    explicit EllipsisLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The text as drawn at the label's width now.
    QString shownText() const;
    bool isElided() const;

    // Any width down to a few characters: the text adapts.
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void elidedChanged(bool elided);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void noteElided();
    bool elided_ = false;
};

} // namespace larkspan
