#include "fake_window_platform.h"
#include "panels/quick_panel.h"
#include "panels/quick_panel_view.h"
#include "panels/window_presenter.h"
#include "quick_panel_fixture.h"
#include "runner/action_runner.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

namespace larkspan {
namespace {

// The shown panel on the fake window system, its content the real view over the panel world:
// rows "hello" on 1 and "break" on 2.
class QuickPanelKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WindowPresenter::installShared(fake.services());
        QuickPanel::setContent([this](ActionRunner&, bool compact) -> QWidget* {
            return new QuickPanelView(new QuickPanelModel(
                { *w.h.runner, w.radar, *w.staging, w.zoom, w.edit, w.finder }, compact, w.services()));
        });
        w.setItems({ QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1")),
            QuickItem::preset(QStringLiteral("break"), QStringLiteral("2")) });
        QuickPanel::toggle(*w.h.runner);
        fake.advance(0.3);
        ASSERT_TRUE(WindowPresenter::shared().isVisible(QuickPanel::id));
    }
    void TearDown() override
    {
        QuickPanel::invalidate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QuickPanel::setContent({});
        WindowPresenter::installShared(fake.services());
    }

    QWidget* panel() { return WindowPresenter::shared().window(QuickPanel::id); }
    QStringList posted()
    {
        w.h.settle();
        QStringList texts;
        for (const auto& sent : w.h.engines.zoom->sent())
            texts << sent.text;
        return texts;
    }
    QStringList skipLines() { return w.h.logLines().filter(QStringLiteral("SKIP")); }

    testing::FakeWindowPlatform fake;
    testing::QuickPanelWorld w;
};

// A key that reaches the panel's window without passing through the rows' shortcuts (Qt does not
// count the panel as the active window yet) is the host's press all the same: a row's key fires
// the row, Escape closes the panel, any other key is written down, and nothing is lost without a
// trace.
TEST_F(QuickPanelKeysTest, AKeyTheShortcutsMissedStillReachesItsRow)
{
    struct Case {
        Qt::Key key;
        QString text;
        bool editing;
        QStringList posted;
        QString logged; // a SKIP line that contains this; empty: none
        bool hides = false;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        bool taken = true; // the panel accepted the press
    };
    const QList<Case> cases {
        { Qt::Key_1, QStringLiteral("1"), false, { QStringLiteral("  Hi all 👋🏽 ") }, {} },
        { Qt::Key_2, QStringLiteral("2"), false, { QStringLiteral("Ten minute break") }, {} },
        { Qt::Key_7, QStringLiteral("7"), false, {},
            QStringLiteral("key 7 pressed in the panel: no row has it") },
        { Qt::Key_1, QStringLiteral("1"), true, {},
            QStringLiteral("key 1 pressed while a text in the panel is being edited") },
        { Qt::Key_Escape, QString(), false, {}, {}, true },
        // Alt of the hotkey still held: no row has that combination, and the log says so.
        { Qt::Key_1, QStringLiteral("1"), false, {},
            QStringLiteral("key Alt+1 pressed in the panel: no row has it"), false, Qt::AltModifier },
        { Qt::Key_F5, QString(), false, {}, QStringLiteral("key F5 pressed in the panel: no row has it") },
        // A modifier on its own and the menu key ask nothing of the panel.
        { Qt::Key_Alt, QString(), false, {}, {}, false, Qt::AltModifier, false },
        { Qt::Key_Menu, QString(), false, {}, {}, false, Qt::NoModifier, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QKeySequence(c.modifiers | c.key).toString().toStdString() + (c.editing ? " while editing" : ""));
        w.edit.setEditing(c.editing);
        w.pump();
        w.advance(120); // far from the last send: no repeat guard
        const qsizetype sentBefore = w.h.engines.zoom->sent().size();
        const qsizetype skipsBefore = skipLines().size();
        w.calls.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QApplication::sendEvent(panel(), &press);
        EXPECT_EQ(press.isAccepted(), c.taken);
        EXPECT_EQ(posted().mid(sentBefore), c.posted);
        const QStringList skips = skipLines().mid(skipsBefore);
        if (c.logged.isEmpty()) {
            EXPECT_TRUE(skips.isEmpty()) << skips.join(u'\n').toStdString();
        } else {
            ASSERT_EQ(skips.size(), 1);
            EXPECT_TRUE(skips.first().contains(c.logged)) << skips.first().toStdString();
        }
        EXPECT_EQ(w.calls.contains(QStringLiteral("hide")), c.hides) << w.calls.join(u',').toStdString();
    }
    w.edit.setEditing(false);
}

// Through the platform's own path, where the rows' shortcuts do answer, a row's key posts once.
TEST_F(QuickPanelKeysTest, ARowKeyThroughItsShortcutPostsOnce)
{
    ASSERT_TRUE(panel()->isActiveWindow());
    QTest::keyClick(panel()->windowHandle(), Qt::Key_1);
    EXPECT_EQ(posted(), QStringList { QStringLiteral("  Hi all 👋🏽 ") });
}

} // namespace
} // namespace larkspan
