#pragma once

#include <QLabel>
#include <QStringList>

namespace larkspan {

// A panel text wrapped to its width in at most `maxLines` lines at whatever size the desktop's
// font is. When more is left out, the last line shown ends in "…" and the text is one step from
// whole: a click on it, or Return or Space once Tab has reached it, shows all of it, and it stays
// whole wherever the same text shows again (the panel draws its parts anew on every change). A
// word too long for a line breaks inside itself rather than pushing the label wider than its
// panel. Its text is always the whole text, so a screen reader reads all of it. A whole text that
// QLabel can lay out itself is drawn by QLabel, and selectable where the label was made so.
class CappedLabel : public QLabel {
    Q_OBJECT
public:
    // As many lines as any text needs: a wrapped text that is never cut.
    static constexpr int unlimited = 100000;

    explicit CappedLabel(int maxLines, QWidget* parent = nullptr);

    int maxLines() const { return maxLines_; }
    // Whether the host asked to read this text whole.
    bool isExpanded() const;
    void expand();

    // The lines as drawn at the current width.
    QStringList shownLines() const;
    // Whether anything of the text is left out at the current width.
    bool isCut() const;

    // Forgets which texts the host opened whole.
    static void resetForTests();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The text shows whole now, and takes more room.
    void expanded();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Layout {
        QStringList lines;
        bool cut = false;
        // QLabel's own wrapping would push a word past the edge: the lines are drawn here.
        bool drawnHere = false;
    };
    Layout layoutAt(int width) const;
    int textWidth(int width) const;
    int linesHeight(int lines) const;
    // Tab reaches the text while it is cut or once it was opened; the pointer shows it can be
    // pressed only while it is cut.
    void followCut();

    int maxLines_;
    // Opened here: stays whole as its text changes (a working ask's seconds count on).
    bool expandedHere_ = false;
};

} // namespace larkspan
