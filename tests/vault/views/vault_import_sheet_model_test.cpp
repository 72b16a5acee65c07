/*
 * Drives the import sheet's model without widgets, from pasted or loaded text to the items handed
 * back. Text goes in through setText or a file, the model waits on a hand-driven clock, then
 * recounts against the existing vault and signals a change, and the tests read its summary, button
 * title and incoming items. The fixture turns those signals into counters and keeps what add
 * passes to the callback. Recounts are delayed, so a test has to advance the clock before it reads
 * counts that follow from new text.
 */
#include "manual_scheduler.h"
#include "vault/vault_logic.h"
#include "vault/views/file_picker.h"
#include "vault/views/vault_import_sheet_model.h"
#include "vault_views_fixture.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace larkspan {
namespace {

// Hands the sheet a file the test wrote, as the host's choice in the dialog would.
class ChosenFile : public FilePicker {
public:
    // Empty stands for a dialog that was cancelled.
    std::optional<QString> path;
    // Counts cancelled dialogs too, since the call is counted before the path is looked at.
    int asked = 0;
    std::optional<QString> chooseFile(QWidget*) override
    {
        ++asked;
        return path;
    }
};

struct VaultImportSheetModelTest : ::testing::Test {
    // The counters are declared below the sheet but are already zeroed here, because the
    // constructor's body runs after all member initialisers.
    VaultImportSheetModelTest()
    {
        // A changed signal stands for a recount; setText alone does not raise one, which the
        // typing test relies on when it expects zero.
        QObject::connect(&sheet, &VaultImportSheetModel::changed, [this] { ++recounts; });
        QObject::connect(&sheet, &VaultImportSheetModel::closeRequested, [this] { ++closes; });
    }

    // The file closes as it goes out of scope on return, so its bytes are flushed before the sheet
    // opens the path.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // The 0.2 s outlasts the recount delay, so the counts are up to date when this returns.
    void paste(const QString& text)
    {
        sheet.setText(text);
        clock.advance(0.2);
    }

