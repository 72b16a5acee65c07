// The settings window by keyboard only, on a real X server: every tab walked with Tab and
// Shift+Tab, each stop showing where the keyboard is in a way a screenshot comparison sees
// (at least 3:1 against what was there before), buttons pressed by Space and Return.
#include "engine/preset_store.h"
#include "panels/shortcut_recorder.h"
#include "runner_fixture.h"
#include "scoped_appearance.h"
#include "screen_pixels.h"
#include "screenshot.h"
#include "shell/general_tab.h"
#include "shell/message_editor.h"
#include "shell/messages_tab.h"
#include "shell/settings_tabs.h"
#include "shell/settings_view.h"
#include "ui/focus_ring.h"
#include "ui/settings_nav.h"
#include "ui/stored_text_edit.h"
#include "x_display.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QSplitter>
#include <QTabBar>

namespace larkspan {
namespace {

using testing::waitFor;

void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QEvent::Type type = QEvent::None)
{
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    if (type != QEvent::KeyRelease) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(target, &press);
    }
    if (type != QEvent::KeyPress) {
        QKeyEvent release(QEvent::KeyRelease, code, modifiers);
        QApplication::sendEvent(QApplication::focusWidget(), &release);
    }
}

QString describe(QWidget* w)
{
    if (!w)
        return QStringLiteral("(nothing)");
    QString name = w->accessibleName();
    if (auto* button = qobject_cast<QAbstractButton*>(w); button && name.isEmpty())
        name = button->text();
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + name;
}

class SettingsKeyboard : public ::testing::Test {
protected:
    void open(bool dark)
    {
        appearance_ = std::make_unique<testing::ScopedAppearance>(dark);
        view_ = std::make_unique<SettingsView>(nav_, h_.runner.get());
        view_->resize(view_->sizeHint());
        view_->show();
        ASSERT_TRUE(testing::activated(view_.get()));
    }
    void TearDown() override
    {
        view_.reset();
        appearance_.reset();
    }

    // The stops of the shown tab, from the tab bar round to it again.
    QList<QWidget*> walk(int keyCode)
    {
        QList<QWidget*> stops;
        view_->tabBar()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 120; ++i) {
            key(keyCode, keyCode == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            QWidget* now = QApplication::focusWidget();
            if (now == view_->tabBar() || !now)
                break;
            if (!stops.isEmpty() && stops.last() == now) {
                ADD_FAILURE() << "Tab stays on " << describe(now).toStdString();
                break;
            }
            stops << now;
        }
        return stops;
    }

    // The stop shows its focus: the picture with it differs from the one without it by at least
    // 3:1 along its edge.
    void expectVisibleFocus(QWidget* stop, const std::string& where)
    {
        QApplication::processEvents();
        ASSERT_EQ(QApplication::focusWidget(), stop)
            << where << " has " << describe(QApplication::focusWidget()).toStdString()
            << (stop->isEnabled() ? " enabled" : " disabled") << (stop->isVisible() ? " visible" : " hidden");
        EXPECT_EQ(view_->focusRing()->target(), stop) << where;
        const QImage focused = view_->grab().toImage();
        stop->clearFocus();
        QApplication::processEvents();
        const QImage plain = view_->grab().toImage();
        stop->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        const QRect area(stop->mapTo(view_.get(), QPoint()), stop->size());
        const int changed = testing::strongChanges(focused, plain, area);
        EXPECT_GE(changed, area.width() + area.height()) << where;
    }

    // Space presses a button (and starts a recorder) without the test running what it does.
    void expectSpaceActs(QWidget* stop, const std::string& where)
    {
        if (auto* recorder = qobject_cast<ShortcutRecorder*>(stop)) {
            key(Qt::Key_Space);
            EXPECT_TRUE(recorder->isRecording()) << where;
            recorder->stop();
            return;
        }
        auto* button = qobject_cast<QAbstractButton*>(stop);
        if (!button)
            return;
        key(Qt::Key_Space, Qt::NoModifier, QEvent::KeyPress);
        EXPECT_TRUE(button->isDown()) << where;
        button->setDown(false);
        key(Qt::Key_Space, Qt::NoModifier, QEvent::KeyRelease);
    }

    testing::RunnerHarness h_;
    SettingsNav nav_;
    std::unique_ptr<testing::ScopedAppearance> appearance_;
    std::unique_ptr<SettingsView> view_;
};

