/*
 * Tests how the JSON of a selector pack is decoded, and above all when a copy is refused. The
 * cases start from a fixture that holds just the required keys and change one thing in it, so a
 * refusal can be put down to that change. Optional parts that are absent or null take built-in
 * values, while a required key that is missing, null or of the wrong type makes the whole copy
 * unreadable. The last test holds the shipped copy to a stricter rule than the decoder does.
 */
#include "meeting/selector_pack.h"

#include "temp_home.h"

#include <functional>
#include <gtest/gtest.h>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace larkspan;

namespace {

// EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
// returns one. If the file does not open, the failure is recorded and the caller goes on with an
// empty text.
QByteArray fixtureText(const QString& name)
{
    QFile file(larkspan::testing::fixturePath(QStringLiteral("selectors/") + name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return file.readAll();
}

// A copy with every required key and nothing optional.
QJsonObject requiredOnly()
{
    return QJsonDocument::fromJson(fixtureText(QStringLiteral("required_only.json"))).object();
}

QByteArray toBytes(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

// toObject() returns a copy, so changing the inner object does nothing to the document until it is
// inserted back under its section. A section that does not exist yet is created on the way.
void setIn(QJsonObject& top, const QString& section, const QString& key, const QJsonValue& value)
{
    QJsonObject inner = top.value(section).toObject();
    inner.insert(key, value);
    top.insert(section, inner);
}

// Works on a copy and puts it back, as setIn() does. The section itself stays, even if its last
// key has been removed.
void removeIn(QJsonObject& top, const QString& section, const QString& key)
{
    QJsonObject inner = top.value(section).toObject();
    inner.remove(key);
    top.insert(section, inner);
}

// A meet section with every key present and values that differ from the built-in ones, so a
// decoder that fell back on its own values would be noticed. The empty sendButtonLabels shows that
// a required list may be empty as long as it is there.
QJsonObject fullMeet()
{
    return QJsonObject { { "browserBundleIds", QJsonArray { "org.chromium.Chromium" } },
        { "windowTitleContains", QJsonArray { "meet" } }, { "chatToggleLabels", QJsonArray { "Chat" } },
        { "composerLabels", QJsonArray { "Message" } }, { "sendButtonLabels", QJsonArray {} },
        { "inCallMarkers", QJsonArray { "Leave" } }, { "maxDepth", 30 } };
}

// A document made from the required-only copy by one change to its JSON, or by a replacement
// in its text where JSON values cannot say it (numbers beyond 64 bits).
struct DecodeCase {
    // Printed as the trace of a failing row, so it should tell the rows apart.
    const char* name;
    // A function and not finished bytes, so the fixture is read while the row's own trace is
    // active and a failure in there is reported under the right name.
    std::function<QByteArray()> document;
    bool readable;
    // Further checks on the decoded pack, run only when there is one. Rows without it test
    // readability alone.
    std::function<void(const SelectorPack&)> check = nullptr;
};

// The document is built anew from the fixture at each call, so an edit in one row cannot reach
// another.
std::function<QByteArray()> edited(std::function<void(QJsonObject&)> edit)
{
    return [edit] {
        QJsonObject top = requiredOnly();
        edit(top);
        return toBytes(top);
    };
}

std::function<QByteArray()> replaced(const char* from, const char* to)
{
    // Only the pointers are captured, so the arguments have to stay valid until the row runs;
    // string literals do.
    return [from, to] {
        QByteArray text = fixtureText(QStringLiteral("required_only.json"));
        // replace() leaves a text without a match unchanged. Without this check, a change in the
        // fixture's spacing would turn the row into a test of the untouched fixture, and rows that
        // expect a readable copy could pass for no reason.
        EXPECT_TRUE(text.contains(from)) << from;
        return text.replace(from, to);
    };
}

// The bytes end at the first zero byte, since the length is taken from a C string.
std::function<QByteArray()> raw(const char* bytes)
{
    return [bytes] { return QByteArray(bytes); };
}

} // namespace

TEST(SelectorPackDecode, RequiredOnlyCopyFillsTheBuiltInValues)
{
    const auto pack = selectorPack::decode(fixtureText(QStringLiteral("required_only.json")));
    ASSERT_TRUE(pack);
    // From here to moreMenu the values come from the fixture itself; the chat variants, meet and
    // radar below are not in it and come from the built-in values.
    EXPECT_EQ(pack->packVersion, 3);
    EXPECT_EQ(pack->packDate, "2025-01-02");
    // Notes have no built-in value, so an absent text stays absent and does not become an empty
    // string.
    EXPECT_FALSE(pack->notes);
    EXPECT_EQ(pack->zoom.bundleId, "us.zoom.xos");
    EXPECT_EQ(pack->depths.scanFast, 4);
    EXPECT_EQ(pack->depths.composerMax, 9);
    EXPECT_EQ(pack->depths.recipientMax, 8);
    EXPECT_EQ(pack->depths.menuMax, 6);
    EXPECT_EQ(pack->hostTools.whoCanSharePrefixes, QStringList { "Who can share?" });
    EXPECT_EQ(pack->moreMenu.submenuWindowTitles, QStringList { "menu" });

    // Compared as whole lists, so a changed order fails as well as a changed entry.
    EXPECT_EQ(pack->chat.recipientEveryoneVariants,
        (QStringList { "Everyone", "Todos", "Tout le monde", "Alle", "Tutti", "Todos os participantes",
            "Iedereen", "全員", "모두에게", "所有人" }));
    // Twelve entries; the table below counts on that number when it checks that the built-in list
    // was used.
    EXPECT_EQ(pack->chat.recipientLabelVariants,
        (QStringList { "To:", "To",
            "Send to:", "Para:", "Pour :", "À :", "An:", "A:", "Aan:", "宛先:", "받는 사람:", "发送给:" }));

    EXPECT_EQ(pack->meet.browserBundleIds, QStringList { "com.google.Chrome" });
    EXPECT_EQ(pack->meet.windowTitleContains, (QStringList { "Meet - ", "meet.google.com" }));
    EXPECT_EQ(pack->meet.chatToggleLabels, QStringList { "Chat with everyone" });
    EXPECT_EQ(pack->meet.composerLabels, QStringList { "Send a message" });
    EXPECT_EQ(pack->meet.sendButtonLabels, QStringList { "Send a message" });
    EXPECT_EQ(pack->meet.inCallMarkers, (QStringList { "Leave call", "Chat with everyone" }));
    EXPECT_EQ(pack->meet.maxDepth, 26);
    EXPECT_EQ(pack->radar.maxDepth, 16);
    EXPECT_EQ(pack->radar.maxTexts, 400);
    EXPECT_EQ(pack->radar.headerContains, QStringList { " to " });

    // The records made without arguments hold the same built-in values.
    EXPECT_EQ(pack->meet, SelectorPack::Meet {});
    EXPECT_EQ(pack->radar, SelectorPack::Radar {});
}

TEST(SelectorPackDecode, TableOfDocuments)
{
    // In the version rows, 9223372036854775807 is the largest signed 64-bit integer. A double
    // cannot hold it and would round it to 2^63, so expecting the exact value also shows that the
    // number does not pass through a double. One more no longer fits and is refused, not clamped.
    // The negative side reaches one further, to -9223372036854775808. A fraction is refused too,
    // not cut down to 3.
    const std::vector<DecodeCase> cases = {
        // Not a pack at all.
        { "empty bytes", raw(""), false },
        { "not JSON", raw("packVersion: 3"), false },
        { "top level is a list", raw("[]"), false },
        { "top level is a string", raw("\"pack\""), false },
        { "trailing garbage", [] { return fixtureText(QStringLiteral("required_only.json")) + "}"; }, false },

        // packVersion: an integer that fits 64 bits, nothing else.
        { "version as a string of digits", edited([](QJsonObject& t) { t["packVersion"] = "12"; }), false },
        { "version null", edited([](QJsonObject& t) { t["packVersion"] = QJsonValue::Null; }), false },
        { "version missing", edited([](QJsonObject& t) { t.remove("packVersion"); }), false },
        { "version with a fraction", replaced("\"packVersion\": 3", "\"packVersion\": 3.5"), false },
        { "version 2^63 - 1", replaced("\"packVersion\": 3", "\"packVersion\": 9223372036854775807"), true,
            [](const SelectorPack& p) { EXPECT_EQ(p.packVersion, std::numeric_limits<qint64>::max()); } },
        { "version 2^63", replaced("\"packVersion\": 3", "\"packVersion\": 9223372036854775808"), false },
        { "version -2^63", replaced("\"packVersion\": 3", "\"packVersion\": -9223372036854775808"), true,
            [](const SelectorPack& p) { EXPECT_EQ(p.packVersion, std::numeric_limits<qint64>::min()); } },
        { "version -2^63 - 1", replaced("\"packVersion\": 3", "\"packVersion\": -9223372036854775809"),
            false },
        { "version 1e30", replaced("\"packVersion\": 3", "\"packVersion\": 1e30"), false },
        { "depth beyond 64 bits", replaced("\"menuMax\": 6", "\"menuMax\": 18446744073709551616"), false },
        { "zero and negative depths",
            replaced("\"scanFast\": 4, \"composerMax\": 9", "\"scanFast\": 0, \"composerMax\": -2"), true,
            [](const SelectorPack& p) {
                // The decoder only asks for an integer; zero and negative depths come through
                // unchanged, so code that uses them cannot count on a positive number.
                EXPECT_EQ(p.depths.scanFast, 0);
                EXPECT_EQ(p.depths.composerMax, -2);
            } },
        { "packDate as a number", edited([](QJsonObject& t) { t["packDate"] = 20250102; }), false },
        { "empty packDate", edited([](QJsonObject& t) { t["packDate"] = ""; }), true },

        // notes: optional text.
        { "notes null", edited([](QJsonObject& t) { t["notes"] = QJsonValue::Null; }), true,
            [](const SelectorPack& p) { EXPECT_FALSE(p.notes); } },
        { "notes text", edited([](QJsonObject& t) { t["notes"] = "anything"; }), true,
            [](const SelectorPack& p) { EXPECT_EQ(p.notes, QString("anything")); } },
        { "notes a number", edited([](QJsonObject& t) { t["notes"] = 4; }), false },

        // meet and radar: absent or null bring the built-ins; a present object needs every key.
        { "meet null", edited([](QJsonObject& t) { t["meet"] = QJsonValue::Null; }), true,
            [](const SelectorPack& p) { EXPECT_EQ(p.meet, SelectorPack::Meet {}); } },
        { "meet {}", edited([](QJsonObject& t) { t["meet"] = QJsonObject {}; }), false },
        { "meet []", edited([](QJsonObject& t) { t["meet"] = QJsonArray {}; }), false },
        { "meet complete", edited([](QJsonObject& t) { t["meet"] = fullMeet(); }), true,
            [](const SelectorPack& p) {
                EXPECT_EQ(p.meet.browserBundleIds, QStringList { "org.chromium.Chromium" });
                // An empty list that was given is kept and not taken as a sign to use the built-in
                // labels.
                EXPECT_TRUE(p.meet.sendButtonLabels.isEmpty());
                EXPECT_EQ(p.meet.maxDepth, 30);
            } },
        { "meet without maxDepth", edited([](QJsonObject& t) {
             // One key short of complete. Built-in values replace the section as a whole and never
             // fill a gap inside it, so this is refused.
             QJsonObject meet = fullMeet();
             meet.remove("maxDepth");
             t["meet"] = meet;
         }),
            false },
        // linuxExecutables: absent or null bring the built-in table; every value must be text.
        { "linuxExecutables absent", edited([](QJsonObject& t) { t.remove("linuxExecutables"); }), true,
            [](const SelectorPack& p) {
                // Comparing with the built-in table alone would also pass if that table were
                // empty, so one known entry is looked up as well.
                EXPECT_EQ(p.linuxExecutables, SelectorPack::builtInLinuxExecutables());
                EXPECT_EQ(p.linuxExecutables.value("/usr/lib/chromium/chromium"), "org.chromium.Chromium");
            } },
        { "linuxExecutables of its own", edited([](QJsonObject& t) {
             // One entry that differs from the built-in table, to tell replacing from merging.
             t["linuxExecutables"] = QJsonObject { { "/opt/other/browser", "org.chromium.Chromium" } };
         }),
            true,
            [](const SelectorPack& p) {
                // The whole map is compared: a table in the document takes the place of the
                // built-in one, and none of the built-in paths are left beside it.
                EXPECT_EQ(p.linuxExecutables,
                    (QMap<QString, QString> { { "/opt/other/browser", "org.chromium.Chromium" } }));
            } },
        { "linuxExecutables with a number", edited([](QJsonObject& t) {
             // The path is fine but its value is not text. One bad value refuses the whole copy;
             // the entry is not just skipped.
             t["linuxExecutables"] = QJsonObject { { "/opt/zoom/zoom", 3 } };
         }),
            false },
        { "linuxExecutables a list", edited([](QJsonObject& t) { t["linuxExecutables"] = QJsonArray {}; }),
            false },
        { "radar null", edited([](QJsonObject& t) { t["radar"] = QJsonValue::Null; }), true,
            [](const SelectorPack& p) { EXPECT_EQ(p.radar, SelectorPack::Radar {}); } },
        { "radar without headerContains", edited([](QJsonObject& t) {
             // Two of the three keys. As with meet, a radar section that is present has to be
             // complete.
             t["radar"] = QJsonObject { { "maxDepth", 20 }, { "maxTexts", 100 } };
         }),
            false },
        { "radar complete", edited([](QJsonObject& t) {
             t["radar"] = QJsonObject { { "maxDepth", 20 }, { "maxTexts", 100 },
                 { "headerContains", QJsonArray { " to ", " an " } } };
         }),
            true,
            [](const SelectorPack& p) {
                EXPECT_EQ(p.radar.maxDepth, 20);
                EXPECT_EQ(p.radar.maxTexts, 100);
                // The order of the markers is kept, which matters because the header parser tries
                // them in turn.
                EXPECT_EQ(p.radar.headerContains, (QStringList { " to ", " an " }));
            } },

        // The two optional chat lists: absent or null bring the built-ins, [] stays empty.
        { "everyone variants []",
            edited([](QJsonObject& t) { setIn(t, "chat", "recipientEveryoneVariants", QJsonArray {}); }),
            true,
            [](const SelectorPack& p) {
                // An empty list given on purpose stays empty, while the other list, absent from
                // the same section, still gets its built-in twelve. The two are filled
                // independently.
                EXPECT_TRUE(p.chat.recipientEveryoneVariants.isEmpty());
                EXPECT_EQ(p.chat.recipientLabelVariants.size(), 12);
            } },
        { "label variants null",
            edited([](QJsonObject& t) { setIn(t, "chat", "recipientLabelVariants", QJsonValue::Null); }),
            true, [](const SelectorPack& p) { EXPECT_EQ(p.chat.recipientLabelVariants.size(), 12); } },
        { "label variants given",
            edited([](QJsonObject& t) { setIn(t, "chat", "recipientLabelVariants", QJsonArray { "Til:" }); }),
            true,
            [](const SelectorPack& p) { EXPECT_EQ(p.chat.recipientLabelVariants, QStringList { "Til:" }); } },
        { "everyone variants a string",
            edited([](QJsonObject& t) { setIn(t, "chat", "recipientEveryoneVariants", "Everyone"); }),
            false },

        // Lists and texts of the wrong JSON type.
        { "a number among strings", edited([](QJsonObject& t) {
             // One wrong element refuses the list, and with it the copy; the valid "Send" beside
             // it does not save it.
             setIn(t, "chat", "sendButtonLabels", QJsonArray { "Send", 1 });
         }),
            false },
        { "a null among strings", edited([](QJsonObject& t) {
             setIn(t, "share", "tabSwitchLabels", QJsonArray { QJsonValue::Null });
         }),
            false },
        { "a list where a text belongs",
            edited([](QJsonObject& t) { setIn(t, "zoom", "bundleId", QJsonArray { "us.zoom.xos" }); }),
            false },
        { "a text where a list belongs",
            edited([](QJsonObject& t) { setIn(t, "chat", "composerRoles", "AXTextArea"); }), false },
        { "a required list null",
            edited([](QJsonObject& t) { setIn(t, "moreMenu", "pollsItemPrefixes", QJsonValue::Null); }),
            false },
        { "a depth as a string", edited([](QJsonObject& t) { setIn(t, "depths", "menuMax", "6"); }), false },
        { "a section that is a list", edited([](QJsonObject& t) { t["depths"] = QJsonArray {}; }), false },
        { "whoHostOnly []",
            edited([](QJsonObject& t) { setIn(t, "hostTools", "whoHostOnly", QJsonArray {}); }), true,
            [](const SelectorPack& p) { EXPECT_TRUE(p.hostTools.whoHostOnly.isEmpty()); } },

        // Keys the format does not name are ignored at every level.
        { "unknown keys everywhere", edited([](QJsonObject& t) {
             // Unknown names are placed at the top level, inside required sections and inside an
             // optional one, with values of several types. An older program can so read a pack
             // that has gained keys.
             t["future"] = QJsonObject { { "x", 1 } };
             setIn(t, "zoom", "extra", QJsonArray { 1, 2 });
             setIn(t, "depths", "someday", "text");
             // The three known keys are present, so the extra one is the only thing here that
             // could be objected to. A complete section is needed because a partial one is refused
             // anyway.
             t["radar"] = QJsonObject { { "maxDepth", 1 }, { "maxTexts", 2 },
                 { "headerContains", QJsonArray {} }, { "more", true } };
         }),
            true },
        { "key spelled in another case",
            edited([](QJsonObject& t) { t["PackVersion"] = t.take("packVersion"); }), false },
    };

    for (const DecodeCase& c : cases) {
        // Adds the row's name to any failure below, including those raised inside the check
        // functions, which do not know which row they belong to.
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that each row starts with an empty text and cannot inherit
        // the error of the row before.
        QString error;
        const auto pack = selectorPack::decode(c.document(), &error);
        EXPECT_EQ(pack.has_value(), c.readable) << error.toStdString();
        // Holds in both directions: a refusal has to give a reason, and a success has to leave the
        // text empty.
        EXPECT_EQ(error.isEmpty(), c.readable);
        // The pack is tested again because EXPECT goes on after a failure; a row that was wrongly
        // refused would otherwise dereference an empty optional.
        if (pack && c.check)
            c.check(*pack);
    }
}

TEST(SelectorPackDecode, EveryRequiredKeyMissingOrNullMakesTheCopyUnreadable)
{
    // The fixture serves as the list of required keys, so a key newly required by the decoder is
    // tested here once it is added to the fixture and to the count at the end.
    const QJsonObject base = requiredOnly();
    int checked = 0;
    for (auto section = base.begin(); section != base.end(); ++section) {
        // Undefined is used as a mark for taking the key away, and null is written into the
        // document as it stands. Two passes are made because a decoder could easily treat the two
        // differently, as it may for optional keys.
        for (const QJsonValue& replacement :
            { QJsonValue(QJsonValue::Undefined), QJsonValue(QJsonValue::Null) }) {
            // Top-level values that are not sections have no inner keys, so they are tried once in
            // each pass and the rest of the loop is skipped.
            if (!section.value().isObject()) {
                QJsonObject top = base;
                if (replacement.isUndefined())
                    top.remove(section.key());
                else
                    top.insert(section.key(), replacement);
                EXPECT_FALSE(selectorPack::decode(toBytes(top))) << section.key().toStdString();
                ++checked;
                continue;
            }
            const QJsonObject inner = section.value().toObject();
            for (auto key = inner.begin(); key != inner.end(); ++key) {
                // A fresh copy for every key, so just one thing is wrong at a time. Changing it
                // detaches it from base, which leaves base and the iterators over it as they were.
                QJsonObject top = base;
                if (replacement.isUndefined())
                    removeIn(top, section.key(), key.key());
                else
                    setIn(top, section.key(), key.key(), replacement);
                QString error;
                EXPECT_FALSE(selectorPack::decode(toBytes(top), &error))
                    << section.key().toStdString() << "." << key.key().toStdString();
                // The sentence names the key, so a refused download says what it got wrong.
                EXPECT_TRUE(error.contains(section.key() + "." + key.key())) << error.toStdString();
                ++checked;
            }
            // After its keys, the section itself is taken away or set to null. It counts as one
            // more case, which is the 6 in the sum below.
            QJsonObject top = base;
            // remove() returns nothing and insert() an iterator; the casts give both branches the
            // same type, which the conditional operator needs.
            replacement.isUndefined() ? void(top.remove(section.key()))
                                      : void(top.insert(section.key(), replacement));
            EXPECT_FALSE(selectorPack::decode(toBytes(top))) << section.key().toStdString();
            ++checked;
        }
    }
    // 2 top-level texts/integers, 6 sections with 5+4+4+10+7+7 keys, each missing and null.
    EXPECT_EQ(checked, 2 * (2 + 6 + 37));
}

TEST(SelectorPackDecode, ShippedCopySpellsOutEveryKey)
{
    // The engines and the simulated desktop are both written from the shipped copy, so it
    // carries every key itself instead of leaning on built-in values.
    QFile file(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/selectors.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QString error;
    // Decoding comes first, since the checks below on the raw JSON would say little about a copy
    // the program cannot read.
    const auto pack = selectorPack::decode(bytes, &error);
    ASSERT_TRUE(pack) << error.toStdString();

    // The raw JSON is looked at as well as the decoded pack, because after decoding a built-in
    // value can no longer be told from one that was written in the file.
    const QJsonObject top = QJsonDocument::fromJson(bytes).object();
    const QJsonObject required = requiredOnly();
    // Takes the sections and keys to look for from the fixture. The parts that are optional, and
    // so not in it, are checked one by one after the loop.
    for (auto section = required.begin(); section != required.end(); ++section) {
        if (!section.value().isObject())
            continue;
        for (const QString& key : section.value().toObject().keys()) {
            const QJsonValue value = top.value(section.key()).toObject().value(key);
            // A missing key gives an undefined value here, as does a missing section, since
            // toObject() then returns an empty object.
            EXPECT_FALSE(value.isUndefined()) << section.key().toStdString() << "." << key.toStdString();
            if (value.isArray()) {
                // Stricter than the decoder, which accepts empty lists: in the shipped copy an
                // empty required list would leave nothing to match with.
                EXPECT_FALSE(value.toArray().isEmpty())
                    << section.key().toStdString() << "." << key.toStdString();
            }
        }
    }
    // These two may be left out without an error, so only the raw JSON shows whether they were
    // written down.
    for (const char* key : { "recipientEveryoneVariants", "recipientLabelVariants" })
        EXPECT_TRUE(top.value("chat").toObject().value(key).isArray()) << key;
    EXPECT_TRUE(top.value("meet").isObject());
    EXPECT_TRUE(top.value("radar").isObject());
    EXPECT_EQ(pack->linuxExecutables.value(QStringLiteral("/usr/lib/chromium/chromium")),
        QStringLiteral("org.chromium.Chromium"));
    // The path has to lead to the same id as the zoom section, or an executable would be
    // identified as an application the pack does not describe.
    EXPECT_EQ(pack->linuxExecutables.value(QStringLiteral("/opt/zoom/zoom")), pack->zoom.bundleId);
    // Iterating over a QMap gives its values, so id is the bundle id and not the path. An id has
    // to be one that the zoom or meet section names, with Firefox as the only exception.
    for (const QString& id : pack->linuxExecutables)
        EXPECT_TRUE(id == pack->zoom.bundleId || pack->meet.browserBundleIds.contains(id)
            || id == QLatin1String("org.mozilla.firefox"))
            << id.toStdString();
    // The search for the chat box has to go deeper than the fast scan, hence strictly greater. The
    // recipient may sit at the same depth as the box but not below it.
    EXPECT_GT(pack->depths.composerMax, pack->depths.scanFast);
    EXPECT_GE(pack->depths.composerMax, pack->depths.recipientMax);

    // Lists compared against lower-cased titles can only match lower-case entries.
    for (const QStringList* lowerOnly : { &pack->zoom.meetingWindowHints, &pack->zoom.chatWindowTitleContains,
             &pack->chat.chatMenuMustContain, &pack->chat.chatMenuOpenWords,
             &pack->share.stopShareMenuItemContains, &pack->share.stopShareButtonContains,
             &pack->moreMenu.submenuWindowTitles })
        for (const QString& entry : *lowerOnly)
            EXPECT_EQ(entry, entry.toLower()) << entry.toStdString();
}