    ManualClock clock;
    // Intro has no tags here, so pasting it with tags is a refresh and pasting it without them is
    // no change.
    QList<Asset> existing { item("i", "Intro", "https://example.com/intro") };
    struct HandBack {
        QList<Asset> items;
        bool update = false;
    };
    // Stays empty until the sheet calls back, which tells "nothing handed back" from "an empty
    // list handed back".
    std::optional<HandBack> handedBack;
    // Declared after the clock, the vault and handedBack, which it is built from or calls into;
    // members are built in this order and destroyed in reverse, so those outlive it.
    VaultImportSheetModel sheet { existing,
        [this](const QList<Asset>& items, bool update) {
            handedBack = HandBack { items, update };
        },
        testing::manualScheduler(clock) };
    int recounts = 0;
    int closes = 0;
    QTemporaryDir dir;
};

TEST_F(VaultImportSheetModelTest, SummaryAndAddButtonFollowTheCountsAndTheToggle)
{
    sheet.appeared();
    clock.advance(0.2);
    EXPECT_EQ(recounts, 1); // once after it appears, with nothing in it
    EXPECT_EQ(sheet.summary(), QStringLiteral("Nothing pasted yet."));
    EXPECT_FALSE(sheet.addEnabled());

    paste(QStringLiteral("Just a sentence or two.\nNothing to link to here."));
    EXPECT_EQ(sheet.summary(), QStringLiteral("Couldn't find any links or items in that."));
    EXPECT_FALSE(sheet.summaryAccented());
    EXPECT_FALSE(sheet.addEnabled());

    // Pricing is new; Intro is known, with tags the vault does not have yet.
    paste(QStringLiteral("Pricing | https://example.com/pricing\n"
                         "Intro | https://example.com/intro | welcome, start here\n"));
    EXPECT_EQ(
        sheet.summary(), QStringLiteral("Found 2 — 1 new, 1 already saved or repeated · first: “Pricing”"));
    EXPECT_TRUE(sheet.summaryAccented());
    EXPECT_EQ(sheet.addTitle(), QStringLiteral("Add 1"));
    EXPECT_TRUE(sheet.addEnabled());

    // Taken after the paste has been recounted, so the one extra recount below belongs to the
    // toggle; the clock does not move in between.
    const int before = recounts;
    sheet.setUpdate(true); // recounts at once
    EXPECT_EQ(recounts, before + 1);
    EXPECT_EQ(sheet.summary(), QStringLiteral("Found 2 — 1 new, 1 to refresh · first: “Pricing”"));
    EXPECT_EQ(sheet.addTitle(), QStringLiteral("Add 1, refresh 1"));

    // The toggle is still on from above. With nothing new, the title drops its "Add" half instead
    // of reading "Add 0, refresh 1".
    paste(QStringLiteral("Intro | https://example.com/intro | welcome, start here"));
    EXPECT_EQ(sheet.addTitle(), QStringLiteral("Refresh 1"));
    EXPECT_TRUE(sheet.addEnabled());

    // Only known, unchanged items: nothing to add or refresh, with the toggle on or off.
    paste(QStringLiteral("Intro | https://example.com/intro"));
    // With both counts at zero the title falls back to "Add 0", even while refreshing is on.
    EXPECT_EQ(sheet.addTitle(), QStringLiteral("Add 0"));
    EXPECT_FALSE(sheet.addEnabled());
    sheet.setUpdate(false);
    EXPECT_FALSE(sheet.addEnabled());
    EXPECT_FALSE(handedBack);
}

TEST_F(VaultImportSheetModelTest, TypingRecountsOnceAfterTheLastKeyAndAddUsesTheFinalText)
{
    const QString typed = QStringLiteral("https://example.com/a\nhttps://example.com/b");
    // Each key restarts the delay. The 43 characters take 2.15 s, far longer than the delay, and
    // still cause no recount.
    for (int n = 1; n <= typed.size(); ++n) {
        sheet.setText(typed.left(n));
        clock.advance(0.05);
    }
    EXPECT_EQ(recounts, 0);
    // The loop left 0.05 s after the last key, so this makes 0.17 s and the next step 0.19 s; the
    // delay lies between the two.
    clock.advance(0.12);
    EXPECT_EQ(recounts, 0);
    clock.advance(0.02);
    EXPECT_EQ(recounts, 1);
    EXPECT_EQ(sheet.incoming().size(), 2);

    // Pressed before the pending recount: the items of the text as it is now go back.
    sheet.setText(typed + QStringLiteral("\nhttps://example.com/c"));
    sheet.setUpdate(false);
    sheet.add();
    ASSERT_TRUE(handedBack);
    // The last timed recount saw two links, so a third item shows that add does not settle for
    // that result.
    EXPECT_EQ(handedBack->items.size(), 3);
    EXPECT_EQ(handedBack->items.constLast().body, QStringLiteral("https://example.com/c"));
    EXPECT_FALSE(handedBack->update);
    EXPECT_EQ(closes, 1);

    // The cancelled recount never runs afterwards.
    const int after = recounts;
    // A full second is well past the delay, so a recount still queued would show up here.
    clock.advance(1);
    EXPECT_EQ(recounts, after);
}

// A list that does not go in because the vault is full says so, not "already saved".
TEST(VaultImportSheetModelFull, AFullVaultIsNamedInTheSummary)
{
    // Ends up exactly at the limit with Intro in it: maxItems fillers, plus Intro, minus the first
    // filler.
    QList<Asset> full;
    for (int i = 0; i < vaultLogic::maxItems; ++i)
        full.append(item(QString::number(i), QStringLiteral("Item %1").arg(i), QStringLiteral("x")));
    full.append(item("i", "Intro", "https://example.com/intro"));
    full.removeAt(0);
    ManualClock clock;
    VaultImportSheetModel sheet { full, [](const QList<Asset>&, bool) {}, testing::manualScheduler(clock) };
    sheet.setText(QStringLiteral("Pricing | https://example.com/pricing\n"
                                 "Intro | https://example.com/intro\n"
                                 "FAQ | https://example.com/faq\n"));
    clock.advance(0.2);
    // Intro matches a saved item and so takes no room; Pricing and FAQ are the two left out.
    // "First" names the first item found, even though it is not going in.
    EXPECT_EQ(sheet.summary(),
        QStringLiteral("Found 3 — 0 new, 1 already saved or repeated, 2 left out: your vault is full "
                       "(5,000 items at most) · first: “Pricing”"));
    EXPECT_FALSE(sheet.addEnabled());
}

TEST_F(VaultImportSheetModelTest, FilesAreRefusedWhenTooBigOrNotTextAndLoadedOtherwise)
{
    ChosenFile picker;
    paste(QStringLiteral("https://example.com/kept"));

    const struct {
        QString name;
        // The huge file is plain ASCII, so only its size can refuse it. In the other, 0xE9 opens a
        // three-byte UTF-8 sequence but a space follows, so decoding fails.
        QByteArray bytes;
        const char* note;
    } refusals[] = {
        { QStringLiteral("huge.txt"), QByteArray(3'000'000, 'a'),
            "That file is too big to be a list of links." },
        { QStringLiteral("latin1.txt"), QByteArray("Caf\xe9 | https://example.com/cafe\n"),
            "Couldn't read that file as text." },
    };
    for (const auto& r : refusals) {
        picker.path = writeFile(r.name, r.bytes);
        sheet.chooseFile(picker, nullptr);
        EXPECT_EQ(sheet.fileNote(), QString::fromUtf8(r.note));
        // A refusal changes the note only; the text pasted earlier stays.
        EXPECT_EQ(sheet.text(), QStringLiteral("https://example.com/kept"));
    }

    // Cancelled: nothing changes.
    picker.path.reset();
    sheet.chooseFile(picker, nullptr);
    // The note is still the one from the last refusal, since a cancelled dialog does not clear it.
    EXPECT_EQ(sheet.fileNote(), QStringLiteral("Couldn't read that file as text."));

    // Exactly at the limit is still a list.
    picker.path = writeFile(QStringLiteral("limit.txt"), QByteArray(2'000'000, 'b'));
    sheet.chooseFile(picker, nullptr);
    EXPECT_EQ(sheet.fileNote(), QStringLiteral("limit.txt"));

    int replaced = 0;
    // Connected only now, so the load of the limit file is not counted.
    QObject::connect(&sheet, &VaultImportSheetModel::textReplaced, [&] { ++replaced; });
    const QByteArray json = R"([{"title":"Pricing","url":"https://example.com/pricing","tags":"plans"}])";
    // The file starts with a UTF-8 byte order mark, which must be stripped: the text is compared
    // with the bare JSON below.
    picker.path = writeFile(QStringLiteral("links.json"), "\xEF\xBB\xBF" + json);
    sheet.chooseFile(picker, nullptr);
    EXPECT_EQ(sheet.text(), QString::fromUtf8(json));
    EXPECT_EQ(sheet.fileNote(), QStringLiteral("links.json"));
    EXPECT_EQ(replaced, 1);
    // A name with a line break still makes a one-line note.
    picker.path = writeFile(QStringLiteral("two\nlines.txt"), json);
    sheet.chooseFile(picker, nullptr);
    EXPECT_EQ(sheet.fileNote(), QStringLiteral("two lines.txt"));
    // A loaded file goes through the same delayed recount as typed text.
    clock.advance(0.2);
    ASSERT_EQ(sheet.incoming().size(), 1);
    EXPECT_EQ(sheet.incoming().constFirst().title, QStringLiteral("Pricing"));
    // Two refusals, one cancel and three loads.
    EXPECT_EQ(picker.asked, 6);
}

TEST_F(VaultImportSheetModelTest, CancelClosesAndHandsNothingBack)
{
    paste(QStringLiteral("https://example.com/new"));
    sheet.cancel();
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(handedBack);
}

} // namespace
} // namespace larkspan
