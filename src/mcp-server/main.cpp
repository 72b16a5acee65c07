// larkspan-mcp: the MCP tool server the user's AI agent starts. It speaks JSON-RPC over standard
// input and output, one message per line, and forwards every tool to the application's local
// endpoint.
#include "app_launcher.h"
#include "http_endpoint_client.h"
#include "mcp_tools.h"
#include "message_loop.h"

#include <cerrno>
#include <csignal>
#include <QCoreApplication>
#include <QDir>
#include <unistd.h>

namespace {

// Standard output is the protocol stream and standard error belongs to the agent: Qt's own
// warnings must reach neither.
void discardMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

// Unbuffered: each reply leaves the process at once, the line feed as a second write.
void writeAll(const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += written;
        size -= written;
    }
}

void writeReply(const QByteArray& line)
{
    writeAll(line.constData(), line.size());
    writeAll("\n", 1);
}

const char helpText[] = R"(usage: larkspan-mcp

The MCP tool server of Larkspan, which your AI agent starts: JSON-RPC 2.0 on standard input and
output, one message per line, under the server name "larkspan". Every tool goes to Larkspan's
endpoint on 127.0.0.1:49317 (LARKSPAN_ENDPOINT_PORT moves it). When Larkspan does not answer,
it is started in your desktop session, even for an agent that runs outside it; where no session
is found, the tool answers "start Larkspan first".

Register it with Claude Code:  claude mcp add --scope user larkspan -- /path/to/larkspan-mcp
)";

bool asksForHelp(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--help") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (asksForHelp(argc, argv)) {
        writeAll(helpText, qsizetype(sizeof helpText - 1));
        return 0;
    }
    qInstallMessageHandler(discardMessage);
    // An agent that hangs up mid-reply must not kill the server with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);

    using namespace larkspan::mcp;
    tools();
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("larkspan"));
    HttpEndpointClient client(endpointPort(QProcessEnvironment::systemEnvironment()), [program] {
        const QProcessEnvironment current = QProcessEnvironment::systemEnvironment();
        const auto environment = launchEnvironment(current, sessionCluesHere(current));
        if (!environment)
            return false;
        launchApplication(program, *environment);
        return true;
    });
    MessageLoop loop(client);

    LineSplitter lines;
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        lines.append(buffer, count);
        while (const auto line = lines.next()) {
            if (const auto answer = loop.handleLine(*line))
                writeReply(*answer);
        }
    }
    if (const auto line = lines.finish()) {
        if (const auto answer = loop.handleLine(*line))
            writeReply(*answer);
    }
    return 0;
}
