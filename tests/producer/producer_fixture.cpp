/*
 * Gives the producer tests control over time and processes. The fake runner keeps each launch with
 * its exit handler, a test later ends that child by index, and draining the main queue lets the
 * code under test handle the result. The outcome can then be read back from the activity log.
 */
#include "producer_fixture.h"

#include "engine/event_log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace larkspan::testing {

void drainMainQueue()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QStringList logLines(const QString& id)
{
    QStringList lines;
    for (const auto& line : eventLog::tail(1000)) {
        const QStringList fields = line.split(u'\t');
        // Fields from the third on are joined again, so a tab inside the reason survives; shorter
        // lines are passed over.
        if (fields.size() >= 5 && fields[1] == id)
            lines.append(fields.mid(2).join(u'\t'));
    }
    return lines;
}

platform::Launch FakeProcessRunner::start(const platform::ProcessSpec& spec, ExitHandler onExit)
{
    // A refused launch is not recorded and its exit handler is never called.
    if (!launchError.isEmpty())
        return { nullptr, launchError };
    auto child = std::make_shared<Child>();
    started.push_back({ spec, std::move(onExit), child });
    return { child, {} };
}

void FakeProcessRunner::exit(size_t index, int status, const QByteArray& out, const QByteArray& err)
{
    auto& entry = started.at(index);
    // Cleared before the handler runs, so a handler that asks sees an ended child.
    entry.child->running = false;
    entry.onExit({ status, false, out, err });
}

std::optional<QString> FakeProcessRunner::variable(size_t index, const QString& name) const
{
    const QString prefix = name + u'=';
    for (const auto& entry : started.at(index).spec.environment) {
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size());
    }
    return std::nullopt;
}

} // namespace larkspan::testing