TEST_F(SettingsKeyboard, EveryTabWalkedForwardAndBackShowsEachStopAndPressesItsButtons)
{
    h_.store->setPresets({ { "hello", "Hello", "Hi all" } });
    for (bool dark : { false, true }) {
        open(dark);
        for (const SettingsTab& tab : settingsTabs()) {
            const QString tag = settingsTabText(tab.tag);
            nav_.setTab(tag);
            if (tab.tag == SettingsTabTag::messages)
                view_->findChild<MessagesTab*>()->model().select("hello");
            QApplication::processEvents();
            const QList<QWidget*> forward = walk(Qt::Key_Tab);
            EXPECT_GE(forward.size(), 2) << tag.toStdString();
            QList<QWidget*> back = walk(Qt::Key_Backtab);
            std::reverse(back.begin(), back.end());
            EXPECT_EQ(back, forward) << tag.toStdString();

            bool shot = false;
            for (int i = 0; i < forward.size(); ++i) {
                QWidget* stop = forward[i];
                // A tab that changes by itself meanwhile (the producer's agent check) hides some.
                if (!stop->isVisibleTo(view_.get()))
                    continue;
                const std::string where = tag.toStdString() + " stop " + std::to_string(i) + ": "
                    + describe(stop).toStdString() + (dark ? " dark" : " light");
                stop->setFocus(Qt::TabFocusReason);
                expectVisibleFocus(stop, where);
                expectSpaceActs(stop, where);
                // One picture per tab, at its third stop on show (or its last).
                if (!shot && i >= qMin<int>(2, forward.size() - 1)) {
                    shot = true;
                    stop->setFocus(Qt::TabFocusReason);
                    QApplication::processEvents();
                    testing::saveScreenshot(
                        view_.get(), "settings-keyboard-" + tag + u'-' + testing::Appearance::name(dark));
                }
            }
        }
        TearDown();
    }
}

// Where a stop stands in its tab's layout: the pane it is in where the tab sets panes side by side
// (the Vault tab's list beside its detail: each pane is read whole, left to right), its centre on
// the page, or, inside a scrolling list, the list's place on the page and the stop's place in the
// list before any scrolling, so the order does not change as Tab scrolls the list along.
struct LayoutPlace {
    const QSplitter* panes = nullptr;
    int pane = -1;
    QWidget* list = nullptr;
    QPoint onPage;
    QPoint inList;
};

LayoutPlace layoutPlace(QWidget* stop, QWidget* page)
{
    LayoutPlace place;
    const QPoint centre(stop->width() / 2, stop->height() / 2);
    place.onPage = stop->mapTo(page, centre);
    for (QWidget* p = stop; p && p != page; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p->parentWidget());
            !place.list && area && area->widget() && area->widget()->isAncestorOf(stop)) {
            place.list = area;
            place.onPage = area->mapTo(page, QPoint(area->width() / 2, area->height() / 2));
            place.inList = stop->mapTo(area->widget(), centre);
        }
        if (auto* splitter = qobject_cast<const QSplitter*>(p->parentWidget()); splitter && !place.panes) {
            place.panes = splitter;
            place.pane = splitter->indexOf(p);
        }
    }
    return place;
}

// Whether `next` reads after `at`: further down, or on the same row (centres within a few
// pixels) further right.
bool readsAfter(QPoint at, QPoint next)
{
    return std::abs(next.y() - at.y()) <= 8 ? next.x() > at.x() : next.y() > at.y();
}

bool readsAfter(const LayoutPlace& at, const LayoutPlace& next)
{
    if (at.panes && at.panes == next.panes && at.pane != next.pane)
        return next.pane > at.pane;
    if (at.list && at.list == next.list)
        return readsAfter(at.inList, next.inList);
    return readsAfter(at.onPage, next.onPage);
}

