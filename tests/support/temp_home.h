#pragma once

#include <memory>
#include <QProcessEnvironment>
#include <QString>

class QTemporaryDir;

namespace larkspan::testing {

// A fresh HOME with its own XDG folders. The test main gives every test one; a test that
// starts the real programs passes environment() to them so they never touch the real user's
// folders (QStandardPaths' test mode only moves this process's folders).
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const;
    QString dataHome() const; // $XDG_DATA_HOME
    QString configHome() const; // $XDG_CONFIG_HOME
    QString runtimeDir() const; // $XDG_RUNTIME_DIR
    // Stands for /run/user ($LARKSPAN_RUN_USER_DIR): empty, so a start without $XDG_RUNTIME_DIR
    // finds no runtime folder of the machine's own user there unless a test makes one.
    QString runUserDir() const;

    // Points this process's HOME and XDG variables at the folder.
    void install() const;
    // The environment for a child process: the current one with HOME and XDG moved here.
    QProcessEnvironment environment() const;
    // The same without a display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM): the
    // application started in it runs headless.
    QProcessEnvironment headlessEnvironment() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// The TempHome of the running test (installed by the test main before each test).
const TempHome& currentHome();

QString fixturePath(const QString& relative);
QString binaryPath(const QString& program);

} // namespace larkspan::testing
