/*
 * Checks how the copy in use is chosen, without any network. newest() is tried on decoded packs,
 * load() on files that one test rewrites between calls, and the standard places on the real data
 * folder and the shipped resources. Packs come from a complete fixture with version and date
 * replaced, and the date serves as a marker for where a pack came from. The last test covers how
 * the address setting becomes the address to fetch.
 */
#include "meeting/constants.h"
#include "meeting/selector_store.h"

#include "platform/paths.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

using namespace larkspan;

namespace {

// The fixture supplies the sections the decoder requires, so only version and date differ between
// packs.
QByteArray packText(qint64 version, const QString& date = QStringLiteral("2025-01-02"))
{
    QFile file(larkspan::testing::fixturePath(QStringLiteral("selectors/required_only.json")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
    top["packVersion"] = version;
    top["packDate"] = date;
    return QJsonDocument(top).toJson();
}

// Goes through the real decoder, so newest() is given packs as load() would see them.
SelectorPack pack(qint64 version)
{
    auto decoded = selectorPack::decode(packText(version));
    EXPECT_TRUE(decoded);
    return *decoded;
}

// Truncating lets a test replace a copy with a shorter one without leaving old bytes at the end.
// The file is closed on return, so the next load() sees the whole text. ASSERT_TRUE needs a void
// function and leaves only this helper, not the calling test.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Two copies in the test's own folder.
struct Copies {
    // Must stay above locations: members are initialised in the order they are declared, and both
    // paths are built from this one.
    QString folder = larkspan::testing::currentHome().path();
    SelectorStore::Locations locations { folder + "/downloaded.json", folder + "/bundled.json" };
};

} // namespace

TEST(SelectorStore, NewestKeepsTheShippedCopyUnlessTheDownloadIsStrictlyNewer)
{
    struct Case {
        // An empty value stands for a copy that isn't there; an empty chosen means there is
        // nothing to use.
        std::optional<qint64> downloaded, bundled, chosen;
    };
    // The download wins only when strictly newer: 13 beats 12, while 12 and 11 don't. A copy that
    // stands alone is taken whatever its version, as with 5.
    const Case cases[] = {
        { 12, 12, 12 },
        { 13, 12, 13 },
        { 11, 12, 12 },
        { std::nullopt, 12, 12 },
        { 5, std::nullopt, 5 },
        { std::nullopt, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        std::optional<SelectorPack> downloaded, bundled;
        if (c.downloaded) {
            downloaded = pack(*c.downloaded);
            downloaded->packDate = "downloaded";
        }
        if (c.bundled) {
            bundled = pack(*c.bundled);
            bundled->packDate = "bundled";
        }
        const auto chosen = SelectorStore::newest(downloaded, bundled);
        // Stops here on a mismatch, so c.chosen holds a value whenever the loop goes on to read
        // it.
        ASSERT_EQ(chosen.has_value(), c.chosen.has_value());
        if (!chosen)
            continue;
        EXPECT_EQ(chosen->packVersion, *c.chosen);
        // On a tie the shipped copy is the one returned.
        if (c.downloaded && c.bundled && *c.downloaded == *c.bundled) {
            EXPECT_EQ(chosen->packDate, "bundled");
        }
    }
}

TEST(SelectorStore, LoadReadsBothFilesAfreshAndPassesOverUnreadableCopies)
{
    Copies copies;
    write(*copies.locations.bundled, packText(12, "shipped"));

    // No download yet, then one at the same version: the shipped copy.
    EXPECT_EQ(SelectorStore::load(copies.locations).packDate, "shipped");
    write(copies.locations.downloaded, packText(12, "downloaded"));
    EXPECT_EQ(SelectorStore::load(copies.locations).packDate, "shipped");

    // A newer download takes effect on the very next load: nothing is cached.
    write(copies.locations.downloaded, packText(13, "downloaded"));
    EXPECT_EQ(SelectorStore::load(copies.locations).packVersion, 13);

    // A download that became unreadable is passed over, and left where it is.
    write(copies.locations.downloaded, "{ \"packVersion\": 99 }");
    // The broken text claims version 99, far above 12, but a version counts only once the whole
    // pack decodes.
    EXPECT_EQ(SelectorStore::load(copies.locations).packDate, "shipped");
    EXPECT_TRUE(QFileInfo::exists(copies.locations.downloaded));

    // Without a shipped copy, any readable download serves, whatever its version.
    QFile::remove(*copies.locations.bundled);
    write(copies.locations.downloaded, packText(1, "downloaded"));
    // Version 1 would have lost to the shipped 12; it serves now because nothing is left to
    // compare it with.
    EXPECT_EQ(SelectorStore::load(copies.locations).packDate, "downloaded");
    // Until here the shipped path was set but its file was gone. Now there is no path at all, and
    // the result must be the same.
    copies.locations.bundled.reset();
    EXPECT_EQ(SelectorStore::load(copies.locations).packDate, "downloaded");
}

TEST(SelectorStore, StandardPlacesAreTheDataFolderAndTheShippedResources)
{
    EXPECT_EQ(SelectorStore::supportDir(), paths::dataFolder());
    EXPECT_EQ(SelectorStore::overrideURL(), paths::dataFolder() + "/selectors.json");
    ASSERT_TRUE(SelectorStore::bundledURL());
    // Canonical paths resolve links and relative parts, so two spellings of the same file compare
    // equal.
    EXPECT_EQ(QFileInfo(*SelectorStore::bundledURL()).canonicalFilePath(),
        QFileInfo(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/selectors.json")).canonicalFilePath());

    // A fresh home has no download: the shipped copy is in use; a newer download replaces it.
    const SelectorPack shipped = SelectorStore::load();
    // One above whatever version is shipped, so the test keeps working when the resource file
    // moves to a higher version.
    write(SelectorStore::overrideURL(), packText(shipped.packVersion + 1, "downloaded"));
    EXPECT_EQ(SelectorStore::load().packDate, "downloaded");
}

TEST(SelectorStore, PackURLTrimsTheSettingAndFallsBackToTheVendorAddress)
{
    EXPECT_TRUE(Constants::defaultPackURL.startsWith("https://"));
    EXPECT_TRUE(Constants::defaultPackURL.endsWith("/selectors.json"));
    // Blank settings, line breaks and tabs included, give the default address. Other text is only
    // trimmed, not judged: "not an address" comes back as it is, and refusing it is left to the
    // refresh.
    const std::pair<QString, QString> cases[] = {
        { "", Constants::defaultPackURL },
        { "   ", Constants::defaultPackURL },
        { " \n\t ", Constants::defaultPackURL },
        { "  https://example.test/s.json\n", "https://example.test/s.json" },
        { "not an address", "not an address" },
    };
    for (const auto& [setting, expected] : cases)
        EXPECT_EQ(Constants::packURL(setting), expected) << setting.toStdString();
}
