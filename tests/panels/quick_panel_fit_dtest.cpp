// The right-edge Quick Panel in its real 240-point window on a real X server, at the usual font
// and at a 12 and a 16 pt desktop font (set in the program and, again, by KDE's kdeglobals and
// GNOME's XSETTINGS): with a blocker, a draft, long questions and rows with keys, nothing in it is
// wider than the panel, no title or button is cut short, and a long text shows its first lines
// ending in "…" and all of it after one click or one key.
#include "desktop_font_source.h"
#include "panels/quick_panel.h"
#include "panels/quick_panel_view.h"
#include "panels/window_presenter.h"
#include "quick_panel_fixture.h"
#include "runner/action_runner.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "text_sizes.h"
#include "ui/capped_label.h"
#include "x_display.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

namespace larkspan {
namespace {

using testing::DesktopFont;
using testing::DesktopFontSource;
using testing::eventually;

// Both long texts must stay longer than the lines their labels show at first, three for the
// question and six for the blocker, or the isCut checks below fail. The labels are also found by
// comparing the whole text, so no other label may carry the same words.
const QString longQuestion = QStringLiteral(
    "I missed the start because my connection dropped twice, so sorry if this was covered already: "
    "will the recording and the slides be shared with everyone who registered, or only with the "
    "people who stayed until the end?");
const QString longBlocker = QStringLiteral(
    "Here is the worksheet for the breakout rooms: example.org/ws — but I could not open the shared "
    "folder to check it is the current version, because the link in today's notes asks for a "
    "sign-in I do not have. The rooms start in five minutes, so please check the folder's sharing "
    "settings or paste the worksheet's address into today's notes, then ask me again and I will "
    "post it to the chat for everyone in the breakout rooms.");

// Names a widget for a failure message by its class, words, parent's class and width. Label text
// stops at 40 characters; a button without text gives its accessible name instead.
QString where(QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (auto* label = qobject_cast<QLabel*>(w))
        name += QStringLiteral(" \"") + label->text().left(40) + u'"';
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        name += QStringLiteral(" \"") + (button->text().isEmpty() ? button->accessibleName() : button->text())
            + u'"';
    if (QWidget* parent = w->parentWidget())
        name += QStringLiteral(" in ") + QString::fromLatin1(parent->metaObject()->className());
    return name + QStringLiteral(" %1 px wide").arg(w->width());
}

// The parameter is the font's point size, with 0 for the font as it stands. The panel lives in the
// shared presenter, not in the fixture, so each test has to take it down itself.
class QuickPanelFit : public ::testing::TestWithParam<qreal> {
protected:
    void SetUp() override { ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    // Runs also when an ASSERT leaves the test early, before the clean-up at the end of its loop.
    // The fixture's world is still alive here, since members are destroyed after TearDown, so the
    // view is deleted before the runner it uses.
    void TearDown() override
    {
        QuickPanel::invalidate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QuickPanel::setContent({});
    }

    // The panel and its view are looked up on each call, so no pointer is kept across an
    // invalidate. Both give null when there is no panel.
    QWidget* panel() { return WindowPresenter::shared().window(QuickPanel::id); }
    QuickPanelView* view() { return panel() ? panel()->findChild<QuickPanelView*>() : nullptr; }

    // Until no animation runs, no redraw waits and the panel's size has held still a moment.
    void settle()
    {
        // The panel must exist when this is called. The size starts out invalid, so the first pass
        // never matches and starts the count afresh; after that, a running animation, a waiting
        // refresh or a new size restarts it. The wait ends after more than 300 ms without one of
        // these.
        QSize last;
        QElapsedTimer still;
        still.start();
        eventually([&] {
            WindowPresenter& p = WindowPresenter::shared();
            if (p.isShowing(QuickPanel::id) || p.isResizing(QuickPanel::id)
                || (view() && view()->refreshPending()) || panel()->size() != last) {
                last = panel()->size();
                still.restart();
                return false;
            }
            return still.elapsed() > 300;
        });
    }

    // Every shown widget of the panel lies within its width; every title and button shows whole.
    void expectFitted(const QString& step)
    {
        SCOPED_TRACE(step.toStdString());
        QWidget* window = panel();
        const int width = window->width();
        EXPECT_EQ(width, 240);
        int checked = 0;
        // Hidden widgets, widgets without width and separate windows are passed over: they take no
        // room inside the panel.
        for (QWidget* c : window->findChildren<QWidget*>()) {
            if (!c->isVisible() || c->isWindow() || c->width() <= 0)
                continue;
            ++checked;
            // Positions are taken relative to the panel's window, however deep the widget is
            // nested. QRect::right() is the last pixel inside, left + width - 1, so in a 240 px
            // panel a widget may reach 239.
            const QRect r(c->mapTo(window, QPoint(0, 0)), c->size());
            EXPECT_GE(r.left(), 0) << where(c).toStdString();
            EXPECT_LE(r.right(), width - 1)
                << where(c).toStdString() << " reaches " << r.right() + 1 << " of " << width << " px";
            if (auto* capped = qobject_cast<CappedLabel*>(c)) {
                // Its lines, drawn in its own height, end in "…" when anything is left out.
                EXPECT_GE(c->height(), capped->heightForWidth(c->width())) << where(c).toStdString();
                // An uncut text is compared without its spaces, because a line break takes the
                // place of one: "Is this being" and "recorded?" join to "Is this beingrecorded?",
                // which matches the text once the spaces are gone from both sides.
                const QStringList lines = capped->shownLines();
                if (capped->isCut())
                    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.join(u'|').toStdString();
                else
                    EXPECT_EQ(lines.join(QString()).remove(u' '), capped->text().simplified().remove(u' '))
                        << lines.join(u'|').toStdString();
            } else if (auto* label = qobject_cast<QLabel*>(c); label && !label->text().isEmpty()) {
                // Measures the text in the label's real width and a height of 1 << 20 px, in
                // effect unlimited, so the result is the height the words need and not the height
                // they were given. Without word wrap the text is not folded, so a title that is
                // too long shows up as too wide. One pixel of slack allows for rounding.
                const QRect needed
                    = label->fontMetrics().boundingRect(QRect(0, 0, label->contentsRect().width(), 1 << 20),
                        label->wordWrap() ? Qt::TextWordWrap : 0, label->text());
                EXPECT_LE(needed.width(), label->contentsRect().width() + 1) << where(c).toStdString();
                EXPECT_LE(needed.height(), label->contentsRect().height() + 1) << where(c).toStdString();
            } else if (auto* button = qobject_cast<QPushButton*>(c); button && !button->text().isEmpty()) {
                // A push button's size hint has room for its whole caption, so a narrower button
                // would cut it.
                EXPECT_GE(button->width(), button->sizeHint().width()) << where(c).toStdString();
            }
        }
        // Without this, a panel that came up empty or almost empty would pass, having nothing to
        // measure.
        EXPECT_GT(checked, 30);
    }

    std::unique_ptr<testing::QuickPanelWorld> w;
};

TEST_P(QuickPanelFit, EverythingLiesInsideTheRightEdgePanel)
{
    // When the desktop itself sets the font, just the instance with parameter 0 goes on; a size
    // set in the program would hide the desktop's one.
    const DesktopFontSource desktop = DesktopFontSource::current();
    if (desktop.isSet() && GetParam() > 0)
        GTEST_SKIP() << "the desktop sets the font here";
    const DesktopFont font(GetParam());
    // Goes into the picture names, so runs at different sizes do not overwrite each other: 16
    // gives "16pt" and 0 gives "default", unless the desktop sets the font.
    const QString size = desktop.isSet() ? QStringLiteral("%1pt-%2").arg(desktop.points).arg(desktop.kind)
        : GetParam() > 0                 ? QStringLiteral("%1pt").arg(GetParam())
                                         : QStringLiteral("default");
    std::printf("desktop font %s: %d px\n", qPrintable(size), DesktopFont::pixels());
    for (bool dark : { false, true }) {
        SCOPED_TRACE(testing::Appearance::name(dark).toStdString());
        testing::ScopedAppearance appearance(dark);
        // Both passes use the same texts and the first one opens them whole, while the second
        // needs them cut again when its panel opens.
        CappedLabel::resetForTests();
        w = std::make_unique<testing::QuickPanelWorld>();
        w->showThroughPresenter();
        w->h.changeSettings([](AppSettings& s) {
            s.agentConnState = QStringLiteral("connected");
            s.quickPanelStyle = QStringLiteral("edge");
        });
        QuickItem hello = QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1"));
        hello.globalKey = QStringLiteral("1");
        hello.globalModifiers
            = { ShortcutModifier::command, ShortcutModifier::option, ShortcutModifier::shift };
        w->setItems({ hello, QuickItem::preset(QStringLiteral("break"), QStringLiteral("2")),
            QuickItem::action(QStringLiteral("lock-on"), true) });
        // The address has no space to wrap at, so it tests whether one long word can push the
        // draft's card past the panel's edge.
        w->reply(QStringLiteral("Here is the worksheet for the breakout rooms: "
                                "https://example.org/workshops/2026/breakout-rooms/worksheet-final.pdf"),
            StagedKind::draft, QStringLiteral("From the vault: ~/Larkspan Producer/library.md"));
        w->reply(longBlocker, StagedKind::blocker,
            QStringLiteral("access to ~/Larkspan Producer/current-workshop.md"));
        // One asker's name is far longer than a line of the panel, and the other is empty.
        w->questions(
            { { QStringLiteral("Maximiliano Fernández-Rodríguez (Universidad de Madrid)"), longQuestion },
                { QString(), QStringLiteral("Is this being recorded?") } });

        QuickPanel::preload(*w->h.runner);
        QuickPanel::toggle(*w->h.runner);
        ASSERT_TRUE(eventually([&] { return WindowPresenter::shared().isVisible(QuickPanel::id); }));
        // Toggled just when the list is folded, since a toggle on an open list would hide the
        // question looked for below.
        if (!view()->model().questionsExpanded())
            view()->model().toggleQuestions();
        settle();
        const QString suffix = u'-' + size + u'-' + testing::Appearance::name(dark);
        expectFitted(QStringLiteral("opened"));
        testing::saveScreenshot(panel(), QStringLiteral("quick-panel-fit") + suffix);

        // The blocker and the long question end in "…" and open whole: the blocker by a click,
        // the question by Tab and Return.
        CappedLabel* blocker = nullptr;
        CappedLabel* question = nullptr;
        for (CappedLabel* c : view()->findChildren<CappedLabel*>()) {
            if (c->text() == longBlocker)
                blocker = c;
            if (c->text() == longQuestion)
                question = c;
        }
        ASSERT_NE(blocker, nullptr);
        ASSERT_NE(question, nullptr);
        ASSERT_TRUE(blocker->isCut());
        ASSERT_TRUE(question->isCut());
        // These are the line limits of the cut texts; the waits below take a label as opened once
        // it shows more than 6 or 3 lines.
        EXPECT_EQ(blocker->shownLines().size(), 6);
        EXPECT_EQ(question->shownLines().size(), 3);
        EXPECT_EQ(blocker->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

        const QPoint at = blocker->mapToGlobal(blocker->rect().center());
        testing::xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
            QStringLiteral("click"), QStringLiteral("1") });
        // The label is found again by its text on each try, so the check does not depend on the
        // old pointer surviving the view's refresh.
        ASSERT_TRUE(eventually([&] {
            for (CappedLabel* c : view()->findChildren<CappedLabel*>()) {
                if (c->isVisible() && c->text() == longBlocker)
                    return !c->isCut() && c->shownLines().size() > 6;
            }
            return false;
        }));
        settle();
        expectFitted(QStringLiteral("blocker whole"));

        // The Tabs below are sent straight to Qt's focus widget, but Return goes through the X
        // server, which delivers it to the active window.
        view()->activateWindow();
        ASSERT_TRUE(eventually([&] { return panel()->isActiveWindow(); }));
        bool reached = false;
        // Forty Tabs at most, so a focus chain that misses the question ends in a failure and not
        // in an endless loop.
        for (int i = 0; i < 40 && !reached; ++i) {
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : view(), &tab);
            auto* focused = qobject_cast<CappedLabel*>(QApplication::focusWidget());
            reached = focused && focused->text() == longQuestion;
        }
        ASSERT_TRUE(reached) << "Tab never reaches the cut question";
        testing::xdotool({ QStringLiteral("key"), QStringLiteral("Return") });
        ASSERT_TRUE(eventually([&] {
            for (CappedLabel* c : view()->findChildren<CappedLabel*>()) {
                if (c->isVisible() && c->text() == longQuestion)
                    return !c->isCut() && c->shownLines().size() > 3;
            }
            return false;
        }));
        settle();
        auto* focused = qobject_cast<CappedLabel*>(QApplication::focusWidget());
        EXPECT_TRUE(focused && focused->text() == longQuestion)
            << "the keyboard stays on the question it opened";
        expectFitted(QStringLiteral("question whole"));
        testing::saveScreenshot(panel(), QStringLiteral("quick-panel-fit-whole") + suffix);
        // The whole column, the part scrolled out of the capped panel included.
        if (auto* scroll = view()->findChild<QScrollArea*>())
            testing::saveScreenshot(scroll->widget(), QStringLiteral("quick-panel-fit-column") + suffix);

