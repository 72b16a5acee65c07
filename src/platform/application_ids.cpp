/*
 * Keeps one process-wide table from executable path to application identifier and looks it up both
 * ways. Install swaps it whole under the mutex that lookups take too.
 */
#include "platform/application_ids.h"

#include <mutex>
#include <QFileInfo>

namespace larkspan::platform::applicationIds {

namespace {

std::mutex tableMutex;

// Callers must hold tableMutex.
QMap<QString, QString>& table()
{
    static QMap<QString, QString> map;
    return map;
}

} // namespace

void install(const QMap<QString, QString>& executableToId)
{
    std::lock_guard lock(tableMutex);
    table() = executableToId;
}

std::optional<QString> forExecutable(const QString& path)
{
    std::lock_guard lock(tableMutex);
    const auto found = table().constFind(path);
    if (found == table().cend())
        return std::nullopt;
    return *found;
}

std::optional<QString> executableFor(const QString& id)
{
    // The copy lets the file checks below run without the lock. QMap iterates in key order, so the
    // lowest matching path wins.
    QMap<QString, QString> copy;
    {
        std::lock_guard lock(tableMutex);
        copy = table();
    }
    for (auto it = copy.cbegin(); it != copy.cend(); ++it) {
        if (it.value() == id && QFileInfo(it.key()).isExecutable())
            return it.key();
    }
    return std::nullopt;
}

} // namespace larkspan::platform::applicationIds
