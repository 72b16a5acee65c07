#include "panels/panel_keyboard.h"
#include "producer/views/draft_text.h"
#include "producer/views/producer_card_models.h"
#include "producer/views/staged_card.h"
#include "quick_panel_on_x.h"
#include "scoped_appearance.h"
#include "screen_pixels.h"
#include "ui/stored_text_edit.h"

#include <gtest/gtest.h>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace larkspan {
namespace {

using testing::controlName;
using testing::eventually;

const QString older = QStringLiteral("The worksheet is at example.org/ws, page 3 for today.");
const QString newer = QStringLiteral("Breakout rooms open in five minutes.");

// A host edits a draft in the right-edge panel while the producer goes on working: two drafts
// wait, the host opens the older one and types, and the panel's first row answers the key "1".
class EditWhileRepliesArrive : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        w.setItems({ QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1")),
            QuickItem::preset(QStringLiteral("break"), QStringLiteral("2")) });
        w.staging->onApprove = [this](const StagedMessage& m) { approved << m.text; };
        freshDrafts();
        ASSERT_TRUE(x.meetingInFront(meeting));
        ASSERT_TRUE(x.hotkey());
        ASSERT_EQ(x.view()->stagedCards().size(), 2);
    }

    // The two drafts waiting, the older first, and nothing else.
    void freshDrafts()
    {
        for (const StagedMessage& m : w.staging->staged())
            w.staging->dismiss(m.id);
        w.reply(older);
        w.reply(newer);
        if (x.view())
            x.settle();
    }

    StagedCard* cardOf(const QString& text) const
    {
        for (StagedCard* c : x.view()->stagedCards()) {
            if (c->message().text == text)
                return c;
        }
        return nullptr;
    }

    // Opens the older draft for editing, by Tab and Return on its words or by a click on them.
    void openOlder(bool byClick)
    {
        StagedCard* card = cardOf(older);
        ASSERT_NE(card, nullptr);
        if (byClick) {
            x.click(card->draftText());
        } else {
            for (int i = 0; i < 20 && QApplication::focusWidget() != card->draftText(); ++i)
                x.key(QStringLiteral("Tab"));
            ASSERT_EQ(QApplication::focusWidget(), card->draftText());
            x.key(QStringLiteral("Return"));
        }
        ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == card->textEditor(); }))
            << controlName(QApplication::focusWidget()).toStdString();
        x.key(QStringLiteral("End"));
    }

    // Nothing reached the meeting's chat: no row's message, no draft.
    void expectNothingPosted()
    {
        x.settle();
        EXPECT_TRUE(w.h.engines.zoom->sent().isEmpty())
            << "a row fired: " << w.h.engines.zoom->sent().value(0).text.toStdString();
        EXPECT_TRUE(approved.isEmpty()) << approved.join(u'|').toStdString();
    }

    testing::QuickPanelWorld w;
    testing::QuickPanelOnX x { w };
    testing::MeetingWindow meeting;
    QStringList approved;
};

