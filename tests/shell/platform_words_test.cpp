#include "shell/home_tab_model.h"
#include "shell/onboarding_model.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace larkspan {
namespace {

// Words that name another desktop's places, things and keys. A person here has no Finder, no
// Dock and no menu bar; reading about them sends them looking for something that is not there.
const QList<QRegularExpression>& otherDesktopWords()
{
    static const QList<QRegularExpression> words {
        QRegularExpression(QStringLiteral(R"(\bMac\b)")),
        QRegularExpression(QStringLiteral(R"(\bmacOS\b)"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral(R"(\bSystem Settings\b)")),
        QRegularExpression(QStringLiteral(R"(\bFinder\b)")),
        QRegularExpression(QStringLiteral(R"(\bKeychain\b)")),
        QRegularExpression(QStringLiteral(R"(\bDock\b)")),
        QRegularExpression(QStringLiteral(R"(\bmenu bar\b)"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral(R"(\bnotch\b)"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("[\u2318\u2325\u2303]")), // ⌘ ⌥ ⌃
    };
    return words;
}

QString otherDesktopWord(const QString& text)
{
    for (const QRegularExpression& word : otherDesktopWords())
        if (const auto m = word.match(text); m.hasMatch())
            return m.captured();
    return {};
}

struct Literal {
    int line = 0;
    QString text;
};

// The string literals of a C++ source, adjacent ones joined as the compiler joins them; comments
// and character literals skipped. Raw strings are read whole.
QList<Literal> stringLiterals(const QString& src)
{
    QList<Literal> out;
    bool joinNext = false; // only white space and comments since the last literal
    int line = 1;
    const qsizetype n = src.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = src[i];
        if (c == u'\n') {
            ++line;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else if (src.mid(i, 2) == QStringLiteral("//")) {
            while (i < n && src[i] != u'\n')
                ++i;
        } else if (src.mid(i, 2) == QStringLiteral("/*")) {
            const qsizetype end = src.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            line += int(src.mid(i, stop - i).count(u'\n'));
            i = stop;
        } else if (c == u'R' && src.mid(i, 2) == QStringLiteral("R\"")) {
            const qsizetype open = src.indexOf(u'(', i + 2);
            const QString close = u')' + src.mid(i + 2, open - i - 2) + u'"';
            const qsizetype end = src.indexOf(close, open + 1);
            const QString text = src.mid(open + 1, end - open - 1);
            if (joinNext && !out.isEmpty())
                out.last().text += text;
            else
                out.append({ line, text });
            line += int(text.count(u'\n'));
            i = end + close.size();
            joinNext = true;
        } else if (c == u'"') {
            QString text;
            for (++i; i < n && src[i] != u'"'; ++i) {
                if (src[i] == u'\\' && i + 1 < n)
                    ++i;
                text += src[i];
            }
            ++i;
            if (joinNext && !out.isEmpty())
                out.last().text += text;
            else
                out.append({ line, text });
            joinNext = true;
        } else if (c == u'\'') {
            for (++i; i < n && src[i] != u'\''; ++i)
                if (src[i] == u'\\')
                    ++i;
            ++i;
            joinNext = false;
        } else {
            // An encoding prefix (u8"", u"", L"") keeps the join; anything else ends it.
            const bool prefix = (c == u'u' || c == u'U' || c == u'L' || c == u'8') && i + 1 < n
                && (src[i + 1] == u'"' || src[i + 1] == u'8' || src[i + 1] == u'R');
            if (!prefix)
                joinNext = false;
            ++i;
        }
    }
    return out;
}

TEST(PlatformWords, TheScannerJoinsLiteralsAndSkipsComments)
{
    const QString src
        = QStringLiteral("// this Mac\nauto a = QStringLiteral(\"on this \"\n  \"Mac.\");\n"
                         "/* Finder */ char c = '\"'; auto b = u\"x\" R\"(Dock)\"; f(\"a\", \"b\");");
    const QList<Literal> found = stringLiterals(src);
    QStringList texts;
    for (const Literal& l : found)
        texts << l.text;
    EXPECT_EQ(texts, (QStringList { "on this Mac.", "xDock", "a", "b" }));
    EXPECT_EQ(found.first().line, 2);
    EXPECT_EQ(otherDesktopWord(texts[0]), QStringLiteral("Mac"));
    EXPECT_EQ(otherDesktopWord(texts[1]), QString()); // a name, not the word
    EXPECT_EQ(otherDesktopWord(QStringLiteral("showDockIcon")), QString()); // a stored key
    EXPECT_EQ(otherDesktopWord(QStringLiteral("Press \u2318K")), QStringLiteral("\u2318"));
    EXPECT_EQ(otherDesktopWord(QStringLiteral("the Menu Bar icon")), QStringLiteral("Menu Bar"));
}

// Every text the program can show or tell an agent is a literal in src/ (views, view-models,
// engine sentences, the MCP tool table). The simulated desktop is left out: it plays the meeting
// applications of any desktop.
TEST(PlatformWords, NoSourceTextNamesAnotherDesktop)
{
    const QDir root(QStringLiteral(LARKSPAN_SOURCE_DIR));
    QStringList found;
    int literals = 0;
    QDirIterator it(root.filePath(QStringLiteral("src")), { QStringLiteral("*.cpp"), QStringLiteral("*.h") },
        QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = root.relativeFilePath(it.next());
        if (path.startsWith(QStringLiteral("src/platform/sim/")))
            continue;
        QFile file(root.filePath(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        for (const Literal& l : stringLiterals(QString::fromUtf8(file.readAll()))) {
            ++literals;
            if (const QString word = otherDesktopWord(l.text); !word.isEmpty())
                found << path + QLatin1Char(':') + QString::number(l.line) + QStringLiteral(" \"") + word
                        + QStringLiteral("\": ") + l.text;
        }
    }
    EXPECT_EQ(found, QStringList());
    EXPECT_GT(literals, 1000); // the scan read the sources, not an empty folder
}

// The first-run pages and the Home cards as their models build them, in every state that changes
// their words.
TEST(PlatformWords, FirstRunPagesAndHomeCardsNameThisDesktop)
{
    QStringList texts;
    auto collect = [&texts](const OnboardingPage& p) {
        texts << p.title << p.body << p.hint << p.pluginMessage;
        for (const OnboardingButton& b : p.content)
            texts << b.title;
        for (const auto& b : { p.hintButton, p.pluginButton, p.footer })
            if (b)
                texts << b->title;
    };
    for (int step = 0; step <= 4; ++step)
        for (int variant = 0; variant < 8; ++variant) {
            OnboardingInputs s;
            s.step = step;
            s.axTrusted = variant & 1;
            s.returnedUngranted = variant & 2;
            s.noSettingsToOpen = variant & 4;
            s.meetingDetected = variant & 2;
            s.sdStatus = StreamDeckInstaller::Status(variant % 4);
            collect(onboardingPage(s, QStringLiteral("Ctrl+Alt+Space")));
        }
    for (bool trusted : { false, true }) {
        const HomeInputs in { trusted, false, QStringLiteral("Zoom meeting detected"), QString(), {}, false,
            QStringLiteral("Ctrl+Alt+Space") };
        for (const HomeCard& c : homeCards(in))
            texts << c.title << c.body << c.button;
        for (const HomeTile& t : homeTiles(in))
            texts << t.title << t.detail;
    }
    for (const QString& text : texts)
        EXPECT_EQ(otherDesktopWord(text), QString()) << text.toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Open Accessibility Settings")));
}

} // namespace
} // namespace larkspan
