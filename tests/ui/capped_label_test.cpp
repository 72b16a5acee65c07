#include "ui/capped_label.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>

namespace larkspan {
namespace {

const QString ellipsis = QStringLiteral("…");

// Labels laid out one under another at a width, each as tall as it asks to be at that width.
struct Column {
    explicit Column(int width)
        : width(width)
    {
        holder.resize(width, 2000);
        holder.show();
    }
    CappedLabel* add(int maxLines, const QString& text)
    {
        auto* label = new CappedLabel(maxLines, &holder);
        label->setText(text);
        label->show();
        labels << label;
        settle();
        return label;
    }
    // Places each label again at the height it asks for now.
    void settle()
    {
        int y = 0;
        for (CappedLabel* label : labels) {
            label->setGeometry(0, y, width, label->heightForWidth(width));
            y += label->height();
        }
        QApplication::processEvents();
    }
    int width;
    QWidget holder;
    QList<CappedLabel*> labels;
};

class CappedLabelTest : public ::testing::Test {
protected:
    void SetUp() override { CappedLabel::resetForTests(); }
    void TearDown() override { CappedLabel::resetForTests(); }
};

// Whole when it fits, its first lines ending in "…" when it does not; a word longer than a line
// breaks inside itself, so the label never asks for more width than its column has.
TEST_F(CappedLabelTest, ShowsItsTextWholeOrItsFirstLinesEndingInAnEllipsis)
{
    const QString longWord
        = QStringLiteral("https://example.org/workshops/2026/breakout-rooms/worksheet-final.pdf");
    const struct {
        const char* name;
        int maxLines;
        QString text;
        bool cut;
    } cases[] = {
        { "short", 3, QStringLiteral("Is this being recorded?"), false },
        { "long", 3,
            QStringLiteral(
                "I missed the start because my connection dropped twice, so sorry if this was covered "
                "already: will the recording and the slides be shared with everyone?"),
            true },
        { "own line breaks", 2, QStringLiteral("one\ntwo\nthree"), true },
        { "an address longer than a line", 8, longWord, false },
        { "never cut", CappedLabel::unlimited,
            QStringLiteral("A note that goes on and on, ").repeated(12) + longWord, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Column column(140);
        CappedLabel* label = column.add(c.maxLines, c.text);
        EXPECT_LE(label->minimumSizeHint().width(), 140);
        EXPECT_LE(label->width(), 140);
        EXPECT_EQ(label->isCut(), c.cut);
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        const QStringList lines = label->shownLines();
        EXPECT_LE(lines.size(), c.maxLines);
        for (const QString& line : lines)
            EXPECT_LE(label->fontMetrics().horizontalAdvance(line), label->contentsRect().width())
                << line.toStdString();
        if (c.cut) {
            EXPECT_EQ(lines.size(), c.maxLines);
            EXPECT_TRUE(lines.last().endsWith(ellipsis)) << lines.last().toStdString();
        } else {
            EXPECT_EQ(
                lines.join(QString()).remove(u' ').remove(u'\n'), QString(c.text).remove(u' ').remove(u'\n'));
        }
        // A screen reader reads all of it, cut or not.
        EXPECT_EQ(label->text(), c.text);
    }
}

// A cut text is one key or one click from whole; it stays whole when the panel draws it anew,
// and only a cut (or opened) text is a Tab stop.
TEST_F(CappedLabelTest, ReturnOrAClickShowsItAllAndItStaysWholeWhenDrawnAnew)
{
    const QString text
        = QStringLiteral("Here is the worksheet for the breakout rooms — but I could not open the "
                         "shared folder to check it is the current version, because the link asks "
                         "for a sign-in I do not have.");
    Column column(160);
    CappedLabel* label = column.add(2, text);
    CappedLabel* whole = column.add(2, QStringLiteral("Short."));
    ASSERT_TRUE(label->isCut());
    EXPECT_EQ(label->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    EXPECT_EQ(whole->focusPolicy() & Qt::TabFocus, 0);
    const int cutHeight = label->height();

    int grew = 0;
    QObject::connect(label, &CappedLabel::expanded, [&] { ++grew; });
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Return, Qt::ShiftModifier);
    QApplication::sendEvent(label, &shift);
    EXPECT_TRUE(label->isCut()) << "Shift+Return is not a press";
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(label, &ret);
    column.settle();
    EXPECT_EQ(grew, 1);
    EXPECT_FALSE(label->isCut());
    EXPECT_GT(label->height(), cutHeight);
    EXPECT_GT(label->shownLines().size(), 2);
    EXPECT_EQ(label->focusPolicy() & Qt::TabFocus, Qt::TabFocus) << "Tab still reaches the text it opened";

    // The panel's next redraw makes the label anew: the text stays whole.
    CappedLabel* again = column.add(2, text);
    EXPECT_TRUE(again->isExpanded());
    EXPECT_FALSE(again->isCut());

    // Another cut text opens with a click.
    CappedLabel* other = column.add(2, QStringLiteral("Another ") + text);
    ASSERT_TRUE(other->isCut());
    const QPointF centre = QRectF(other->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, centre, other->mapToGlobal(centre), Qt::LeftButton,
        Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, other->mapToGlobal(centre), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(other, &press);
    QApplication::sendEvent(other, &release);
    column.settle();
    EXPECT_FALSE(other->isCut());
}

} // namespace
} // namespace larkspan
