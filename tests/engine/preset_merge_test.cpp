#include "engine/preset_merge.h"

#include <gtest/gtest.h>

using namespace larkspan;

namespace {

Preset message(const QString& id, const QString& text)
{
    return { id, id.toUpper(), text };
}

Asset vaultItem(const QString& id, const QString& title)
{
    return { id, title, QStringLiteral("https://example.org/") + id, {}, {} };
}

PresetFile document(
    const QList<Preset>& presets, const QList<Asset>& vault = {}, const QString& recipient = "Everyone")
{
    PresetFile file;
    file.presets = presets;
    file.settings.producerAssets = vault;
    file.settings.recipient = recipient;
    return file;
}

QStringList texts(const QList<Preset>& presets)
{
    QStringList out;
    for (const Preset& p : presets)
        out << p.id + "=" + p.text;
    return out;
}

QStringList ids(const QList<Asset>& assets)
{
    QStringList out;
    for (const Asset& a : assets)
        out << a.id;
    return out;
}

} // namespace

// Messages by id: a change made on one side only is taken, whichever side made it; where both
// changed one message differently, the other program's version stays and the message is named.
TEST(PresetMerge, MessagesMergeOneByOne)
{
    const PresetFile base = document({ message("a", "1"), message("b", "2"), message("c", "3") });
    struct Case {
        const char* name;
        QList<Preset> theirs;
        QList<Preset> mine;
        QStringList merged;
        QStringList bothChanged;
    };
    const QList<Case> cases = {
        { "each side changed another message",
            { message("a", "1"), message("b", "their 2"), message("c", "3") },
            { message("a", "my 1"), message("b", "2"), message("c", "3") }, { "a=my 1", "b=their 2", "c=3" },
            {} },
        { "both changed one message alike", { message("a", "same"), message("b", "2"), message("c", "3") },
            { message("a", "same"), message("b", "2"), message("c", "3") }, { "a=same", "b=2", "c=3" }, {} },
        { "both changed one message differently",
            { message("a", "theirs"), message("b", "2"), message("c", "3") },
            { message("a", "mine"), message("b", "2"), message("c", "3") }, { "a=theirs", "b=2", "c=3" },
            { QString::fromUtf8("message “A”") } },
        { "they deleted one, I deleted another", { message("a", "1"), message("c", "3") },
            { message("b", "2"), message("c", "3") }, { "c=3" }, {} },
        { "I changed one they deleted", { message("a", "1"), message("c", "3") },
            { message("a", "1"), message("b", "my 2"), message("c", "3") }, { "a=1", "c=3" },
            { QString::fromUtf8("message “B”") } },
        { "each side added one after a different message",
            { message("a", "1"), message("t", "new"), message("b", "2"), message("c", "3") },
            { message("a", "1"), message("b", "2"), message("m", "mine"), message("c", "3") },
            { "a=1", "t=new", "b=2", "m=mine", "c=3" }, {} },
        { "I added one first of all", { message("a", "1"), message("b", "2"), message("c", "3") },
            { message("m", "mine"), message("a", "1"), message("b", "2"), message("c", "3") },
            { "m=mine", "a=1", "b=2", "c=3" }, {} },
        { "I moved one, they changed another",
            { message("a", "1"), message("b", "their 2"), message("c", "3") },
            { message("c", "3"), message("a", "1"), message("b", "2") }, { "c=3", "a=1", "b=their 2" }, {} },
        { "both reordered: theirs", { message("b", "2"), message("a", "1"), message("c", "3") },
            { message("c", "3"), message("a", "1"), message("b", "2") }, { "b=2", "a=1", "c=3" }, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PresetMerge m = presetMerge::merge(base, document(c.theirs), document(c.mine));
        EXPECT_EQ(texts(m.merged.presets), c.merged);
        EXPECT_EQ(m.bothChanged, c.bothChanged);
    }
}

// Two messages that share an id stay two messages.
TEST(PresetMerge, RepeatedIdsStayApart)
{
    const PresetFile base = document({ message("x", "first"), message("x", "second") });
    const PresetFile theirs = document({ message("x", "first"), message("x", "their second") });
    const PresetFile mine = document({ message("x", "my first"), message("x", "second") });
    const PresetMerge m = presetMerge::merge(base, theirs, mine);
    EXPECT_EQ(texts(m.merged.presets), (QStringList { "x=my first", "x=their second" }));
    EXPECT_TRUE(m.bothChanged.isEmpty());
}

// Vault items by id and settings by key, in the same document as the messages.
TEST(PresetMerge, VaultItemsAndSettingsMergeToo)
{
    const PresetFile base = document({ message("a", "1") }, { vaultItem("V1", "Slides") }, "Everyone");
    PresetFile theirs
        = document({ message("a", "1"), message("n", "outside") }, { vaultItem("V1", "Slides") }, "Hosts");
    PresetFile mine = document(
        { message("a", "1") }, { vaultItem("V1", "Slides"), vaultItem("V2", "Notes") }, "Everyone");
    mine.settings.agentAccess = true;

    PresetMerge m = presetMerge::merge(base, theirs, mine);
    EXPECT_EQ(texts(m.merged.presets), (QStringList { "a=1", "n=outside" }));
    EXPECT_EQ(ids(m.merged.settings.producerAssets), (QStringList { "V1", "V2" }));
    EXPECT_EQ(m.merged.settings.recipient, "Hosts");
    EXPECT_TRUE(m.merged.settings.agentAccess);
    EXPECT_TRUE(m.bothChanged.isEmpty());

    // Both sides set the recipient and retitled the item: theirs, and both are named.
    mine.settings.recipient = "Panelists";
    theirs.settings.producerAssets = { vaultItem("V1", "Their slides") };
    mine.settings.producerAssets = { vaultItem("V1", "My slides") };
    m = presetMerge::merge(base, theirs, mine);
    EXPECT_EQ(m.merged.settings.recipient, "Hosts");
    ASSERT_EQ(m.merged.settings.producerAssets.size(), 1);
    EXPECT_EQ(m.merged.settings.producerAssets[0].title, "Their slides");
    EXPECT_EQ(
        m.bothChanged, (QStringList { "setting recipient", QString::fromUtf8("vault item “My slides”") }));
}

TEST(PresetMerge, ChangesNameWhatIsNotInTheBase)
{
    const PresetFile base = document({ message("a", "1"), message("b", "2") }, { vaultItem("V1", "Slides") });
    PresetFile mine
        = document({ message("a", "changed") }, { vaultItem("V1", "Slides"), vaultItem("V2", "") }, "Hosts");
    EXPECT_EQ(presetMerge::changes(base, mine),
        (QStringList { QString::fromUtf8("message “A”"), QString::fromUtf8("message “B”"),
            "setting recipient", "vault item V2" }));
    EXPECT_TRUE(presetMerge::changes(base, base).isEmpty());
}

// Another program's version merged on the version it shows it was made on. Each case: the vault
// this copy wrote, version after version (the first one read at start); the other program's
// version; this copy's now. An item this copy saved that theirs lacks goes only where theirs holds
// something first written in a version that already held it; else it stays and is named.
TEST(PresetMergeOutside, WhatTheOtherVersionLacksGoesOnlyWhereItSawIt)
{
    const auto vault = [](const QStringList& idsAndTitles) {
        QList<Asset> out;
        for (const QString& id : idsAndTitles)
            out << vaultItem(id.section('=', 0, 0), id.section('=', 1));
        return out;
    };
    struct Case {
        const char* name;
        QList<QStringList> written; // the versions, oldest first
        QStringList theirs;
        QStringList mine; // empty: the newest written
        QStringList merged;
        QStringList keptUnseen;
        QStringList removed;
    };
    const QString itemA = QString::fromUtf8("vault item “A”");
    const QString itemB = QString::fromUtf8("vault item “B”");
    const QString itemC = QString::fromUtf8("vault item “C”");
    const QList<Case> cases = {
        { "an editor left open on the first version: what was saved since stays",
            { { "a=A" }, { "a=A", "b=B" }, { "a=A", "b=B", "c=C" } }, { "a=A", "n=New" }, {},
            { "a", "b", "c", "n" }, { itemB, itemC }, {} },
        { "removed on the newest version, which it shows: it goes", { { "a=A" }, { "a=A", "b=B" } },
            { "b=B" }, {}, { "b" }, {}, { itemA } },
        { "the newest item removed: nothing shows it was seen, so it stays", { { "a=A" }, { "a=A", "b=B" } },
            { "a=A" }, {}, { "a", "b" }, { itemB }, {} },
        { "a sync tool's copy made on an older version: its item and this copy's later one both stay",
            { { "a=A" }, { "a=A", "b=B" }, { "a=A", "b=B", "c=C" } }, { "a=A", "b=B", "w=W" }, {},
            { "a", "b", "c", "w" }, { itemC }, {} },
        { "an item it saw removed on an older version goes; a later one stays",
            { { "a=A", "b=B" }, { "a=A", "b=B", "c=C" } }, { "b=B" }, {}, { "b", "c" }, { itemC },
            { itemA } },
        { "retitled since: the old title shows nothing newer than its first version",
            { { "a=A", "b=B" }, { "a=A", "b=B2" }, { "a=A", "b=B2", "c=C" } }, { "a=A", "b=B" }, {},
            { "a", "b", "c" }, { itemC }, {} },
        { "a version holding nothing this copy knows shows nothing: everything stays", { { "a=A" } },
            { "z=Z" }, {}, { "a", "z" }, { itemA }, {} },
        { "an item not saved yet stays and is nobody's to name", { { "a=A" } }, { "a=A", "n=New" },
            { "a=A", "u=U" }, { "a", "u", "n" }, {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresetHistory history;
        for (const QStringList& version : c.written)
            history.record(document({}, vault(version)));
        const PresetFile last = document({}, vault(c.written.last()));
        const PresetFile theirs = document({}, vault(c.theirs));
        const PresetFile mine = c.mine.isEmpty() ? last : document({}, vault(c.mine));
        const PresetMerge m = presetMerge::mergeOutside(history, last, theirs, mine, {});
        EXPECT_EQ(ids(m.merged.settings.producerAssets), c.merged);
        EXPECT_EQ(m.keptUnseen, c.keptUnseen);
        EXPECT_EQ(m.removed, c.removed);
    }
}

// Messages follow the same rule; starter messages, unchanged, never go into another program's
// version (a linked presets.json that turns up after a start that could not read it), while one
// the host changed is theirs to keep.
TEST(PresetMergeOutside, UnchangedStartersNeverGoIntoTheOtherVersion)
{
    const QList<Preset> starters = { message("welcome", "Welcome!"), message("break", "Break.") };
    PresetFile mine = document(starters);
    mine.presets[1].text = "Back in ten.";
    mine.presets << message("mine", "typed while the file was away");
    const PresetFile hosts
        = document({ message("h", "the host's own") }, { vaultItem("V1", "Slides") }, "Hosts");
    // Nothing was read or written: the file could not be reached.
    const PresetMerge m = presetMerge::mergeOutside(PresetHistory {}, PresetFile {}, hosts, mine, starters);
    EXPECT_EQ(texts(m.merged.presets),
        (QStringList { "break=Back in ten.", "mine=typed while the file was away", "h=the host's own" }));
    EXPECT_EQ(ids(m.merged.settings.producerAssets), (QStringList { "V1" }));
    EXPECT_EQ(m.merged.settings.recipient, "Hosts");

    // A message saved and then removed on the version that shows it goes, like a vault item.
    PresetHistory history;
    const PresetFile saved = document({ message("a", "1"), message("b", "2") });
    history.record(saved);
    const PresetMerge removed
        = presetMerge::mergeOutside(history, saved, document({ message("b", "2") }), saved, starters);
    EXPECT_EQ(texts(removed.merged.presets), (QStringList { "b=2" }));
    EXPECT_EQ(removed.removed, (QStringList { QString::fromUtf8("message “A”") }));
}