// A draft or a blocker arrives while the host types in the older draft: the card stays where it
// is with its editor and the keyboard, what the host types next goes on into it, and the digit in
// their words fires no row. Sending the edit sends the host's words.
TEST_F(EditWhileRepliesArrive, TheEditedCardStaysWithTheKeyboardAndItsDigitsAreText)
{
    struct Case {
        const char* name;
        bool byClick;
        StagedKind arriving;
    };
    const Case cases[] = {
        { "keyboard-draft", false, StagedKind::draft },
        { "click-blocker", true, StagedKind::blocker },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshDrafts();
        ASSERT_NO_FATAL_FAILURE(openOlder(c.byClick));
        QPointer<StagedCard> card = cardOf(older);
        x.type(QStringLiteral(" EDITED"));
        ASSERT_EQ(card->textEditor()->storedText(), older + QStringLiteral(" EDITED"));

        w.reply(c.arriving == StagedKind::draft
                ? QStringLiteral("The recording link: example.org/rec")
                : QStringLiteral("I can't open the breakout rooms: no access."),
            c.arriving);
        x.settle();
        EXPECT_TRUE(card && cardOf(older) == card) << "the card being edited left the panel";
        EXPECT_TRUE(card && QApplication::focusWidget() == card->textEditor())
            << "the keyboard moved to " << controlName(QApplication::focusWidget()).toStdString();
        testing::saveScreenPicture(testing::settledScreen(x.panel()->geometry()),
            QStringLiteral("quick-panel-edit-pinned-%1").arg(QString::fromLatin1(c.name)));

        x.type(QStringLiteral(" back in 1 minute"));
        expectNothingPosted();
        ASSERT_TRUE(card && cardOf(older) == card);
        const QString edited = older + QStringLiteral(" EDITED back in 1 minute");
        EXPECT_EQ(card->textEditor()->storedText(), edited);
        EXPECT_EQ(card->editor().editedText(), edited);
        EXPECT_TRUE(card->editor().editing());
        // Three replies, one of them pinned by its edit: all three show, none is hidden.
        EXPECT_EQ(w.staging->staged().size(), 3);

        // Tab to the card's own Send and press it: the host's words go out.
        x.key(QStringLiteral("Tab"));
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(card->approveButton()))
            << controlName(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(card->approveButton()->text(), QStringLiteral("Send edited"));
        x.key(QStringLiteral("space"));
        ASSERT_TRUE(eventually([&] { return approved.size() == 1; }));
        EXPECT_EQ(approved.first(), edited);
        approved.clear();
        EXPECT_TRUE(w.h.engines.zoom->sent().isEmpty());
        x.settle();
        EXPECT_NE(x.view()->keyboard().focusedStop(), nullptr) << "the keyboard went nowhere one can see";
    }
}

// The reply being edited leaves the waiting list on its own (it is ten minutes old when another
// arrives, or when the panel is opened again): the card stays with the host's words in its editor
// and a sentence that says so; their typing still goes there, and only their Dismiss takes it away.
TEST_F(EditWhileRepliesArrive, AReplyThatAgesOutKeepsTheHostsWordsAndSaysSo)
{
    for (const bool reopen : { false, true }) {
        SCOPED_TRACE(reopen ? "panel opened again" : "another reply arrives");
        freshDrafts();
        ASSERT_NO_FATAL_FAILURE(openOlder(true));
        StagedCard* card = cardOf(older);
        x.type(QStringLiteral(" EDITED"));

        w.h.clock.advance(601);
        if (reopen) {
            ASSERT_TRUE(x.hotkey());
            ASSERT_TRUE(x.hotkey());
        } else {
            w.reply(QStringLiteral("A later reply"));
        }
        x.settle();
        ASSERT_TRUE(std::none_of(w.staging->staged().cbegin(), w.staging->staged().cend(),
            [](const StagedMessage& m) { return m.text == older; }))
            << "the reply did not age out";
        ASSERT_EQ(cardOf(older), card) << "the card with the host's words left the panel";
        EXPECT_TRUE(card->editor().kept());
        EXPECT_TRUE(card->keptNote()->isVisible());
        EXPECT_EQ(card->keptNote()->text(), keptEditNote());
        EXPECT_FALSE(card->approveButton()->isVisible()) << "a reply that left cannot be sent from its card";
        EXPECT_EQ(QApplication::focusWidget(), card->textEditor())
            << controlName(QApplication::focusWidget()).toStdString();
        for (const bool dark : { false, true }) {
            testing::ScopedAppearance appearance(dark);
            x.settle();
            testing::saveScreenPicture(testing::settledScreen(x.panel()->geometry()),
                QStringLiteral("quick-panel-edit-kept-%1-%2")
                    .arg(reopen ? QStringLiteral("reopened") : QStringLiteral("arrival"),
                        testing::Appearance::name(dark)));
        }

        x.type(QStringLiteral(" back in 1 minute"));
        expectNothingPosted();
        EXPECT_EQ(card->textEditor()->storedText(), older + QStringLiteral(" EDITED back in 1 minute"));

        // Escape leaves the words where they are; the host's Dismiss takes them away.
        x.key(QStringLiteral("Escape"));
        EXPECT_FALSE(x.shown()) << "with no edit under way Escape hides the panel";
        ASSERT_TRUE(x.hotkey());
        EXPECT_EQ(cardOf(older), card);
        x.click(card->dismissButton());
        EXPECT_TRUE(eventually([&] { return cardOf(older) == nullptr; }));
        expectNothingPosted();
        x.settle();
    }
}

} // namespace
} // namespace larkspan
