/*
 * Refuses to run only when both signs of a disk image agree: a read-only volume and a path under
 * /Volumes/. A writable external disk mounted there passes, and so does a read-only file system
 * elsewhere.
 */
#include "endpoint/install_check.h"

#include "platform/volume_info.h"

#include <QCoreApplication>

namespace larkspan {

std::optional<QString> InstallCheck::problem(const QString& bundlePath, bool volumeIsReadOnly)
{
    if (volumeIsReadOnly && bundlePath.startsWith(QLatin1String("/Volumes/")))
        return QStringLiteral("Larkspan is still on its disk image. Drag it into your Applications folder, "
                              "then open it from there.");
    return std::nullopt;
}

std::optional<QString> InstallCheck::problemForThisLaunch()
{
    const QString location = QCoreApplication::applicationFilePath();
    return problem(location, platform::volumeIsReadOnly(location).value_or(false));
}

} // namespace larkspan
