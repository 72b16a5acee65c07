#pragma once

#include "engine/settings_codec.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace larkspan {

// presets.json as another program left it, with this copy's own changes put on top.
struct PresetMerge {
    PresetFile merged;
    // The items both sides changed, each differently: the other program's version is in
    // `merged`. Named for the host: "message “Welcome”", "vault item “Slides”", "setting recipient".
    QStringList bothChanged;
};

namespace presetMerge {

// Three versions of the document: `base`, the one this copy last read or wrote; `theirs`, what
// another program has written since; `mine`, what this copy holds now. Item by item — messages
// and vault items by id, settings by key — a change made on one side only is taken, and where
// both sides changed an item, theirs is. Order follows theirs unless only this copy reordered;
// an item one side added lands after the item it followed there.
PresetMerge merge(const PresetFile& base, const PresetFile& theirs, const PresetFile& mine);

// What `mine` changed from `base`, named as in PresetMerge::bothChanged; empty when nothing.
QStringList changes(const PresetFile& base, const PresetFile& mine);

// What `theirs` changed from `last` that `merged` does not hold as theirs has it: another
// program's changes a merge went over, each named as `merged` has it (as in
// PresetMerge::bothChanged); order aside.
QStringList overridden(const PresetFile& last, const PresetFile& theirs, const PresetFile& merged);

} // namespace presetMerge
} // namespace larkspan
