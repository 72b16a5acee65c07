/*
 * Runs the producer folder generator on a temporary home and compares what lands on disk with a
 * stored example folder. The shared sample skills and assets go through generate(), whose result
 * lists the written files in order, the skills left out for want of a phrase, and any error.
 * Reruns show which files are replaced and which belong to the host once they exist. Further tests
 * cover unusable ids, folders that can't be written, a full disk, the library's separate rewrite,
 * and the shell quoting of the registration command.
 */
#include "producer/producer_setup.h"

#include "platform/paths.h"
#include "producer/skill_catalog.h"
#include "producer_fixture.h"
#include "small_disk.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace larkspan {
namespace {

QString folder()
{
    return producerSetup::folderPath();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that can't be opened yields a marker, so it is not mistaken for an empty one when
    // contents are compared.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    // True only when the file opened and the write took all the bytes; a test that builds on the
    // file asserts this first.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
}

// Every file under `root`, by relative name, with its bytes.
QMap<QString, QByteArray> filesUnder(const QString& root)
{
    // The map sorts by name, so key lists compare the same whatever order the disk returns.
    QMap<QString, QByteArray> files;
    // Hidden files are included, so a leftover dot file would show up as an extra name.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), readFile(path));
    }
    return files;
}

SkillConfig custom(const QString& id, const QString& title, QStringList triggers, bool enabled = true)
{
    SkillConfig config;
    config.id = id;
    config.title = title;
    config.enabled = enabled;
    config.triggers = std::move(triggers);
    // The body is the same for all custom skills, so tests tell them apart by id, title and
    // phrases.
    config.customBody = QString("1. Read the chat.\n2. Stage a three-line recap for {host}.");
    return config;
}

// The host's usual setup: two built-in skills as they come, one filled in, one switched off,
// a custom skill, and one enabled skill without a real phrase.
QList<SkillConfig> hostSkills()
{
    // The indexes below rely on the catalog's order, with share-link at 4 for example. Reordering
    // the catalog changes which skills this sets up, and with them the expected files.
    auto configs = skillCatalog::defaultConfigs();
    configs[0].paramValues = { { "domain", "danareyes.example" } };
    // The padding is deliberate: phrases typed with stray spaces or tabs have to come out trimmed.
    configs[0].triggers[0] = "  find my article on SAFE notes\t";
    configs[3].enabled = false;
    configs[4].enabled = true;
    configs[4].paramValues
        = { { "links", "Signup — https://danareyes.example/join\n\nCalendly — https://cal.example/dana" } };
    // The first phrase is blank, so the briefing has to quote the second one.
    configs.append(custom("recap-chat", "Recap the chat", { " ", "recap the chat for me" }));
    // Enabled but with blank phrases only: it gets no file and is reported in skippedNoTriggers by
    // its title.
    configs.append(custom("nothing-yet", "Nothing yet", { "", " \t " }));
    return configs;
}

QList<Asset> hostAssets()
{
    // A link, an asset with no title and only whitespace as content, and a text of two paragraphs
    // with no keywords or note.
    return {
        { "A1", "Signup page", "https://danareyes.example/join", "signup, next step",
            "Where the workshop ends" },
        { "A2", "", "  \n ", "", "" },
        { "A3", "SAFE in one breath",
            "A SAFE converts at your next priced round.\n\nNo interest, no maturity.", "", "" },
    };
}

// Compared as a list, so order counts: each skill's file and then its notes, followed by the
// briefing, the library and the workshop page. README.md is written too but is not reported here.
const QStringList firstRunWritten { "skills/find-article.md", "skills/find-article.teach.md",
    "skills/catch-up-questions.md", "skills/catch-up-questions.teach.md", "skills/share-link.md",
    "skills/share-link.teach.md", "skills/recap-chat.md", "skills/recap-chat.teach.md", "CLAUDE.md",
    "library.md", "current-workshop.md" };