// Tab goes through the Quick Panel, AI Producer and Vault tabs as they read: top to bottom, and
// left to right along a row; the quick-item table's rows come between the switch above the table
// and the radar section under it; the Vault's list pane before the item it shows.
TEST_F(SettingsKeyboard, TabFollowsTheLayoutOfTheQuickPanelProducerAndVaultTabs)
{
    h_.store->setPresets({ { "hello", "Hello", "Hi all" }, { "break", "Break", "Back in 5" } });
    h_.changeSettings([](AppSettings& s) {
        s.producerAssets = { { QStringLiteral("A1"), QStringLiteral("Worksheet"),
                                 QStringLiteral("https://example.com/ws"), QStringLiteral("class"), {} },
            { QStringLiteral("A2"), QStringLiteral("Refund policy"),
                QStringLiteral("Full refund until day 3"), {}, QStringLiteral("asked often") } };
    });
    open(false);
    const auto expectTabReadsInOrder = [this](const QString& where) {
        QWidget* page = view_->currentPage();
        QList<QPair<QWidget*, LayoutPlace>> placed;
        for (QWidget* stop : walk(Qt::Key_Tab)) {
            if (page->isAncestorOf(stop))
                placed << qMakePair(stop, layoutPlace(stop, page));
        }
        ASSERT_GE(placed.size(), 2) << where.toStdString();
        QStringList order;
        for (const auto& [stop, place] : placed)
            order << describe(stop);
        for (int i = 1; i < placed.size(); ++i) {
            const auto& [before, at] = placed[i - 1];
            const auto& [after, next] = placed[i];
            EXPECT_TRUE(readsAfter(at, next))
                << where.toStdString() << ": Tab goes from " << describe(before).toStdString() << " to "
                << describe(after).toStdString()
                << "\nwhole order: " << order.join(QStringLiteral(" → ")).toStdString();
        }
        std::printf("%s: %s\n", qPrintable(where), qPrintable(order.join(QStringLiteral(" → "))));
    };
    for (const QString tag :
        { QStringLiteral("quickpanel"), QStringLiteral("producer"), QStringLiteral("vault") }) {
        nav_.setTab(tag);
        // The rows the tab makes as it shows are laid out.
        testing::settleFor(100);
        expectTabReadsInOrder(tag);
    }

    // The Vault with an item chosen by keyboard: the list, then the item's fields beside it.
    auto* list = view_->currentPage()->findChild<QAbstractItemView*>();
    ASSERT_NE(list, nullptr);
    list->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Down);
    testing::settleFor(100);
    ASSERT_TRUE(list->currentIndex().isValid());
    expectTabReadsInOrder(QStringLiteral("vault, an item chosen"));
}

// Space and Return on the Home tab's producer tile, the first stop there, open the AI Producer
// tab; Return on the General tab's "More" stepper steps the number.
TEST_F(SettingsKeyboard, SpaceAndReturnActOnTilesAndSteppers)
{
    open(false);
    for (int code : { Qt::Key_Space, Qt::Key_Return }) {
        nav_.setTab("home");
        QApplication::processEvents();
        const QList<QWidget*> stops = walk(Qt::Key_Tab);
        ASSERT_FALSE(stops.isEmpty());
        EXPECT_TRUE(stops[0]->accessibleName().startsWith(QStringLiteral("AI Producer")))
            << describe(stops[0]).toStdString();
        stops[0]->setFocus(Qt::TabFocusReason);
        SettingsNav::shared().setTab(QStringLiteral("home"));
        key(code);
        // The tile sends the application's own navigation to the tab.
        EXPECT_EQ(SettingsNav::shared().tab(), QStringLiteral("producer"));
    }

    nav_.setTab("general");
    QApplication::processEvents();
    QAbstractButton* more = nullptr;
    for (QWidget* stop : walk(Qt::Key_Tab)) {
        if (stop->accessibleName().startsWith(QStringLiteral("More — Ignore repeat presses")) && !more)
            more = qobject_cast<QAbstractButton*>(stop);
    }
    ASSERT_NE(more, nullptr);
    const qint64 before = h_.settings().debounceSeconds;
    more->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    EXPECT_TRUE(waitFor([&] { return h_.settings().debounceSeconds == before + 1; }));
}

// Tab in a message's text moves on to the next control and changes nothing saved; a tab
// character still arrives by pasting.
TEST_F(SettingsKeyboard, TabInTheMessageTextMovesOnAndSavesNothing)
{
    h_.store->setPresets({ { "break", "Break", "Break 5 min" } });
    open(false);
    nav_.setTab("messages");
    view_->findChild<MessagesTab*>()->model().select("break");
    QApplication::processEvents();
    auto* editor = view_->findChild<MessageEditor*>();
    ASSERT_NE(editor, nullptr);
    StoredTextEdit* text = editor->textField();
    text->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 3; ++i) {
        text->setFocus(Qt::TabFocusReason);
        key(Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), text);
    }
    text->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), editor->findChild<QLineEdit*>());
    EXPECT_EQ(h_.store->presets()[0].text, QStringLiteral("Break 5 min"));
    EXPECT_EQ(text->storedText(), QStringLiteral("Break 5 min"));

    QApplication::clipboard()->setText(QStringLiteral("\t"));
    text->setFocus(Qt::TabFocusReason);
    text->moveCursor(QTextCursor::Start);
    text->paste();
    EXPECT_EQ(h_.store->presets()[0].text, QStringLiteral("\tBreak 5 min"));
}

} // namespace
} // namespace larkspan
