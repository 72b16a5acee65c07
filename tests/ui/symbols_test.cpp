/*
 * Tests the symbol set from three sides: drawn pixels, the list of names, and the names found in
 * the program's own sources. The drawing tests render listed names at several sizes, and a sheet
 * is saved for a person to look at. The folder comparison and the source scan read files under
 * LARKSPAN_SOURCE_DIR while they run, so the source tree must be there at run time, not only at
 * build time. The unknown-name test instead reads its result back from the event log.
 */
#include "engine/event_log.h"
#include "screenshot.h"
#include "ui/symbols.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSet>

namespace larkspan {
namespace {

// Counts the pixels with an alpha above 200, so faint edge pixels, whose colour is rounded more
// coarsely, stay out. The sample ends up as the last such pixel in row order and is left untouched
// when there is none.
int paintedPixels(const QImage& image, QColor* sample = nullptr)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200) {
                ++count;
                if (sample)
                    *sample = c;
            }
        }
    }
    return count;
}

TEST(Symbols, EveryListedSymbolDrawsAtSmallAndLargeSizes)
{
    const QColor tint(200, 40, 90);
    for (const QString& name : Symbols::names()) {
        for (qreal size : { 10.0, 18.0, 48.0 }) {
            const QImage image = Symbols::image(name, size, 2.0, tint);
            ASSERT_FALSE(image.isNull()) << name.toStdString() << " at " << size;
            // The scale of 2.0 doubles the logical size: 10 gives 20 pixels, 48 gives 96.
            EXPECT_EQ(image.width(), qRound(size * 2));
            EXPECT_EQ(image.devicePixelRatio(), 2.0);
            // Starts out invalid and stays so if nothing is painted; the colour checks are then
            // skipped and only the count fails.
            QColor sample;
            EXPECT_GT(paintedPixels(image, &sample), 0) << name.toStdString() << " at " << size;
            // The file's own colour never shows: the whole shape takes the tint.
            // (premultiplied storage rounds a step either way at partial coverage)
            if (sample.isValid()) {
                EXPECT_NEAR(sample.red(), tint.red(), 3) << name.toStdString();
                EXPECT_NEAR(sample.green(), tint.green(), 3) << name.toStdString();
                EXPECT_NEAR(sample.blue(), tint.blue(), 3) << name.toStdString();
            }
        }
    }
}

// A sheet of every symbol with its name, on light and on dark, to look at.
TEST(Symbols, SheetOfEverySymbol)
{
    for (bool dark : { false, true }) {
        QWidget sheet;
        QPalette palette = sheet.palette();
        palette.setColor(QPalette::Window, dark ? QColor(30, 30, 32) : QColor(246, 246, 246));
        palette.setColor(QPalette::WindowText, dark ? Qt::white : Qt::black);
        sheet.setPalette(palette);
        sheet.setAutoFillBackground(true);
        auto* grid = new QGridLayout(&sheet);
        int i = 0;
        for (const QString& name : Symbols::names()) {
            auto* glyph = new QLabel;
            // A pixmap does not follow the palette as the name's text does, so the tint is chosen
            // again here.
            glyph->setPixmap(Symbols::pixmap(name, 24, 2, dark ? Qt::white : Qt::black));
            auto* small = new QLabel;
            small->setPixmap(Symbols::pixmap(name, 11, 2, dark ? Qt::white : Qt::black));
            auto* label = new QLabel(name);
            label->setFont(QFont(label->font().family(), 8));
            // Four symbols to a row, three cells each: symbol 5 lands in row 1, cells 3 to 5.
            const int row = i / 4;
            const int col = (i % 4) * 3;
            grid->addWidget(glyph, row, col);
            grid->addWidget(small, row, col + 1);
            grid->addWidget(label, row, col + 2);
            ++i;
        }
        EXPECT_FALSE(testing::saveScreenshot(
            &sheet, dark ? QStringLiteral("symbols-dark") : QStringLiteral("symbols-light"))
                         .isEmpty());
    }
}

