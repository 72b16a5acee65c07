/*
 * Looks up the password entry of the real user ID and cuts the full name out of its GECOS text.
 */
#include "platform/user_name.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace larkspan::platform {

QString fullNameFromGecos(const QString& gecos)
{
    return gecos.section(u',', 0, 0).trimmed();
}

QString userFullName()
{
    // sysconf may return -1 when the system sets no limit, hence the fallback size.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry {};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_gecos)
        return {};
    return fullNameFromGecos(QString::fromUtf8(found->pw_gecos));
}

} // namespace larkspan::platform
