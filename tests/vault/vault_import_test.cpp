/*
 * Feeds text to the import parser and compares the items that come out, field by field and in
 * order. Larger samples are read from fixture files, while single rules are tried on short inline
 * strings in a table of named cases. The inputs range from JSON, link lists and tables to broken
 * and oversized text, and the last test puts a time limit on input built to provoke backtracking.
 */
#include "vault/vault_import.h"
#include "vault_fixture.h"

#include "temp_home.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace larkspan {
namespace {

QString fixture(const QString& name)
{
    // A file that does not open is reported without stopping the test, since ASSERT cannot be used
    // in a function that returns a value. The text is then empty.
    QFile file(testing::fixturePath("vault/" + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

// The rows below fill these fields by position, so changing their order changes what the rows
// mean.
struct Expected {
    QString title;
    QString body;
    QString tags;
    QString note;
};

// Compares everything but the id, which must be new and unique.
void expectItems(const QList<Asset>& got, const QList<Expected>& want)
{
    // Stops here on a size mismatch, so the loop cannot index past the end of want. ASSERT leaves
    // only this helper, and the calling test carries on.
    ASSERT_EQ(got.size(), want.size());
    QSet<QString> ids;
    for (qsizetype i = 0; i < got.size(); ++i) {
        // The index is added to failure messages, which would otherwise not say which item
        // differed.
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].title, want[i].title);
        EXPECT_EQ(got[i].body, want[i].body);
        EXPECT_EQ(got[i].tags, want[i].tags);
        EXPECT_EQ(got[i].note, want[i].note);
        EXPECT_EQ(got[i].id.size(), 36);
        ids.insert(got[i].id);
    }
    // A repeated id would collapse in the set and make it smaller than the list.
    EXPECT_EQ(ids.size(), got.size());
}

TEST(VaultImport, JsonExport)
{
    expectItems(vaultImport::parse(fixture("export.json")),
        {
            { "Pricing", "https://example.com/pricing", "plans, 2025, faq", "What it costs" },
            { "Host guide", "https://docs.example.com/host-guide", "", "" },
            { "Refund policy", "We refund within 30 days.", "money, refunds", "" },
            { "Office hours", "https://cal.example.com/office", "", "Book a slot" },
            { "42", "1", "", "" },
            { "Slides", "https://example.com/slides.pdf", "", "today's deck" },
        });
}

TEST(VaultImport, MarkdownList)
{
    expectItems(vaultImport::parse(fixture("links.md")),
        {
            { "Guide", "https://example.com/guide", "", "how to start" },
            { "Pricing", "https://example.com/pricing", "", "plans and prices" },
            { "a b c", "https://example.com/a-b_c.html", "", "" },
            { "Replay", "https://video.example.com/replay?id=9", "", "(members only)" },
            { "Read the **onboarding** notes at", "https://example.com/onboarding", "", "" },
            { "end.", "https://example.com/end.", "", "" },
            { "the FAQ", "https://example.com/faq", "", "for details" },
            { "example.com", "https://example.com", "", "great for beginners" },
        });
}

TEST(VaultImport, SpreadsheetPaste)
{
    // The first expected item shows that a row of column names is kept as a text item, with "Name"
    // as title and "URL" as body.
    expectItems(vaultImport::parse(fixture("sheet.tsv")),
        {
            { "Name", "URL", "", "" },
            { "Refund policy", "We refund within 30 days", "", "" },
            { "Zoom tips", "https://example.com/zoom-tips", "zoom, hosts", "for new hosts | read first" },
        });
}

TEST(VaultImport, MarkdownTable)
{
    expectItems(vaultImport::parse(fixture("table.md")),
        {
            { "Guide", "https://example.com/guide", "onboarding", "" },
            { "Docs", "https://docs.example.com", "reference", "for hosts | and guests" },
            { "Survey", "https://forms.example.com/s", "feedback", "after the session" },
        });
}

TEST(VaultImport, HostileText)
{
    // The link past 20000 characters is never seen; the other line keeps its first 500 as note.
    const QList<Asset> longLines = vaultImport::parse(fixture("hostile/long_lines.txt"));
    // Asserted, not just expected, because the next lines index the list.
    ASSERT_EQ(longLines.size(), 1);
    EXPECT_EQ(longLines[0].title, "early");
    EXPECT_EQ(longLines[0].body, "https://example.com/early");
    EXPECT_EQ(longLines[0].note.size(), 500);

    expectItems(vaultImport::parse(fixture("hostile/controls.txt")),
        {
            { "Safelink", "https://example.com/pay", "", "note here" },
            { "Bell title", "https://example.com/nulx", "tags", "" },
            { "rtl", "https://example.com/rtl", "", "" },
        });

    // JSON that parses but yields nothing is not read again as lines.
    EXPECT_TRUE(vaultImport::parse(fixture("hostile/json_without_items.json")).isEmpty());
    EXPECT_TRUE(vaultImport::parse(fixture("hostile/json_of_nothing.json")).isEmpty());
}

TEST(VaultImport, SmallCases)
{
    const struct {
        const char* name;
        QString text;
        QList<Expected> want;
    } cases[] = {
        { "empty", "", {} },
        { "blank and headings", "\n  \n# Links\n#https://example.com/x\n\t\n", {} },
        { "empty array", "[]", {} },
        { "broken JSON is a line", "[not json", {} },
        { "plain words", "We meet on Tuesdays at noon.", {} },
        { "items as text", R"({"items": "text", "title": "T", "body": "B"})", { { "T", "B", "", "" } } },
        { "Items array", R"( {"Items": [{"title": "A", "url": "https://a.example.com"}]} )",
            { { "A", "https://a.example.com", "", "" } } },
        { "body with words after the link",
            R"([{"url": "https://example.com  great for beginners"}, {"url": "https://example.com/b more", "note": "kept"}])",
            { { "example.com", "https://example.com", "", "great for beginners" },
                { "b", "https://example.com/b", "", "kept" } } },
        { "numbers and blanks", R"([{"title": " ", "name": 1.5, "content": "x", "tags": [" ", 3]}])",
            { { "1.5", "x", "3", "" } } },
        { "sentence punctuation",
            "Docs (https://example.com/docs).\nWiki: https://en.example.org/wiki/Foo_(bar), see",
            { { "Docs", "https://example.com/docs", "", "" },
                { "Wiki", "https://en.example.org/wiki/Foo_(bar)", "", "see" } } },
        { "pipe headers", "| Name | Link |\n|:-|-:|\n||\n| [Guide](https://g.example.com) |", {} },
        { "markers", "1) https://a.example.com/one\n12345. https://b.example.com\n-https://c.example.com",
            { { "one", "https://a.example.com/one", "", "" }, { "12345.", "https://b.example.com", "", "" },
                { "c.example.com", "https://c.example.com", "", "" } } },
        { "title from the body", "Only words here\tand more words\nSecond\t" + QString(70, u'w'),
            { { "Only words here", "and more words", "", "" }, { "Second", QString(70, u'w'), "", "" } } },
        { "untitled text", R"([{"body": "  line one\n  line two  "}])",
            { { "line one line two", "line one\n  line two", "", "" } } },
        { "emphasis around title", R"([{"title": "**Bold** `code`", "note": "`n`", "body": "b"}])",
            { { "Bold** `code", "b", "", "n" } } },
    };
    for (const auto& c : cases) {
        // Names the row in failures, which are all reported from inside expectItems.
        SCOPED_TRACE(c.name);
        expectItems(vaultImport::parse(c.text), c.want);
    }
}

TEST(VaultImport, FieldCapsCountCharacters)
{
    const QString accented = QString("e\u0301"); // one character, two UTF-16 units
    // Each field starts over its cap: 250 characters are cut to 200 for the title, 400 to 300 for
    // tags, 600 to 500 for the note and 5000 to 4000 for the body. The kept title is 400 UTF-16
    // units long, so a cap counted in units would stop at 100 accented letters and fail.
    QJsonObject o { { "title", accented.repeated(250) }, { "tags", QString(400, u't') },
        { "note", QString(600, u'n') }, { "body", QString(5000, u'b') } };
    const QList<Asset> items
        = vaultImport::parse(QString::fromUtf8(QJsonDocument(QJsonArray { o }).toJson()));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].title, accented.repeated(200));
    EXPECT_EQ(items[0].tags.size(), 300);
    EXPECT_EQ(items[0].note.size(), 500);
    EXPECT_EQ(items[0].body.size(), 4000);
}

