/*
 * Reads the mount flags of the volume that holds a path; an empty path or failed lookup gives no
 * value, not false.
 */
#include "platform/volume_info.h"

#include <QFile>
#include <sys/statvfs.h>

namespace larkspan::platform {

std::optional<bool> volumeIsReadOnly(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    struct statvfs info { };
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return (info.f_flag & ST_RDONLY) != 0;
}

} // namespace larkspan::platform
