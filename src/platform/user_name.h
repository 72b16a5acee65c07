#pragma once

#include <QString>

namespace larkspan::platform {

// The full name the system keeps for the person running the application: the first
// comma-separated field of their password entry's GECOS field; empty when there is none.
QString userFullName();

// That field's first piece (the full name) from a whole GECOS text ("Ada Lovelace,Room 2,,").
QString fullNameFromGecos(const QString& gecos);

} // namespace larkspan::platform
