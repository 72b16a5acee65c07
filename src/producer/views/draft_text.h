#pragma once

#include <QAbstractButton>

namespace larkspan {

// A draft's words on its card: wrapped to the card's width in at most `maxLines` lines at
// whatever size the desktop's font is, the last one ending in "…" when more is left out. It is a
// button: a click, or Return or Space once Tab has reached it, opens the whole text for editing.
// A screen reader reads the whole text as its name.
class DraftText : public QAbstractButton {
    Q_OBJECT
public:
    DraftText(const QString& text, int maxLines, QWidget* parent = nullptr);

    const QString& words() const { return words_; }
    // The lines as drawn at the current width.
    QStringList shownLines() const;
    // Whether anything of the text is left out at the current width.
    bool isCut() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList linesAt(int width) const;

    // Not the button's text, which would make an "&" in the draft a keyboard shortcut.
    QString words_;
    int maxLines_;
};

} // namespace larkspan