TEST(ProducerSetup, AFirstRunWritesTheWholeFolder)
{
    EXPECT_EQ(folder(), testing::currentHome().path() + "/Larkspan Producer");
    // The capital W is on purpose. Other tests pass "workshop" and are held to the same stored
    // briefing, so the case of this word must not show in it.
    const auto result = producerSetup::generate(hostSkills(), "Dana Reyes", "Workshop", hostAssets());
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.written, firstRunWritten);
    EXPECT_EQ(result.skippedNoTriggers, QStringList({ "Nothing yet" }));

    const auto expected = filesUnder(testing::fixturePath("producer/folder"));
    const auto actual = filesUnder(folder());
    // The name lists are compared first, so a missing or extra file fails as well as a differing
    // one.
    EXPECT_EQ(actual.keys(), expected.keys());
    for (const auto& name : expected.keys())
        EXPECT_EQ(actual.value(name).toStdString(), expected.value(name).toStdString()) << name.toStdString();
    // The size is pinned apart from the stored folder, so changing the text in both places still
    // gets noticed.
    EXPECT_EQ(actual.value("README.md").size(), 427);
    // The library is the one file that ends with a line feed; the rest stop at their last
    // character.
    for (const auto& name : actual.keys()) {
        if (name != "library.md") {
            EXPECT_FALSE(actual.value(name).endsWith('\n')) << name.toStdString();
        }
    }
    EXPECT_TRUE(actual.value("library.md").endsWith(".\n"));
}

TEST(ProducerSetup, ARerunRewritesTheGeneratedFilesButNeverTheHostsOwn)
{
    ASSERT_TRUE(producerSetup::generate(hostSkills(), "Dana Reyes", "workshop", hostAssets()).ok());
    // Sets up both kinds of file: the workshop page and the notes are the host's to edit, the
    // briefing and README are generated. One notes file is removed to show that a missing one
    // comes back.
    ASSERT_TRUE(writeFile(folder() + "/current-workshop.md", "# Today\n- Title: Fundraising 101"));
    ASSERT_TRUE(writeFile(folder() + "/skills/share-link.teach.md", "always add the calendly"));
    ASSERT_TRUE(writeFile(folder() + "/CLAUDE.md", "scribbled over"));
    ASSERT_TRUE(writeFile(folder() + "/README.md", "scribbled over"));
    ASSERT_TRUE(QFile::remove(folder() + "/skills/recap-chat.teach.md"));

    const auto result = producerSetup::generate(hostSkills(), "Dana Reyes", "workshop", hostAssets());
    ASSERT_TRUE(result.ok());
    // Notes and the workshop page are written only where they don't exist. So recap-chat.teach.md
    // is listed after its removal, while the other notes and current-workshop.md are not.
    EXPECT_EQ(result.written,
        QStringList({ "skills/find-article.md", "skills/catch-up-questions.md", "skills/share-link.md",
            "skills/recap-chat.md", "skills/recap-chat.teach.md", "CLAUDE.md", "library.md" }));

    const auto golden = filesUnder(testing::fixturePath("producer/folder"));
    const auto actual = filesUnder(folder());
    EXPECT_EQ(actual.value("current-workshop.md"), "# Today\n- Title: Fundraising 101");
    EXPECT_EQ(actual.value("skills/share-link.teach.md"), "always add the calendly");
    for (const QString name : { "CLAUDE.md", "README.md", "skills/recap-chat.teach.md", "library.md" })
        EXPECT_EQ(actual.value(name), golden.value(name)) << name.toStdString();
}

TEST(ProducerSetup, ASkillSwitchedOffKeepsItsFileButLeavesTheBriefing)
{
    auto configs = hostSkills();
    ASSERT_TRUE(producerSetup::generate(configs, "Dana Reyes", "workshop", {}).ok());
    configs[4].enabled = false; // share-link
    const auto result = producerSetup::generate(configs, "Dana Reyes", "workshop", {});
    ASSERT_TRUE(result.ok());
    // Switching off neither rewrites nor deletes the skill's file; it only drops out of the
    // briefing, where the remaining skills stay listed.
    EXPECT_FALSE(result.written.contains("skills/share-link.md"));
    EXPECT_TRUE(QFileInfo::exists(folder() + "/skills/share-link.md"));
    EXPECT_FALSE(readFile(folder() + "/CLAUDE.md").contains("share-link"));
    EXPECT_TRUE(readFile(folder() + "/CLAUDE.md").contains("- recap-chat — \"recap the chat for me\""));
}

TEST(ProducerSetup, TwoSkillsWithOneIdShareOneFileAndBothBriefingLines)
{
    const QList<SkillConfig> configs { custom("dup", "First", { "first phrase", "first again" }),
        custom("dup", "Second", { "  second phrase " }) };
    const auto result = producerSetup::generate(configs, "Dana", "workshop", {});
    ASSERT_TRUE(result.ok());
    // Skills are written in list order, so dup.md is written twice and ends up as "Second". The
    // notes exist by the second round and are left alone, so they still carry the title "First".
    EXPECT_EQ(result.written,
        QStringList({ "skills/dup.md", "skills/dup.teach.md", "skills/dup.md", "CLAUDE.md", "library.md",
            "current-workshop.md" }));
    EXPECT_TRUE(readFile(folder() + "/skills/dup.md").startsWith("# Skill: Second\n"));
    EXPECT_EQ(readFile(folder() + "/skills/dup.teach.md").split('\n').first(), "# Your notes for First");
    // Each skill gives one line with its first real phrase, trimmed: "first again" does not
    // appear, and "  second phrase " loses its spaces.
    EXPECT_TRUE(readFile(folder() + "/CLAUDE.md")
                    .contains("\n\n- dup — \"first phrase\"\n- dup — \"second phrase\"\n\nFor every skill"));
}

