#pragma once

// The desktop's own ways of handing its font to Qt, for the display tests of a large font. A test
// that sets the application's font itself proves how Larkspan follows that font; these prove the
// font really arrives from a desktop: scripts/with-desktop-font sets KDE's kdeglobals or GNOME's
// XSETTINGS up before the program starts, as a session does, and this program runs again under it.

#include <cstdio>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace larkspan::testing {

// Which desktop set the font of the running program ("kde" or "gnome") and at how many points; an
// empty kind where none did.
struct DesktopFontSource {
    QString kind;
    qreal points = 0;

    static DesktopFontSource current()
    {
        const QString value = qEnvironmentVariable("LARKSPAN_TEST_DESKTOP_FONT");
        return { value.section(u':', 0, 0), value.section(u':', 1).toDouble() };
    }
    bool isSet() const { return !kind.isEmpty(); }
};

// Runs the tests of this program that `filter` names again, on an X server of their own, with the
// font a `kind` desktop sets at `points`; fails the running test, with the run's output, unless
// they ran and passed.
inline void expectPassUnderDesktopFont(const QString& kind, qreal points, const QString& filter)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral(LARKSPAN_SOURCE_DIR "/scripts/with-x"),
        { QStringLiteral(LARKSPAN_SOURCE_DIR "/scripts/with-desktop-font"), kind, QString::number(points),
            QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + filter });
    ASSERT_TRUE(child.waitForFinished(240000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.constData();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
}

// The same under each desktop's way of setting the font.
inline void expectPassUnderEachDesktopFont(qreal points, const QString& filter)
{
    for (const QString kind : { QStringLiteral("kde"), QStringLiteral("gnome") }) {
        SCOPED_TRACE(kind.toStdString());
        expectPassUnderDesktopFont(kind, points, filter);
    }
}

} // namespace larkspan::testing
