#include "screenshot.h"
#include "ui/brand.h"
#include "ui/capped_lines.h"
#include "ui/eliding_label.h"
#include "ui/focus_ring.h"
#include "ui/form_scroll_area.h"

#include <gtest/gtest.h>
#include <optional>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace larkspan {
namespace {

using testing::Appearance;

// The ring reads against every ground a focused control sits on, in both appearances: the
// window, a card, a hovered row and a selected (accent-washed) one.
TEST(FocusRingColour, StandsAtLeastThreeToOneAgainstEveryGround)
{
    for (bool dark : { false, true }) {
        const QPalette palette = Appearance::palette(dark);
        const QColor window = palette.color(QPalette::Window);
        const QColor ring = focusRingColor(palette);
        for (BrandRole ground : { BrandRole::cardFill, BrandRole::hoverFill, BrandRole::accentWash }) {
            const QColor under = Brand::over(Brand::color(ground, dark), window);
            EXPECT_GE(Brand::contrast(ring, under), 3.0) << "dark " << dark << " ground " << int(ground);
        }
        EXPECT_GE(Brand::contrast(ring, window), 3.0) << "dark " << dark;
    }
}

TEST(ElideToWidth, CutsWithAnEllipsisOnlyWhatDoesNotFit)
{
    const QFontMetrics metrics(QApplication::font());
    const QString long200
        = QString(QStringLiteral("Break — back in five minutes, grab a coffee ")).repeated(5);
    struct Case {
        QString text;
        int width;
        bool cut;
    };
    const Case cases[] = {
        { QStringLiteral("Break 5 min"), 400, false },
        { long200, 200, true },
        { QStringLiteral(
              "👋🏽👋🏽👋🏽👋🏽👋🏽👋🏽👋🏽👋🏽👋🏽👋🏽👋🏽👋"
              "🏽"
              "👋"
              "🏽"),
            40, true },
        { QStringLiteral("שלום לכולם, ברוכים הבאים לסדנה של היום"), 60, true },
    };
    for (const Case& c : cases) {
        const QString shown = elideToWidth(c.text, metrics, c.width);
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width) << c.text.toStdString();
        EXPECT_EQ(shown != c.text, c.cut) << c.text.toStdString();
        if (c.cut) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        }
    }
    // A line break in a label reads as a space on its one line.
    EXPECT_EQ(elideToWidth(QStringLiteral("Q&A\ntime"), metrics, 400), QStringLiteral("Q&A time"));
}

// A wrapped text capped at a number of lines, at the usual font and at a 16 pt one: whole when it
// fits, otherwise the lines there is room for with the last ending in "…", never a line more and
// never a cut that does not say so. Words stay in order and nothing but "…" is added.
TEST(CappedLines, ShowTheWholeTextOrEndInAnEllipsis)
{
    const QString draft = QStringLiteral("Draft reply number 2: here is the worksheet for the next exercise "
                                         "with the link and two questions");
    struct Case {
        QString text;
        int width;
        int maxLines;
        std::optional<bool> cut; // none: depends on the font's size
    };
    const QList<Case> cases {
        { draft, 2000, 5, false },
        { draft, 150, 12, std::nullopt },
        { draft, 150, 3, true },
        { draft, 150, 1, true },
        { QStringLiteral("one\ntwo\nthree"), 400, 3, false },
        // Short lines, but a fourth: the third says more follows.
        { QStringLiteral("one\ntwo\nthree\nfour"), 400, 3, true },
        { QStringLiteral("https://example.com/").repeated(8), 150, 2, true },
        { QString(), 200, 5, false },
    };
    for (const qreal points : { 9.0, 12.0, 16.0 }) {
        QFont font = QApplication::font();
        font.setPointSizeF(points);
        const QFontMetrics metrics(font);
        for (const Case& c : cases) {
            const CappedLines capped = cappedLines(c.text, font, c.width, c.maxLines);
            const std::string what = QStringLiteral("%1 pt, %2 px, %3 lines: ")
                                         .arg(points)
                                         .arg(c.width)
                                         .arg(c.maxLines)
                                         .toStdString()
                + c.text.toStdString();
            EXPECT_LE(capped.lines.size(), c.maxLines) << what;
            for (const QString& line : capped.lines)
                EXPECT_LE(metrics.horizontalAdvance(line), c.width) << what << " | " << line.toStdString();
            // The lines are the text's start, the breaks where wrapping put them.
            QString joined = capped.lines.join(QString());
            if (capped.cut) {
                EXPECT_TRUE(joined.endsWith(QChar(0x2026))) << what;
                joined.chop(1);
            }
            QString plain = c.text;
            plain.remove(u'\n').remove(u' ');
            joined.remove(u' ');
            EXPECT_TRUE(plain.startsWith(joined)) << what << " | " << joined.toStdString();
            EXPECT_EQ(capped.cut, plain != joined) << what;
            if (c.cut)
                EXPECT_EQ(capped.cut, *c.cut) << what;
        }
    }
}

