#pragma once

// The sentences that say what stands between a send and the Google Meet call.

#include <QString>

namespace larkspan::meetSentences {

inline const QString dialogOpen
    = QStringLiteral("A dialog is open on the Meet page — close it, then try again");
inline const QString tabBehind
    = QStringLiteral("The Meet tab is not the front tab of its window — bring it forward");

} // namespace larkspan::meetSentences
