/*
 * Compares the installer's folder digest with one that a separate Python script computes over the
 * same files, so an error in one of them shows up as a mismatch. One test builds a small tree with
 * awkward names under the temporary home, and the other uses the plugin folder in the source tree.
 * Both need python3 on the search path.
 */
#include "endpoint/stream_deck_installer.h"

#include "temp_home.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace larkspan {
namespace {

QString pythonDigest(const QString& folder)
{
    QProcess python;
    python.start("python3", { testing::fixturePath("distribution/folder_digest.py"), folder });
    // A failure comes back as text in place of the digest, so the comparison fails and prints the
    // reason.
    if (!python.waitForFinished(20000) || python.exitCode() != 0)
        return "python failed: " + QString::fromUtf8(python.readAllStandardError());
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The file closes when the function returns, so its contents are on disk before anything is
    // hashed.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

TEST(PluginDigest, MatchesAnIndependentComputation)
{
    const QString root = testing::currentHome().path() + "/plugin";
    // Names that sort differently by UTF-16 units, by locale and by code points; a hidden folder
    // that counts and hidden files that don't; binary contents; an empty file.
    const QList<std::pair<QString, QByteArray>> files = {
        { "manifest.json", R"({"UUID":"com.quorvane.larkspan"})" },
        { "Zebra.txt", "upper case sorts first" },
        { "apple.txt", "" },
        { "é/x.bin", QByteArray("\x00\xff\x10", 3) },
        { "\U0001F600.txt", "above the BMP" },
        { "\uFF21.txt", "fullwidth A, below the surrogates in UTF-16 but above them in code points" },
        { ".hidden/kept.js", "inside a hidden folder" },
        { ".DS_Store", "left out" },
        { "pi/.editor.swp", "left out" },
        { "a/b/c/d.html", "<p>deep</p>" },
    };
    for (const auto& [name, contents] : files)
        writeFile(root + "/" + name, contents);

    const QString ours = StreamDeckInstaller::folderHash(root);
    EXPECT_EQ(ours.size(), 64);
    EXPECT_EQ(ours, pythonDigest(root));

    // One added character with the path unchanged must alter the digest, which shows that contents
    // inside a hidden folder count.
    writeFile(root + "/.hidden/kept.js", "inside a hidden folder!");
    EXPECT_EQ(StreamDeckInstaller::folderHash(root), pythonDigest(root));
    EXPECT_NE(StreamDeckInstaller::folderHash(root), ours);
}

TEST(PluginDigest, OfTheShippedPlugin)
{
    const QString shipped = QString(LARKSPAN_SOURCE_DIR) + "/resources/" + StreamDeckInstaller::pluginID;
    // Without this check, two digests of a missing folder could agree and the test would prove
    // nothing.
    ASSERT_TRUE(QFileInfo(shipped + "/manifest.json").isFile());
    EXPECT_EQ(StreamDeckInstaller::folderHash(shipped), pythonDigest(shipped));
}

} // namespace
} // namespace larkspan