TEST(VaultImport, TitleFromURL)
{
    // The title comes from the last path segment, with "-" and "_" turned into spaces and runs of
    // spaces reduced to one. One short extension is removed, so "v1.2.tar" gives "v1.2", but
    // ".htaccess", ".toolong" and ".7z" stay. Escapes that are malformed or do not decode to
    // UTF-8, such as "%zz" and "%FF", are left as written. If nothing usable remains, as with
    // "---", the host is used, and text that is not a URL gives an empty title.
    const std::pair<const char*, const char*> cases[] = {
        { "https://example.com/a-b_c.html", "a b c" },
        { "https://Www.Example.com", "Www.Example.com" },
        { "https://example.com/docs/", "docs" },
        { "https://example.com/My%20Guide.pdf?x=1", "My Guide" },
        { "https://example.com/bad%zz-name", "bad%zz name" },
        { "https://example.com/%FF-raw", "%FF raw" },
        { "https://example.com/.htaccess", ".htaccess" },
        { "https://example.com/v1.2.tar", "v1.2" },
        { "https://example.com/file.toolong", "file.toolong" },
        { "https://example.com/x.7z", "x.7z" },
        { "https://example.com/---", "example.com" },
        { "https://example.com/a%20%20%20b", "a b" },
        { "not a url", "" },
    };
    for (const auto& [url, title] : cases)
        EXPECT_EQ(vaultImport::titleFromURL(url), QString::fromUtf8(title)) << url;
}

TEST(VaultImport, HostileInputStaysLinear)
{
    // Patterns that make a careless matcher backtrack: many "[", unclosed link targets, and
    // lines at the length cap, in a text of a few megabytes.
    QString text;
    // The six rows come to about 119,000 characters, so twenty rounds make about 2.4 million. The
    // last row is 20,001 characters long, just past the length at which a line is cut.
    const QStringList rows { QString("[").repeated(20000), QString("[](http://").repeated(2000),
        "[" + QString(299, u'a') + "](https://" + QString(19000, u'x'),
        QString("|[a](http://b").repeated(1500), QString("https://").repeated(2500),
        QString("\t").repeated(20000) + "x" };
    for (int i = 0; i < 20; ++i)
        text += rows.join(u'\n') + u'\n';
    QElapsedTimer timer;
    timer.start();
    const QList<Asset> items = vaultImport::parse(text);
    // A coarse wall-clock limit that separates linear scanning from runaway backtracking. It is
    // not a measure of speed.
    EXPECT_LT(timer.elapsed(), 10000);
    for (const Asset& a : items) {
        EXPECT_FALSE(a.body.isEmpty());
        // These rows are plain ASCII, so UTF-16 units and characters agree and size() can be held
        // against the cap directly.
        EXPECT_LE(a.body.size(), 4000);
    }
}

} // namespace
} // namespace larkspan
