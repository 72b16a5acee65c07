/*
 * Keeps a desktop entry on disk that offers this program as an opener of larkspan: links. `ensure`
 * compares the text from `desktopEntry` with the file at `entryPath`, and when they differ
 * replaces the file, then starts xdg-mime and returns without waiting for it. The executable's
 * path is escaped twice, by `execWord` for the command line and then by `stringValue` for the file
 * format; a reader undoes the two in reverse.
 */
#include "platform/linux/url_scheme_registration.h"

#include "platform/files.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace larkspan::platform {

namespace {

// Characters the desktop entry rules reserve in an Exec argument.
const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");

// A value of the "string" type: backslashes doubled, line breaks escaped.
QString stringValue(QString value)
{
    // Backslashes go first: done later, this would also double the ones the other replacements
    // add.
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'\n', QStringLiteral("\\n"));
    value.replace(u'\t', QStringLiteral("\\t"));
    value.replace(u'\r', QStringLiteral("\\r"));
    return value;
}

} // namespace

QString UrlSchemeRegistration::execWord(const QString& executable)
{
    QString word = executable;
    // A lone % would start a field code such as %u. It is not in `reserved`, so /opt/50%/app
    // becomes /opt/50%%/app without quotes.
    word.replace(u'%', QStringLiteral("%%"));
    const bool needsQuotes
        = std::any_of(word.begin(), word.end(), [](QChar c) { return reserved.contains(c); });
    if (!needsQuotes)
        return word;
    QString quoted;
    for (QChar c : word) {
        // Within quotes these four still need a backslash: /opt/a$b becomes "/opt/a\$b", and
        // `stringValue` then doubles that backslash.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return u'"' + quoted + u'"';
}

QString UrlSchemeRegistration::desktopEntry(const QString& executable, const QString& icon)
{
    // The three values are filled in by one arg() call, so a % inside the path is not taken for a
    // placeholder.
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Larkspan\n"
                          "Comment=Opens larkspan: links in the running Larkspan\n"
                          "Exec=%1 %u\n"
                          "Icon=%2\n"
                          "NoDisplay=true\n"
                          "Terminal=false\n"
                          "MimeType=%3;\n")
        .arg(stringValue(execWord(executable)), stringValue(icon), mimeType);
}

QString UrlSchemeRegistration::entryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) + u'/' + entryName;
}

bool UrlSchemeRegistration::ensure(
    const QString& executable, const QString& icon, std::function<void(const QString&)> problem)
{
    const auto report = [problem = std::move(problem)](const QString& sentence) {
        if (problem)
            problem(sentence);
    };
    const QByteArray wanted = desktopEntry(executable, icon).toUtf8();
    const QString path = entryPath();
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == wanted)
        return false;
    current.close();

    QDir().mkpath(QFileInfo(path).absolutePath());
    if (const std::optional<QString> reason = files::replaceWhole(path, wanted)) {
        report(QStringLiteral("Couldn't save %1 (%2), so larkspan: links may not reach Larkspan")
                   .arg(path, *reason)
            + files::saveAdvice(*reason, QFileInfo(path).absolutePath()));
        // The answer is the same as for an entry already up to date; only `problem` tells the two
        // apart.
        return false;
    }

    auto* mime = new QProcess(QCoreApplication::instance());
    mime->setProgram(QStringLiteral("xdg-mime"));
    mime->setArguments({ QStringLiteral("default"), entryName, mimeType });
    mime->setStandardOutputFile(QProcess::nullDevice());
    mime->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(mime, &QProcess::finished, mime, [mime, report](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            report(QStringLiteral("xdg-mime couldn't make Larkspan the handler of larkspan: links"));
        mime->deleteLater();
    });
    // A process that failed to start emits no finished signal, so it is deleted here. After a
    // crash finished still comes, and reporting here too would say it twice.
    QObject::connect(mime, &QProcess::errorOccurred, mime, [mime, report](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            report(QStringLiteral("xdg-mime is missing, so larkspan: links may not reach Larkspan"));
            mime->deleteLater();
        }
    });
    mime->start();
    return true;
}

} // namespace larkspan::platform
