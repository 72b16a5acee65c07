#pragma once

#include <QString>

namespace larkspan {

// What a question's button is called on the accessibility bus: its own words ("Draft an answer",
// "Mark question answered"), a colon and the question it acts on, so a screen reader tells the
// buttons of one question from another's. A long question is named by its first words and "…";
// the row's text reads it whole.
QString questionActionName(const QString& action, const QString& question);

} // namespace larkspan