TEST(ProducerSetup, ASkillWhoseIdIsNotAPlainFileNameIsSkippedWithAWarning)
{
    // Ids become file names, so those that climb out, name a subfolder, are empty or are ".."
    // can't be used. The last skill shows that the rest of the list still goes through.
    const QList<SkillConfig> configs { custom("../../escape", "Escape", { "get out" }),
        custom("a/b", "Nested", { "nest" }), custom("", "Nameless", { "nameless" }),
        custom("..", "Dots", { "dots" }), custom("recap", "Recap", { "recap please" }) };
    const auto result = producerSetup::generate(configs, "Dana", "workshop", {});
    // A skipped id is a warning in the log, not an error of the run.
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.written,
        QStringList({ "skills/recap.md", "skills/recap.teach.md", "CLAUDE.md", "library.md",
            "current-workshop.md" }));
    // From the skills folder, "../../escape.md" leads up past the producer folder into the home,
    // which is where the file would have landed.
    EXPECT_FALSE(QFile::exists(testing::currentHome().path() + "/escape.md"));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/skills/a"));
    EXPECT_EQ(testing::logLines("producer"),
        QStringList({ "WARN\t0\tskipped the skill “Escape”: its id “../../escape” isn't a plain file name",
            "WARN\t0\tskipped the skill “Nested”: its id “a/b” isn't a plain file name",
            "WARN\t0\tskipped the skill “Nameless”: its id “” isn't a plain file name",
            "WARN\t0\tskipped the skill “Dots”: its id “..” isn't a plain file name" }));
    const QByteArray briefing = readFile(folder() + "/CLAUDE.md");
    EXPECT_TRUE(briefing.contains("\n- recap — \"recap please\"\n\nFor every skill"));
    EXPECT_FALSE(briefing.contains("Escape") || briefing.contains("escape"));
}

TEST(ProducerSetup, NoSkillToWriteAndNoHostName)
{
    auto configs = skillCatalog::defaultConfigs();
    for (auto& config : configs)
        config.enabled = false;
    const auto result = producerSetup::generate(configs, "", "workshop", {});
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.written, QStringList({ "CLAUDE.md", "library.md", "current-workshop.md" }));
    // A disabled skill is left out silently; the report is for enabled skills without a phrase.
    EXPECT_TRUE(result.skippedNoTriggers.isEmpty());
    const QByteArray briefing = readFile(folder() + "/CLAUDE.md");
    // With an empty name the heading falls back to "the host".
    EXPECT_TRUE(briefing.startsWith("# You are the host's workshop producer\n"));
    EXPECT_TRUE(briefing.contains("you a new one.\n\n(no skills enabled yet)\n\nFor every skill"));
    EXPECT_TRUE(readFile(folder() + "/library.md")
                    .endsWith("(No assets yet — add them in Larkspan → Settings → Vault.)\n"));

    // A name of spaces is the host's choice and is used as it is.
    ASSERT_TRUE(producerSetup::generate(configs, "  ", "workshop", {}).ok());
    // Three spaces before the 's: the one in the sentence and the two of the name, neither trimmed
    // nor replaced.
    EXPECT_TRUE(readFile(folder() + "/CLAUDE.md").startsWith("# You are   's workshop producer\n"));
}

TEST(ProducerSetup, AFolderThatCannotBeWrittenGivesTheErrorToTheCaller)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // A plain file in the folder's place stops even root, which permission bits would not.
    ASSERT_TRUE(writeFile(folder() + "/skills", "a plain file where the skills belong"));
    auto result = producerSetup::generate(hostSkills(), "Dana", "workshop", hostAssets());
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains(folder() + "/skills")) << result.error.toStdString();
    EXPECT_TRUE(result.written.isEmpty());
    // The failure comes before any other file is made: only the blocking file is there, without
    // even a README.
    EXPECT_EQ(filesUnder(folder()).keys(), QStringList({ "skills" }));

    // A write that fails part-way stops the run; what was written before it stays.
    ASSERT_TRUE(QFile::remove(folder() + "/skills"));
    // A directory under the briefing's name makes that one write fail. Skills come before it and
    // so exist afterwards; the library and README come later and are never reached.
    ASSERT_TRUE(QDir().mkpath(folder() + "/CLAUDE.md"));
    result = producerSetup::generate(hostSkills(), "Dana", "workshop", hostAssets());
    EXPECT_FALSE(result.ok());
    EXPECT_TRUE(result.error.contains("“CLAUDE.md”")) << result.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(folder() + "/skills/recap-chat.md"));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/library.md"));
    EXPECT_FALSE(QFileInfo::exists(folder() + "/README.md"));
}

