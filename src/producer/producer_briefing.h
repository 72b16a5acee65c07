#pragma once

#include <QString>

namespace larkspan::producerSetup {

// The text of CLAUDE.md with its placeholders {host}, {meetingtype} and {skill lines}.
const QString& briefingTemplate();

} // namespace larkspan::producerSetup