        // The view must be deleted before the world is reset, because the world holds the runner
        // the panel was opened with. The next pass then builds its panel anew.
        QuickPanel::invalidate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w.reset();
    }
}

// Test names may hold just letters, digits and underscores; 12.0 is written as "12", giving
// "points_12". The name "default" is also spelled out in the test below, so the two must change
// together.
INSTANTIATE_TEST_SUITE_P(DefaultTwelveSixteenPoints, QuickPanelFit, ::testing::Values(0.0, 12.0, 16.0),
    [](const ::testing::TestParamInfo<qreal>& info) {
        return info.param > 0 ? QStringLiteral("points_%1").arg(info.param).toStdString()
                              : std::string("default");
    });

// KDE's kdeglobals, then GNOME's XSETTINGS, at 12 and at 16 pt.
TEST(QuickPanelFitFromTheDesktop, TwelveAndSixteenPointsFromKdeAndGnome)
{
    // Names the instance with parameter 0, because the 12 and 16 pt ones skip themselves once the
    // desktop sets the font and would check nothing.
    for (const qreal points : { 12.0, 16.0 }) {
        testing::expectPassUnderEachDesktopFont(points,
            QStringLiteral(
                "DefaultTwelveSixteenPoints/QuickPanelFit.EverythingLiesInsideTheRightEdgePanel/default"));
    }
}

} // namespace
} // namespace larkspan
