/*
 * Writes whole lines straight to the standard descriptors, without a buffer that would need
 * flushing.
 */
#include "platform/console.h"

#include <QByteArray>
#include <unistd.h>

namespace larkspan::console {

namespace {

void writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // write() may take only part: after 4096 of 5000 bytes, the next round offers 904. An
        // error drops the rest unreported.
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            return;
        done += n;
    }
}

} // namespace

void printOut(const QString& line)
{
    writeAll(STDOUT_FILENO, (line + u'\n').toUtf8());
}

void printErr(const QString& line)
{
    writeAll(STDERR_FILENO, (line + u'\n').toUtf8());
}

bool errIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

} // namespace larkspan::console
