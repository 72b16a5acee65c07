/*
 * Answers the program's arguments with text and an exit status: the version on standard output
 * with 0, or the usage line on standard error with 1.
 */
#include "engine/command_line.h"

#include "engine/app_version.h"

#include <QByteArray>
#include <unistd.h>

namespace larkspan {

namespace {

const char* const usageLine = "usage: larkspan [list | version | send <id> | dry <id> | force <id> | do <action>]";

void writeAll(int fd, const QByteArray& bytes)
{
    // One write may take only part of the bytes, so the loop goes on from there; a result of zero
    // or less drops the rest silently.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

void print(const QString& text) { writeAll(STDOUT_FILENO, (text + u'\n').toUtf8()); }

// "larkspan: " and the message on standard error, in one write.
int fail(const QString& message, int status)
{
    writeAll(STDERR_FILENO, (QStringLiteral("larkspan: ") + message + u'\n').toUtf8());
    return status;
}

} // namespace

int runCLI(const QStringList& arguments)
{
    // With no arguments value(0) gives an empty string, which leads to the usage line.
    const QString command = arguments.value(0);
    if (command == u"version" || command == u"--version") {
        print(appVersion());
        return 0;
    }
    return fail(QString::fromLatin1(usageLine), 1);
}

} // namespace larkspan
