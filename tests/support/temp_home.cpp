/*
 * Builds a throwaway home folder for a test and directs programs to it through environment
 * variables. The folder locations derive from one temporary root; install() writes them into this
 * process, while environment() puts the same ones into a copy for a child process. The object has
 * to outlive whatever uses its folders, since the tree is removed with it.
 */
#include "temp_home.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace larkspan::testing {

TempHome::TempHome()
    : dir_(std::make_unique<QTemporaryDir>(QDir::tempPath() + "/larkspan-test-XXXXXX"))
{
    for (const char* sub : { "share", "config", "cache", "runtime", "run-user" })
        QDir(dir_->path()).mkpath(sub);
    // The XDG specification wants the runtime folder open to its owner alone. It must exist by now
    // for the permissions to apply.
    QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Defined here, where QTemporaryDir is a complete type, as the unique_ptr needs to delete it.
TempHome::~TempHome() = default;

QString TempHome::path() const
{
    return dir_->path();
}
QString TempHome::dataHome() const
{
    return path() + "/share";
}
QString TempHome::configHome() const
{
    return path() + "/config";
}
QString TempHome::runtimeDir() const
{
    return path() + "/runtime";
}

QString TempHome::runUserDir() const
{
    return path() + "/run-user";
}

void TempHome::install() const
{
    // These changes are process-wide, and the destructor does not undo them.
    qputenv("HOME", path().toUtf8());
    qputenv("XDG_DATA_HOME", dataHome().toUtf8());
    qputenv("XDG_CONFIG_HOME", configHome().toUtf8());
    qputenv("XDG_CACHE_HOME", (path() + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", runtimeDir().toUtf8());
    qputenv("LARKSPAN_RUN_USER_DIR", runUserDir().toUtf8());
}

QProcessEnvironment TempHome::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", path());
    env.insert("XDG_DATA_HOME", dataHome());
    env.insert("XDG_CONFIG_HOME", configHome());
    env.insert("XDG_CACHE_HOME", path() + "/cache");
    env.insert("XDG_RUNTIME_DIR", runtimeDir());
    env.insert("LARKSPAN_RUN_USER_DIR", runUserDir());
    // Dropped from the child's copy only; install() leaves this variable as it is.
    env.remove("LARKSPAN_DESKTOP");
    return env;
}

QProcessEnvironment TempHome::headlessEnvironment() const
{
    QProcessEnvironment environment = this->environment();
    for (const char* variable : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QString::fromLatin1(variable));
    return environment;
}

QString fixturePath(const QString& relative)
{
    return QStringLiteral(LARKSPAN_FIXTURES_DIR) + "/" + relative;
}

QString binaryPath(const QString& program)
{
    // Another build's programs (an older commit's, to measure a change against) when named.
    const QString other = qEnvironmentVariable("LARKSPAN_TEST_BIN_DIR");
    // A variable set to nothing counts as unset.
    return (other.isEmpty() ? QStringLiteral(LARKSPAN_BIN_DIR) : other) + "/" + program;
}

} // namespace larkspan::testing
