// The message editor writes presets.json a moment after the keys; a SIGTERM in the middle of
// typing still leaves every key that was typed in the file.
#include "../app/app_process.h"
#include "engine/preset_store.h"
#include "engine/settings_codec.h"
#include "platform/quit_signals.h"
#include "runner/action_runner.h"
#include "shell/app_startup.h"
#include "shell/message_editor.h"
#include "shell/messages_tab_model.h"
#include "temp_home.h"
#include "ui/stored_text_edit.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTimer>

namespace larkspan {
namespace {

constexpr char childVariable[] = "LARKSPAN_TEST_TYPING_UNTIL_QUIT";

TEST(MessageTypingQuit, SigtermWhileTypingLeavesEveryTypedKeyInTheFile)
{
    QProcess app;
    testing::startChildTest(app, childVariable, "MessageTypingQuitChildProcess.*");
    ASSERT_TRUE(app.waitForStarted());
    QByteArray out;
    ASSERT_TRUE(testing::readUntil(app, out, "typed 40\n"));

    testing::quitWithSigterm(app, 8000);
    out += app.readAllStandardOutput();

    // The last key the editor took, and the file the quit left.
    const QStringList lines = QString::fromUtf8(out).split(u'\n').filter(QStringLiteral("typed "));
    ASSERT_FALSE(lines.isEmpty()) << out.constData();
    const int typed = lines.last().section(u' ', 1).toInt();
    const Preset first = PresetStore::starterPresets().first();
    QFile file(PresetStore::Locations::standard().dataFolder() + QStringLiteral("/presets.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto decoded = settingsCodec::decode(file.readAll());
    ASSERT_TRUE(decoded);
    const auto saved = std::find_if(
        decoded->presets.begin(), decoded->presets.end(), [&](const Preset& p) { return p.id == first.id; });
    ASSERT_NE(saved, decoded->presets.end());
    EXPECT_EQ(saved->text.toStdString(), (first.text + QString(typed, u'x')).toStdString());
}

// The application as started, with the first message's editor open: it types an "x" at the
// end every few milliseconds and says so after each, until the quit.
TEST(MessageTypingQuitChildProcess, TypesUntilTheQuit)
{
    if (!qEnvironmentVariableIsSet(childVariable))
        GTEST_SKIP() << "runs as the helper process of MessageTypingQuit";
    // As the program does from its first line: the quit signals go to a thread of their own.
    platform::waitForQuitSignals();
    AppStartupServices services = AppStartupServices::headless();
    services.registerScheme = false;
    AppStartup startup(services);
    if (startup.launch())
        std::_Exit(2);
    startup.quitOnSignals();

    ActionRunner& runner = ActionRunner::shared();
    MessagesTabModel model(runner);
    const QString id = runner.store().presets().first().id;
    MessageEditor editor({ [&] { return model.read(id); }, [&](const Preset& p) { model.write(id, p); } },
        sendLink(id), runner);
    editor.textField()->moveCursor(QTextCursor::End);
    int typed = 0;
    QTimer typing;
    QObject::connect(&typing, &QTimer::timeout, [&] {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(editor.textField(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QCoreApplication::sendEvent(editor.textField(), &release);
        std::printf("typed %d\n", ++typed);
        std::fflush(stdout);
    });
    typing.start(5);
    const int status = QCoreApplication::exec();
    // As the application ends: no destructor runs, so the file holds what the quit wrote.
    std::fflush(nullptr);
    std::_Exit(status);
}

} // namespace
} // namespace larkspan