TEST(ProducerSetup, TheLibraryIsRewrittenOnlyIntoAnExistingFolder)
{
    // No folder is not an error: the call answers nothing, just as on success, and leaves the
    // folder unmade, so a host who never set up the producer doesn't get one.
    EXPECT_EQ(producerSetup::writeLibrary(hostAssets()), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(folder()));

    // Something that is not a folder: the write fails, and says why.
    ASSERT_TRUE(writeFile(folder(), "not a folder"));
    EXPECT_EQ(producerSetup::writeLibrary(hostAssets()),
        QString::fromUtf8("The file “library.md” couldn't be saved in the folder “Larkspan Producer” (Not a "
                          "directory), so the AI producer doesn't see your latest vault."));
    // The failed write must not replace or shorten what stands in the folder's place.
    EXPECT_EQ(readFile(folder()), "not a folder");
    ASSERT_TRUE(QFile::remove(folder()));

    ASSERT_TRUE(QDir().mkpath(folder()));
    EXPECT_EQ(producerSetup::writeLibrary(hostAssets()), std::nullopt);
    // The same bytes as in the folder a full run makes, so both ways of writing the library have
    // to stay in step.
    EXPECT_EQ(
        readFile(folder() + "/library.md"), readFile(testing::fixturePath("producer/folder/library.md")));
    EXPECT_EQ(filesUnder(folder()).keys(), QStringList({ "library.md" }));
}

// On a real full disk (a small tmpfs over the producer folder) the library keeps its last whole
// version and the host reads why, with what to do.
TEST(ProducerSetup, ALibraryThatDoesNotFitSaysSoAndKeepsTheLastOne)
{
    testing::SmallDisk disk(folder(), 256 * 1024);
    LARKSPAN_NEEDS_SMALL_DISK(disk);
    // This first save has to work, as it is the version that must survive the failed one.
    ASSERT_EQ(producerSetup::writeLibrary(hostAssets()), std::nullopt);
    const QByteArray before = readFile(folder() + "/library.md");
    disk.fill();
    QList<Asset> more = hostAssets();
    more << Asset { "new", "A new link", "https://example.org/new", {}, {} };
    // The advice to free space belongs to a full disk; the "Not a directory" message in the test
    // above ends without it.
    EXPECT_EQ(producerSetup::writeLibrary(more),
        QString::fromUtf8(
            "The file “library.md” couldn't be saved in the folder “Larkspan Producer” (No space "
            "left on device), so the AI producer doesn't see your latest vault — free some "
            "space."));
    EXPECT_EQ(readFile(folder() + "/library.md"), before);
    // No partly written or temporary file may stay behind next to the library.
    EXPECT_EQ(disk.names(), QStringList { "library.md" });
}

TEST(ProducerSetup, TheRegistrationCommandQuotesTheServerPathAsOneShellWord)
{
    EXPECT_EQ(producerSetup::mcpServerPath(), paths::executableDir() + "/larkspan-mcp");
    // Inside single quotes the shell leaves $(…), backticks and backslashes alone, so only the
    // quote itself needs care: it closes the word, adds an escaped quote and opens the word again.
    // A path of two quotes thus becomes an opening quote, that sequence twice, and a closing
    // quote.
    const struct {
        QString path;
        QString command;
    } cases[] = {
        { "/opt/Lark span/larkspan-mcp",
            "claude mcp add --scope user larkspan -- '/opt/Lark span/larkspan-mcp'" },
        { "/home/o'neil/$(touch x)/`id`/\\$HOME/mcp",
            "claude mcp add --scope user larkspan -- '/home/o'\\''neil/$(touch x)/`id`/\\$HOME/mcp'" },
        { "''", "claude mcp add --scope user larkspan -- ''\\'''\\'''" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(producerSetup::mcpRegisterCommand(c.path), c.command);
}

} // namespace
} // namespace larkspan
