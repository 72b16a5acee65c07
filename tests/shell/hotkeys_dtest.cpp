/*
 * Drives the global hotkeys on a live X display: xdotool presses key combinations, and the tests
 * check which hooks ran, which combinations were reported as conflicts and what a second X client
 * can still grab. Each test first asserts onX11, then sets up its settings or rival client, and
 * calls rebuild() before it presses anything, because the grabs are made there. An expected call
 * is awaited with waitFor; an unwanted one is given a fixed time to show up with settleFor.
 */
#include "system_hotkeys.h"
#include "x_display.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <xcb/xcb.h>

namespace larkspan {
namespace {

using M = ShortcutModifier;
using testing::settleFor;
using testing::waitFor;

void pressKeys(const QString& combination)
{
    testing::xdotool({ QStringLiteral("key"), combination });
}

// Another application on the same display: its own X connection grabbing keys on the root.
class OtherClient {
public:
    OtherClient()
    {
        connection_ = xcb_connect(nullptr, nullptr);
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    // The X server drops a client's grabs when its connection closes, so the combinations are free
    // again for the next test.
    ~OtherClient() { xcb_disconnect(connection_); }

    bool ok() const { return !xcb_connection_has_error(connection_); }
    // Grabs the keycode with the modifiers (no lock variants); true when X granted it.
    bool grab(std::uint8_t keycode, std::uint16_t modifiers)
    {
        // The checked form keeps the server's error for this cookie, so a grab refused because
        // another client holds the key can be told apart from one that was granted.
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(
            connection_, 1, root_, modifiers, keycode, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        // Waits for the server's answer. Null means that the grab was granted; an error belongs to
        // the caller, and free() accepts null, so no branch is needed.
        xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
        const bool granted = !error;
        free(error);
        return granted;
    }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = 0;
};

struct HotkeysOnX11 : ::testing::Test, testing::SystemHotkeys {
    void rebuild()
    {
        h.runner->rebuildHotkeys();
        // Delivers the events already queued for this thread, so anything the rebuild posted is
        // done before a key is pressed.
        QCoreApplication::sendPostedEvents();
    }
};

TEST_F(HotkeysOnX11, ThePanelHotkeyRunsOnceOnTheMainThreadWhateverTheLockKeys)
{
    ASSERT_TRUE(onX11);
    rebuild();
    EXPECT_EQ(h.runner->hotkeyConflicts(), QStringList());

    pressKeys(QStringLiteral("ctrl+alt+s"));
    ASSERT_TRUE(waitFor([&] { return hooks->calls.size() == 1; }));
    // waitFor ends at the first call; the extra time lets a second, unwanted one arrive.
    settleFor(150);
    EXPECT_EQ(hooks->calls, QStringList { QStringLiteral("panel") });
    EXPECT_TRUE(hooks->allOnMainThread);

    // A grab matches the exact modifier state, lock keys included. Starting with both locks off,
    // the presses cover Num Lock alone, then both locks, then Caps Lock alone with K.
    pressKeys(QStringLiteral("Num_Lock"));
    pressKeys(QStringLiteral("ctrl+alt+s"));
    ASSERT_TRUE(waitFor([&] { return hooks->calls.size() == 2; }));
    pressKeys(QStringLiteral("Caps_Lock"));
    pressKeys(QStringLiteral("ctrl+alt+s"));
    ASSERT_TRUE(waitFor([&] { return hooks->calls.size() == 3; }));
    pressKeys(QStringLiteral("Num_Lock"));
    pressKeys(QStringLiteral("ctrl+alt+k"));
    ASSERT_TRUE(waitFor([&] { return hooks->calls.size() == 4; }));
    // Switches the second lock off again, so the display is left as it was found.
    pressKeys(QStringLiteral("Caps_Lock"));
    settleFor(150);
    EXPECT_EQ(hooks->calls,
        (QStringList { QStringLiteral("panel"), QStringLiteral("panel"), QStringLiteral("panel"),
            QStringLiteral("bar") }));
    EXPECT_TRUE(hooks->allOnMainThread);
}

TEST_F(HotkeysOnX11, AHeldCombinationRunsOnceWhileTheKeyboardRepeatsIt)
{
    ASSERT_TRUE(onX11);
    rebuild();
    testing::KeyPressCounter counter(39); // the S key

    // Held past the keyboard's repeat delay: the server sends the S key again and again.
    testing::xdotool({ "keydown", "ctrl", "keydown", "alt", "keydown", "s" });
    // Proves that the keyboard did repeat; otherwise a single call below would say nothing about
    // repeats.
    const bool repeated = waitFor([&] { return counter.presses >= 4; }, 10000);
    // The keys are released before the assertion, since a failed ASSERT leaves the test at once
    // and would keep them held down.
    testing::xdotool({ "keyup", "s", "keyup", "alt", "keyup", "ctrl" });
    ASSERT_TRUE(repeated) << counter.presses;
    settleFor(150);
    EXPECT_EQ(hooks->calls, QStringList { QStringLiteral("panel") });

    // Let go and pressed again, it runs again.
    pressKeys(QStringLiteral("ctrl+alt+s"));
    ASSERT_TRUE(waitFor([&] { return hooks->calls.size() == 2; }));
}

TEST_F(HotkeysOnX11, AnItemsSuperShiftCombinationSendsItsMessage)
{
    ASSERT_TRUE(onX11);
    h.changeSettings([](AppSettings& s) {
        // The stored control modifier is the Super key here, so this item answers to
        // super+shift+j.
        s.quickItems = { QuickItem::make(
            QStringLiteral("preset:hello"), false, {}, QStringLiteral("j"), { M::control, M::shift }) };
    });
    rebuild();
    EXPECT_EQ(h.runner->hotkeyConflicts(), QStringList());
    pressKeys(QStringLiteral("super+shift+j"));
    ASSERT_TRUE(waitFor([&] {
        h.settle();
        return !h.engines.zoom->sent().isEmpty();
    }));
    EXPECT_EQ(h.engines.zoom->sent().size(), 1);
    EXPECT_TRUE(hooks->calls.isEmpty());
}

TEST_F(HotkeysOnX11, ACombinationAnotherApplicationHoldsIsAConflict)
{
    ASSERT_TRUE(onX11);
    OtherClient other;
    ASSERT_TRUE(other.ok());
    // Only the plain combination is taken, without Num Lock or Caps Lock, yet that is enough for
    // the whole hotkey to count as refused.
    ASSERT_TRUE(other.grab(45, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1)); // Ctrl+Alt+K

    rebuild();
    EXPECT_EQ(h.runner->hotkeyConflicts(), QStringList { QStringLiteral("Ctrl+Alt+K (ask bar)") });
    EXPECT_TRUE(h.logLines().contains(
        QStringLiteral("hotkey\tWARN\t0\talready taken by another app: Ctrl+Alt+K (ask bar)")));

    // The refused combination holds nothing: none of its lock variants stayed grabbed.
    OtherClient third;
    // The first client never took this variant, so a refusal here would come from a grab that the
    // rebuild left behind.
    EXPECT_TRUE(third.grab(45, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2));
    // Every other hotkey still works.
    pressKeys(QStringLiteral("ctrl+alt+s"));
    ASSERT_TRUE(waitFor([&] { return hooks->calls.size() == 1; }));
    pressKeys(QStringLiteral("ctrl+alt+k"));
    settleFor(200);
    EXPECT_EQ(hooks->calls, QStringList { QStringLiteral("panel") });
}

TEST_F(HotkeysOnX11, AfterARebuildWithoutTheCombinationItsPressRunsNothing)
{
    ASSERT_TRUE(onX11);
    rebuild();
    // The first rebuild has already grabbed the combination, so the second must release a grab and
    // not merely skip making one.
    h.changeSettings([](AppSettings& s) { s.globalHotkeyEnabled = false; });
    rebuild();
    pressKeys(QStringLiteral("ctrl+alt+s"));
    settleFor(300);
    EXPECT_TRUE(hooks->calls.isEmpty());
    // Released for good: another application may take it now.
    OtherClient other;
    EXPECT_TRUE(other.grab(39, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1));
}

TEST_F(HotkeysOnX11, KeysAreThePhysicalKeysWhateverTheLayout)
{
    ASSERT_TRUE(onX11);
    // The layout belongs to the whole display, which is why the test sets it back at its end.
    testing::runTool(QStringLiteral("setxkbmap"), { QStringLiteral("de") });
    h.changeSettings([](AppSettings& s) { s.panelHotkeyKey = QStringLiteral("z"); });
    rebuild();
    EXPECT_EQ(h.runner->hotkeyConflicts(), QStringList());
    // On a German keyboard the key at the ANSI "z" position types "y".
    pressKeys(QStringLiteral("ctrl+alt+z"));
    // xdotool looks for the key that types the letter, so "z" pressed the key at the ANSI "y"
    // position, which has no hotkey.
    settleFor(300);
    EXPECT_TRUE(hooks->calls.isEmpty());
    pressKeys(QStringLiteral("ctrl+alt+y"));
    ASSERT_TRUE(waitFor([&] { return hooks->calls.size() == 1; }));
    testing::runTool(QStringLiteral("setxkbmap"), { QStringLiteral("us") });
}

} // namespace
} // namespace larkspan
