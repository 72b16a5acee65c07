/*
 * Checks the decisions behind the command bar as plain functions: values go in, and a text, a row
 * list or a selection comes out, with no model, window or runner involved. Readiness values and
 * hits are built by two small helpers, and the tests walk tables of cases through the functions.
 * The selection is a row number shared by searching, moving, row building and captions: -1 means
 * nothing is chosen, 0 up to the number of hits minus one means a hit, and the number of hits
 * itself means the producer row. With two hits, 2 is therefore the producer.
 */
#include "panels/command_bar_model.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

using namespace commandBarLogic;

// Turns five yes-or-no answers into the values evaluate() takes: a missing command becomes an
// empty string, a failed test becomes "untested", and missing skills become an empty list instead
// of one enabled skill with a trigger.
ProducerReadiness readiness(bool access, bool command, bool tested, bool skills, bool rehearsed)
{
    SkillConfig skill;
    skill.enabled = true;
    skill.triggers = { "find the link" };
    return ProducerReadiness::evaluate(access, command ? "agent" : "", tested ? "connected" : "untested",
        skills ? QList<SkillConfig> { skill } : QList<SkillConfig> {}, rehearsed);
}

const ProducerReadiness ready = readiness(true, true, true, true, true);
const ProducerReadiness fresh = readiness(false, false, false, false, false);
// The first two of the five answers hold. That gives the "2 of 5 done" caption below and makes the
// connection test the next thing the empty state asks for.
const ProducerReadiness halfway = readiness(true, true, false, false, false);

// The 0.8 and the "title" are the same for each hit, so cases differ by id, strength, title and
// body alone.
VaultHit hit(const QString& id, bool strong, const QString& title = "Workbook",
    const QString& body = "https://example.com/workbook")
{
    return { Asset { id, title, body, {}, {} }, 0.8, "title", strong };
}

TEST(CommandBarLogic, PlaceholderAndEmptyStateFollowTheVaultAndTheProducer)
{
    struct Case {
        int vault;
        ProducerReadiness readiness;
        bool access;
        QString placeholder;
        std::optional<EmptyState> empty;
    };
    // Any saved item rules out the empty state, and so does a ready producer. The two rows with no
    // items and nothing set up differ in access alone: with it the bar asks for agent access,
    // without it the bar just says the vault is empty.
    const QList<Case> cases {
        { 3, ready, true, "Search your vault, or ask your producer…", std::nullopt },
        { 3, halfway, true, "Search your vault…", std::nullopt },
        { 3, fresh, false, "Search your vault…", std::nullopt },
        { 0, ready, true, "Ask your producer…", std::nullopt },
        { 0, halfway, true, "Ask your producer…", EmptyState { "Pass the connection test", true } },
        { 0, fresh, true, "Ask your producer…", EmptyState { "Turn on agent access", true } },
        { 0, fresh, false, "Ask your producer…", EmptyState { "Your vault is empty", false } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.placeholder.toStdString() + " vault " + std::to_string(c.vault));
        // The placeholder is compared just where no empty state is expected. In the other three
        // rows its text serves the trace message.
        if (!c.empty)
            EXPECT_EQ(placeholder(c.vault, c.readiness.ready()), c.placeholder);
        EXPECT_EQ(emptyState(c.vault, c.readiness, c.access), c.empty);
    }
}

TEST(CommandBarLogic, SelectionAfterASearch)
{
    struct Case {
        QList<VaultHit> hits;
        bool ready;
        QString query;
        int selection;
    };
    // A strong first hit is selected at once. Otherwise a ready producer takes the selection at
    // the number of hits, so two weak hits give 2 and no hits give 0. Without a ready producer, or
    // with an empty query, nothing is selected.
    const QList<Case> cases {
        { { hit("a", true), hit("b", false) }, true, "work", 0 },
        { { hit("a", true) }, false, "work", 0 },
        { { hit("a", false), hit("b", true) }, true, "work", 2 }, // only the first hit counts
        { { hit("a", false), hit("b", false) }, false, "work", -1 },
        { {}, true, "anything", 0 },
        { {}, false, "anything", -1 },
        { {}, true, "", -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query.toStdString() + (c.ready ? " ready" : " not ready"));
        EXPECT_EQ(selectionAfterSearch(c.hits, c.ready, c.query), c.selection);
    }
}

TEST(CommandBarLogic, UpAndDownStopAtTheEnds)
{
    struct Case {
        int selection;
        int rows;
        int up;
        int down;
    };
    // Up from row 0 stays at 0, so the arrows cannot bring back the "nothing selected" state once
    // a row has been chosen.
    const QList<Case> cases {
        { -1, 3, -1, 0 }, // nothing selected: Up keeps nothing, Down takes the first row
        { 0, 3, 0, 1 },
        { 1, 3, 0, 2 },
        { 2, 3, 1, 2 }, // the last row stays
        { -1, 0, -1, -1 }, // no rows: nothing moves
        { 0, 1, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selection) + " of " + std::to_string(c.rows));
        EXPECT_EQ(moveUp(c.selection, c.rows), c.up);
        EXPECT_EQ(moveDown(c.selection, c.rows), c.down);
    }
}

