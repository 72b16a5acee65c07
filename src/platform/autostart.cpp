/*
 * Switches launch at login on and off by writing or deleting one desktop entry, and reads that
 * entry back to tell whether it starts this executable. What execArgument quotes on writing,
 * unescapeValue and execProgram undo on reading, so a change to one side needs its match on the
 * other. Nothing is cached: each isEnabled() call looks at the disk again.
 */
#include "platform/autostart.h"

#include "platform/files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace larkspan::platform {

namespace {

// A relative XDG_CONFIG_HOME is ignored like an unset one, so the entry's place does not depend on
// the working directory.
QString defaultConfigFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

// An Exec= argument: quoted when it holds anything the launcher would split or expand, with
// the quoting rules of desktop entries (inside quotes " ` $ \ take a backslash, and the
// backslash itself is escaped once more by the string rules of the file).
QString execArgument(const QString& path)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`%");
    bool plain = true;
    for (const QChar c : path) {
        if (reserved.contains(c))
            plain = false;
    }
    if (plain)
        return path;
    QString quoted;
    for (const QChar c : path) {
        // Two backslashes are written for the one the quoting needs: /opt/a$b becomes "/opt/a\\$b"
        // in the file, unescapeValue leaves \$ of it, and execProgram takes the $ alone.
        if (c == u'"' || c == u'`' || c == u'$')
            quoted += QStringLiteral("\\\\");
        else if (c == u'\\')
            quoted += QStringLiteral("\\\\\\");
        // A single % would start a field code such as %f, so it is doubled here and execProgram
        // joins the pair again.
        if (c == u'%')
            quoted += u'%';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

// The string rules of a desktop entry value: \s \n \t \r and \\ .
QString unescapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A backslash at the very end has nothing to escape and is kept as it stands.
        if (c != u'\\' || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else
            out += next;
    }
    return out;
}

// The [Desktop Entry] group's value of a key; none when absent.
std::optional<QString> entryValue(const QString& text, const QString& key)
{
    // Other groups, such as a desktop action's, can hold an Exec of their own, which must not be
    // taken for the entry's. Within the main group the first match wins.
    bool inMainGroup = false;
    for (const QString& raw : text.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith(u'[')) {
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || line.startsWith(u'#'))
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // The whole name has to match, so a localized key such as Name[de] does not answer for
        // Name.
        if (eq < 0 || line.left(eq).trimmed() != key)
            continue;
        return line.mid(eq + 1).trimmed();
    }
    return std::nullopt;
}

} // namespace

// With an empty executable this must run after the application object is made, since
// applicationFilePath() depends on it.
Autostart::Autostart(QString configFolder, QString executable)
    : configFolder_(configFolder.isEmpty() ? defaultConfigFolder() : std::move(configFolder))
    , executable_(executable.isEmpty() ? QCoreApplication::applicationFilePath() : std::move(executable))
{
}

QString Autostart::filePath() const
{
    return configFolder_ + QStringLiteral("/autostart/") + entryName;
}

QString Autostart::entryText(const QString& executable)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Larkspan\n"
                          "Comment=Posts your prepared chat messages while you present\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(executable));
}

QString Autostart::execProgram(const QString& entryText)
{
    const auto exec = entryValue(entryText, QStringLiteral("Exec"));
    if (!exec)
        return {};
    // The file's string rules are undone before the quotes are read, the reverse of the order in
    // which execArgument applies them. The value "/opt/my app/larkspan" --quiet then gives /opt/my
    // app/larkspan.
    const QString value = unescapeValue(*exec);
    if (!value.startsWith(u'"'))
        return value.section(u' ', 0, 0, QString::SectionSkipEmpty);
    QString program;
    for (qsizetype i = 1; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'"')
            return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
        if (c == u'\\' && i + 1 < value.size())
            program += value[++i];
        else
            program += c;
    }
    return program;
}

bool Autostart::isEnabled() const
{
    QFile file(filePath());
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    const QString text = QString::fromUtf8(file.readAll());
    // A missing Hidden key reads as an empty string, which leaves the entry on.
    if (entryValue(text, QStringLiteral("Hidden")).value_or(QString()).compare(u"true", Qt::CaseInsensitive)
        == 0)
        return false;
    const QString program = execProgram(text);
    // Both paths are resolved through symbolic links, so an entry that names a link to this
    // executable counts as its own.
    return !program.isEmpty()
        && QFileInfo(program).canonicalFilePath() == QFileInfo(executable_).canonicalFilePath();
}

std::optional<QString> Autostart::setEnabled(bool enabled) const
{
    const QString path = filePath();
    if (!enabled) {
        const QFileInfo info(path);
        // exists() follows links and is false for a dangling one, so the link itself is asked
        // about too and still gets removed. With nothing there, switching off has already
        // succeeded.
        if (!info.exists() && !info.isSymLink())
            return std::nullopt;
        QFile file(path);
        if (info.isDir() || !file.remove()) {
            return QStringLiteral("The file “%1” couldn't be removed: %2")
                .arg(path, info.isDir() ? QStringLiteral("a folder has its name") : file.errorString());
        }
        return std::nullopt;
    }
    // mkpath also succeeds when the folder is already there.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("The folder “%1” couldn't be created.").arg(QFileInfo(path).absolutePath());
    if (QFileInfo(path).isDir())
        return QStringLiteral("The file “%1” couldn't be saved: a folder has its name").arg(path);
    if (const std::optional<QString> problem = files::replaceWhole(path, entryText(executable_).toUtf8()))
        return QStringLiteral("The file “%1” couldn't be saved: %2").arg(path, *problem);
    return std::nullopt;
}

} // namespace larkspan::platform