// A 200-character label next to fixed columns: the columns keep their width and place, the label
// shows its start and "…", and the whole text stays its tooltip and its accessible name.
TEST(ElidingLabel, GivesWayToTheColumnsBesideItAndKeepsTheWholeText)
{
    const QString label
        = QString(QStringLiteral("Welcome everyone, cameras on please ")).repeated(6).left(200);
    QWidget row;
    auto* cells = new QHBoxLayout(&row);
    auto* text = new ElidingLabel(label, TextStyle::body, Foreground::primary);
    auto* column = new QPushButton(QStringLiteral("Ctrl+Alt+1"));
    column->setFixedWidth(116);
    cells->addWidget(text);
    cells->addWidget(column);
    row.resize(420, 40);
    row.show();
    QApplication::processEvents();

    EXPECT_LE(row.minimumSizeHint().width(), 420);
    EXPECT_EQ(column->width(), 116);
    EXPECT_LE(column->geometry().right(), row.width());
    EXPECT_TRUE(text->isElided());
    EXPECT_TRUE(text->shownText().endsWith(QChar(0x2026)));
    EXPECT_TRUE(label.startsWith(text->shownText().chopped(1)));
    EXPECT_EQ(text->toolTip(), label);
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(text);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->text(QAccessible::Name), label);

    // Room for the whole label: no "…", no tooltip.
    text->setFullText(QStringLiteral("Hello"));
    QApplication::processEvents();
    EXPECT_FALSE(text->isElided());
    EXPECT_TRUE(text->toolTip().isEmpty());
}

// A label whose owner shows the whole text elsewhere hears each change between cut and whole
// once, from a change of width or of text; a line break drawn as a space is no cut.
TEST(ElidingLabel, TellsItsOwnerWhenItStartsAndStopsBeingCut)
{
    QWidget row;
    row.resize(420, 40);
    row.show();
    auto& label = *new ElidingLabel(QStringLiteral("Q&A\ntime"), &row);
    QList<bool> heard;
    QObject::connect(&label, &ElidingLabel::elidedChanged, [&](bool cut) { heard << cut; });
    label.show();
    label.resize(400, 30);
    QApplication::processEvents();
    EXPECT_FALSE(label.isElided());
    EXPECT_TRUE(label.toolTip().isEmpty());
    EXPECT_EQ(label.textFormat(), Qt::PlainText) << "markup shows as typed";
    heard.clear();

    struct Step {
        const char* what;
        int width;
        QString text;
        QList<bool> heard;
    };
    const QString longText = QStringLiteral("<b>Welcome</b> everyone, cameras on please");
    const Step steps[] = {
        { "narrowed", 30, {}, { true } },
        { "narrower still", 20, {}, { true } },
        { "widened", 400, {}, { true, false } },
        { "a longer text", 400, longText.repeated(4), { true, false, true } },
        { "a short text", 400, QStringLiteral("Hello"), { true, false, true, false } },
    };
    for (const Step& step : steps) {
        if (!step.text.isEmpty())
            label.setFullText(step.text);
        label.resize(step.width, 30);
        EXPECT_EQ(heard, step.heard) << step.what;
        EXPECT_EQ(label.toolTip(), label.isElided() ? label.text() : QString()) << step.what;
    }
}

// A form that needs more width than the window gives (a large desktop font) makes its scrolling
// area ask for that width, so the window grows instead of cutting the right edge off.
TEST(FormScrollArea, AsksForTheWidthItsFormNeedsAndTakesNoTabStop)
{
    QFont large = QApplication::font();
    large.setPointSize(16);
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    auto* menu = new QComboBox;
    menu->setFont(large);
    menu->addItem(QStringLiteral("Skip it — never send twice in a row"));
    column->addWidget(menu);
    FormScrollArea area;
    area.setWidget(form);
    EXPECT_GT(area.minimumSizeHint().width(), form->minimumSizeHint().width());
    EXPECT_GE(area.sizeHint().width(), area.minimumSizeHint().width());
    EXPECT_EQ(area.focusPolicy(), Qt::NoFocus);
}

} // namespace
} // namespace larkspan
