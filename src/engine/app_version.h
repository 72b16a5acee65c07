#pragma once

#include <QString>

namespace larkspan {

// The version this build was made as (the project version in CMakeLists.txt).
inline QString appVersion()
{
    return QStringLiteral(LARKSPAN_VERSION);
}

} // namespace larkspan
