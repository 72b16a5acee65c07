// On a real X server with a window manager: a delete confirmation that comes up under the host's
// fingers deletes nothing when they press Return, whatever the desktop gives the keyboard to.
#include "engine/preset_store.h"
#include "runner_fixture.h"
#include "shell/messages_tab.h"
#include "ui/edit_button.h"
#include "vault/views/vault_tab.h"
#include "x_display.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace larkspan {
namespace {

using testing::waitFor;
using testing::xdotool;

// Gives an empty string when nothing has the focus or the focused widget is no push button, since
// qobject_cast yields null for both, so a comparison with "Cancel" then fails instead of crashing.
QString focusedButton()
{
    auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget());
    return button ? button->text() : QString();
}

TEST(DeleteKeys, ReturnInTheMessagesTabsConfirmationDeletesNothing)
{
    testing::RunnerHarness h;
    // The markup and the ampersand in the first title show whether the confirmation quotes it
    // literally; read as rich text, the tags would vanish from the question.
    h.store->setPresets({ { "message-1", "Say <b>hi</b> & wave", "Hi" }, { "message-2", "Two", "2" } });
    MessagesTab tab(*h.runner);
    tab.resize(640, 480);
    tab.show();
    ASSERT_TRUE(testing::activated(&tab));
    tab.list()->setCurrentRow(0);

    QString focused;
    QString title;
    // Queued before the click because the click does not return while the confirmation is up; the
    // timer fires inside the box's own event loop.
    QTimer::singleShot(0, &tab, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The key press goes to whichever window holds the X keyboard focus, so the box must be
        // the active window first.
        ASSERT_TRUE(waitFor([&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && QApplication::activeWindow() == box;
        }));
        // Read before Return is sent, as that key ends the box; the values are compared after the
        // click returns.
        focused = focusedButton();
        title = box->text();
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        xdotool({ "key", "Return" });
    });
    tab.deleteButton()->click(); // runs the confirmation until a button ends it
    EXPECT_EQ(focused, "Cancel");
    EXPECT_EQ(title, "Delete “Say <b>hi</b> & wave”?");
    EXPECT_EQ(h.store->presets().size(), 2);
}

TEST(DeleteKeys, ReturnInTheVaultTabsConfirmationDeletesNothing)
{
    testing::RunnerHarness h;
    h.changeSettings([](AppSettings& s) {
        s.producerAssets = { { "a", "Intro", "https://example.com/intro", {}, {} },
            { "b", "Pricing", "https://example.com/pricing", {}, {} } };
    });
    VaultTab tab(*h.runner);
    tab.resize(640, 480);
    tab.show();
    ASSERT_TRUE(testing::activated(&tab));
    tab.list()->selectionModel()->select(tab.list()->model()->index(0, 0), QItemSelectionModel::Select);
    // Unlike the Messages tab's, this click returns with the confirmation still open, so the test
    // drives it directly without a timer.
    tab.removeButton()->click();
    QMessageBox* box = tab.confirmation();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == box; }));
    EXPECT_EQ(focusedButton(), "Cancel");
    xdotool({ "key", "Return" });
    // The count is read only once the box is gone; before the key is handled it would be 2
    // whatever Return does.
    ASSERT_TRUE(waitFor([&] { return !tab.confirmation(); }));
    EXPECT_EQ(h.settings().producerAssets.size(), 2);
}

} // namespace
} // namespace larkspan