TEST(Symbols, TheListAndTheSymbolFolderMatch)
{
    QSet<QString> files;
    const QDir dir(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/symbols"));
    // Dropping the last four characters removes only ".svg", so the dots within a name survive:
    // "1.circle.svg" becomes "1.circle".
    for (const QString& file : dir.entryList({ QStringLiteral("*.svg") }, QDir::Files))
        files.insert(file.chopped(4));
    // Both iterators must come from one container, so names() has to return a reference to the
    // same list on each call.
    const QSet<QString> listed(Symbols::names().cbegin(), Symbols::names().cend());
    EXPECT_EQ(files - listed, QSet<QString>()) << "files nobody lists";
    EXPECT_EQ(listed - files, QSet<QString>()) << "listed without a file";
    EXPECT_TRUE(listed.contains(QStringLiteral("1.circle")) && listed.contains(QStringLiteral("3.circle")));
    EXPECT_TRUE(QFile::exists(Symbols::appIconPath()));
    EXPECT_FALSE(Symbols::appIcon().pixmap(64, 64).isNull());
}

TEST(Symbols, AnUnknownNameDrawsNothingAndIsLoggedOnce)
{
    // Two requests for the same name through different calls, so the single line counted below
    // shows that they share one record of what was logged.
    EXPECT_TRUE(Symbols::image(QStringLiteral("no.such.symbol"), 18, 1, Qt::black).isNull());
    EXPECT_TRUE(Symbols::pixmap(QStringLiteral("no.such.symbol"), 18, 1, Qt::black).isNull());
    int lines = 0;
    for (const QString& line : eventLog::tail(100)) {
        if (line.contains(QStringLiteral("\tsymbol\tWARN\t0\t"))
            && line.contains(QStringLiteral("no.such.symbol")))
            ++lines;
    }
    EXPECT_EQ(lines, 1);
}

// Every symbol name the code hands to a symbol-drawing call is one we ship.
TEST(Symbols, EveryNameTheSourcesPassIsListed)
{
    // A literal passed straight to a symbol-taking call, or a dotted name on a line about symbols
    // or icons (view-models keep their symbol names in fields named so).
    const QRegularExpression direct(QStringLiteral(
        R"re((?:Symbols::(?:image|pixmap)|PanelIconButton|EditButton|setSymbol|symbolName)\s*\(\s*(?:QStringLiteral\()?u?"([^"]+)")re"));
    // Needs at least one dot and the whole literal in lower case or digits: "chevron.right"
    // matches, "chevron" does not.
    const QRegularExpression dotted(QStringLiteral(R"re("([a-z0-9]+(?:\.[a-z0-9]+)+)")re"));
    const QRegularExpression about(QStringLiteral("symbol|icon"), QRegularExpression::CaseInsensitiveOption);
    // File names such as "icon.svg" fit the dotted pattern too; their ending rules them out.
    const QRegularExpression fileLike(QStringLiteral(R"(\.(json|md|svg|png|log|txt|js|sh|desktop|plist)$)"));

    QStringList unknown;
    // Takes known and unknown names alike, for the check at the end that the scan found something.
    QSet<QString> seen;
    QDirIterator it(QStringLiteral(LARKSPAN_SOURCE_DIR "/src"),
        { QStringLiteral("*.cpp"), QStringLiteral("*.h") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral("ui/symbols.cpp")))
            continue;
        QFile file(path);
        // An unreadable file ends the test here instead of passing for one without symbols.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Patterns run on one line at a time, so a call and its literal must share a line to match
        // the direct pattern.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            QStringList names;
            for (auto m = direct.globalMatch(line); m.hasNext();)
                names << m.next().captured(1);
            // A dotted name in a direct call can be picked up by both patterns; if unknown, it is
            // then reported twice.
            if (line.contains(about)) {
                for (auto m = dotted.globalMatch(line); m.hasNext();) {
                    const QString name = m.next().captured(1);
                    if (!name.contains(fileLike) && !name.startsWith(QStringLiteral("larkspan.")))
                        names << name;
                }
            }
            // Unknown names are gathered as path:line: name, with the line counted from 1, so one
            // run reports them all.
            for (const QString& name : names) {
                seen.insert(name);
                if (!Symbols::contains(name))
                    unknown << QDir(QStringLiteral(LARKSPAN_SOURCE_DIR)).relativeFilePath(path)
                            + QLatin1Char(':') + QString::number(i + 1) + QStringLiteral(": ") + name;
            }
        }
    }
    EXPECT_EQ(unknown, QStringList());
    // The scan sees the names the shared controls use, so it is not looking at nothing.
    EXPECT_TRUE(seen.contains(QStringLiteral("chevron.right")));
}

} // namespace
} // namespace larkspan