TEST(CommandBarLogic, RowsShowEachHitThenTheProducer)
{
    // The first item has padding around its title, and the second has no title and a line break
    // after its text, so both ways of getting a row title must trim.
    const QList<VaultHit> hits {
        hit("link", true, "  \tCourse workbook\t ", "https://example.com/workbook"),
        hit("text", false, "", "  Refunds are open for 30 days after the workshop.\n"),
    };
    const QList<Row> selectedFirst = rows(hits, 0, true, "  workbook \n");
    ASSERT_EQ(selectedFirst.size(), 3);
    // The address is cut down to its host, and the selected row carries the Return hint.
    EXPECT_EQ(selectedFirst[0], (Row { "link", "link", "Course workbook", "example.com", "Return", true }));
    EXPECT_EQ(selectedFirst[1].icon, "text.alignleft");
    EXPECT_EQ(selectedFirst[1].title, "Refunds are open for 30 days after the workshop.")
        << "an item without a title shows its chat text";
    EXPECT_EQ(selectedFirst[1].hint, "");
    EXPECT_FALSE(selectedFirst[1].selected);
    // The producer row has no id, shows the trimmed query as its detail, and offers Ctrl+Return
    // for as long as another row holds Return.
    EXPECT_EQ(selectedFirst[2],
        (Row { "", "person.wave.2", "Ask your producer", "workbook", "Ctrl+Return", false }));

    // Selection 2 equals the number of hits, so the Return hint moves to the producer row.
    const QList<Row> producerSelected = rows(hits, 2, true, "workbook");
    EXPECT_EQ(producerSelected[2].hint, "Return");
    EXPECT_TRUE(producerSelected[2].selected);
    EXPECT_FALSE(producerSelected[0].selected);

    // With the producer not ready the two hits are all that is left. The row also needs a query
    // with more than white space in it.
    EXPECT_EQ(rows(hits, 0, false, "workbook").size(), 2);
    EXPECT_FALSE(showsProducerRow(true, " \n\t "));
    EXPECT_FALSE(showsProducerRow(false, "workbook"));
    EXPECT_TRUE(showsProducerRow(true, "workbook"));
}

TEST(CommandBarLogic, TheCaptionSaysWhatReturnDoes)
{
    struct Case {
        int vault;
        ProducerReadiness readiness;
        bool access;
        QString text;
        int hits;
        int selection;
        QString caption;
    };
    // Selection and hit count together pick the text. Two hits with selection 2 is the producer
    // row after weak matches, "No sure match", while no hits with selection 0 is the same row
    // after an empty search, "Not in your vault". Selection -1 with hits asks for the down arrow
    // whether or not the producer is ready.
    const QList<Case> cases {
        { 0, halfway, true, "", 0, -1,
            "2 of 5 done · Proves the round trip and that research works. Step 1." },
        { 0, fresh, false, "", 0, -1,
            "Save your links and answers once — then Ctrl+Alt+K finds them as you type." },
        { 4, ready, true, "work", 2, 0,
            "Return posts it to the chat · ↑↓ to choose · Ctrl+Return asks your producer" },
        { 4, halfway, true, "work", 2, 1, "Return posts it to the chat · ↑↓ to choose" },
        { 4, ready, true, "work", 2, 2,
            "No sure match in your vault · Return asks your producer · ↑ to pick one instead" },
        { 4, ready, true, "zebra", 0, 0,
            "Not in your vault · Return asks your producer · the reply comes back as a draft" },
        { 0, ready, true, "zebra", 0, 0,
            "Not in your vault · Return asks your producer · the reply comes back as a draft" },
        { 4, halfway, true, "work", 2, -1, "No sure match — press ↓ to pick one" },
        { 4, ready, true, "work", 2, -1, "No sure match — press ↓ to pick one" },
        { 4, halfway, true, "zebra", 0, -1, "Nothing in your vault matches — add it in Settings → Vault" },
        { 0, ready, true, "  ", 0, -1,
            "Return sends · the reply comes back as a draft to approve · Esc closes" },
        { 4, ready, true, "", 0, -1,
            "Type a few letters of anything in your vault, or ask your producer · Esc closes" },
        { 4, halfway, true, " \n", 0, -1, "Type a few letters of anything in your vault · Esc closes" },
    };
    // The first rows of the table have no items and no ready producer. There the caption explains
    // the setup, and the hotkey is named just when access is off. For captions without the hotkey
    // the replacement below changes nothing, so those must read the same in both calls.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        EXPECT_EQ(caption({ c.vault, c.readiness, c.access, c.text, c.hits, c.selection, "Ctrl+Alt+K" }),
            c.caption);
        // Where the desktop binds no global hotkeys the same line points at the bar itself; the
        // bar's own keys still work once it is open.
        EXPECT_EQ(
            caption({ c.vault, c.readiness, c.access, c.text, c.hits, c.selection, "Ctrl+Alt+K", false }),
            QString(c.caption).replace(QStringLiteral("Ctrl+Alt+K"), QStringLiteral("this bar")));
    }
}

} // namespace
} // namespace larkspan
