/*
 * Tests the JSON form of the settings and presets, both reading and writing. Decoding fills absent
 * or null settings with defaults and skips unknown keys, but one value of the wrong type makes it
 * give back nothing. Quick items are read in an older and a current form and written only in the
 * current one. The helpers wrap a JSON fragment in the smallest complete document, so a case can
 * show just the part it is about.
 */
#include "engine/settings_codec.h"

#include <gtest/gtest.h>
#include <limits>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace larkspan;

namespace {

// Takes the settings object as JSON text and puts an empty preset list beside it, because a
// document without "presets" is refused whatever its settings hold.
std::optional<PresetFile> decodeSettingsJson(const char* settingsObject)
{
    return settingsCodec::decode(QByteArray(R"({"presets": [], "settings": )") + settingsObject + "}");
}

// Reads one quick item through the full decoder by nesting it as the single entry of "quickItems".
// An empty result means either that the document was refused or that the list did not come back
// with exactly one item, so callers check it before use.
std::optional<QuickItem> readItem(const char* itemObject)
{
    // The temporary byte array lives until the end of this statement, so the pointer stays valid
    // for the whole call.
    const auto file = decodeSettingsJson((QByteArray(R"({"quickItems": [)") + itemObject + "]}").constData());
    if (!file || file->settings.quickItems.size() != 1)
        return std::nullopt;
    return file->settings.quickItems.first();
}

} // namespace

TEST(SettingsCodec, EmptySettingsGiveExactlyTheDefaults)
{
    const auto file = settingsCodec::decode(R"({"settings": {}, "presets": []})");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->settings, AppSettings());
    EXPECT_TRUE(file->presets.isEmpty());

    // The comparison above would hold for any defaults, as both sides come from the same type. The
    // values are therefore spelled out here, and changing a default means changing this list.
    const AppSettings d;
    EXPECT_EQ(d.recipient, "Everyone");
    EXPECT_EQ(d.duplicatePolicy, "confirm");
    EXPECT_EQ(d.debounceSeconds, 2);
    EXPECT_EQ(d.duplicateWindowSeconds, 30);
    EXPECT_EQ(d.confirmWindowSeconds, 15);
    EXPECT_EQ(d.panelHotkeyKey, "s");
    // List equality depends on order, so option has to come before command. The outer parentheses
    // keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(d.panelHotkeyMods, (QList { ShortcutModifier::option, ShortcutModifier::command }));
    EXPECT_EQ(d.barHotkeyKey, "k");
    EXPECT_EQ(d.barHotkeyMods, (QList { ShortcutModifier::option, ShortcutModifier::command }));
    EXPECT_TRUE(d.appcastURL.startsWith("https://"));
    EXPECT_TRUE(d.appcastURL.endsWith("appcast.json"));
    EXPECT_EQ(d.waitingRoomMessage, QString::fromUtf8("Thanks for waiting — we'll let you in shortly."));
}

TEST(SettingsCodec, ReadsEachKindOfValueAndDefaultsAbsentOrNull)
{
    // Mixes values that are set, null and absent with keys the decoder does not know, both at the
    // top of the settings and inside an asset. The unknown ones must not make the document
    // unreadable.
    const auto file = decodeSettingsJson(R"({
        "recipient": "Hosts", "debounceSeconds": null, "duplicateWindowSeconds": 45,
        "confirmWindowSeconds": 3.0, "notifications": false, "barHotkeyMods": ["shift"],
        "panelHotkeyMods": null, "agentKind": null, "autoAdmitPeople": true,
        "somethingNew": {"nested": [1, 2]},
        "producerAssets": [{"id": "A1", "title": "Slides", "body": "https://x.example", "extra": 1}],
        "producerSkills": [{"id": "recap", "enabled": true, "triggers": ["recap"]}]
    })");
    ASSERT_TRUE(file);
    const AppSettings& s = file->settings;
    EXPECT_EQ(s.recipient, "Hosts");
    EXPECT_EQ(s.debounceSeconds, 2);
    EXPECT_EQ(s.duplicateWindowSeconds, 45);
    // A number written as 3.0 has no fractional part and is taken as whole; 2.5 is refused in the
    // table of wrong values below.
    EXPECT_EQ(s.confirmWindowSeconds, 3);
    EXPECT_FALSE(s.notifications);
    EXPECT_EQ(s.barHotkeyMods, QList { ShortcutModifier::shift });
    // Null for the whole list means the default modifiers, not an empty list. A null inside a list
    // is refused instead.
    EXPECT_EQ(s.panelHotkeyMods, AppSettings().panelHotkeyMods);
    EXPECT_EQ(s.agentKind, "claude");
    EXPECT_TRUE(s.autoAdmitPeople);
    ASSERT_EQ(s.producerAssets.size(), 1);
    EXPECT_EQ(s.producerAssets[0].id, "A1");
    EXPECT_EQ(s.producerAssets[0].body, "https://x.example");
    ASSERT_EQ(s.producerSkills.size(), 1);
    // The input gives this skill no title, yet it is read, with the same text as its id for a
    // title. A missing id, by contrast, makes the document unreadable.
    EXPECT_EQ(s.producerSkills[0].title, "recap");
    EXPECT_TRUE(s.producerSkills[0].enabled);
}

TEST(SettingsCodec, AnyWrongValueMakesTheWholeDocumentUnreadable)
{
    struct Case {
        const char* what;
        const char* json;
    };
    // Each entry breaks one rule, and none may be repaired or read in part. The limits matter most
    // for whole numbers: 9223372036854775808 is 2^63, one more than a signed 64-bit value can
    // hold, and as a double it can't be told apart from the largest allowed value. Null is
    // accepted for a single setting but not for the "settings" object, a preset's id or an entry
    // in a modifier list.
    const Case cases[] = {
        { "not JSON", "presets.json" },
        { "truncated mid-write", R"({"settings": {"recipient": "Every)" },
        { "top level is an array", "[]" },
        { "no settings", R"({"presets": []})" },
        { "no presets", R"({"settings": {}})" },
        { "settings null", R"({"settings": null, "presets": []})" },
        { "presets not an array", R"({"settings": {}, "presets": {}})" },
        { "whole number as text", R"({"settings": {"debounceSeconds": "2"}, "presets": []})" },
        { "whole number with a fraction", R"({"settings": {"debounceSeconds": 2.5}, "presets": []})" },
        { "whole number too large", R"({"settings": {"debounceSeconds": 1e19}, "presets": []})" },
        { "whole number just past 64 bits",
            R"({"settings": {"debounceSeconds": 9223372036854775808}, "presets": []})" },
        { "Boolean as number", R"({"settings": {"notifications": 1}, "presets": []})" },
        { "text as Boolean", R"({"settings": {"recipient": true}, "presets": []})" },
        { "unknown modifier", R"({"settings": {"panelHotkeyMods": ["option", "cmd"]}, "presets": []})" },
        { "capitalised modifier", R"({"settings": {"barHotkeyMods": ["Command"]}, "presets": []})" },
        { "null modifier", R"({"settings": {"barHotkeyMods": [null]}, "presets": []})" },
        { "modifiers not an array", R"({"settings": {"barHotkeyMods": "command"}, "presets": []})" },
        { "preset without label", R"({"settings": {}, "presets": [{"id": "a", "text": "t"}]})" },
        { "preset with null id",
            R"({"settings": {}, "presets": [{"id": null, "label": "a", "text": "t"}]})" },
        { "preset not an object", R"({"settings": {}, "presets": ["a"]})" },
        { "quick item without visible",
            R"({"settings": {"quickItems": [{"id": "preset:a"}]}, "presets": []})" },
        { "quick item visible as text",
            R"({"settings": {"quickItems": [{"id": "preset:a", "visible": "yes"}]}, "presets": []})" },
        { "quick item panel key a number",
            R"({"settings": {"quickItems": [{"id": "a", "visible": true, "panelKey": 1}]}, "presets": []})" },
        { "quick item bad global modifier",
            R"({"settings": {"quickItems": [{"id": "a", "visible": true, "panelKey": "",
                "globalModifiers": ["hyper"]}]}, "presets": []})" },
        { "older quick item global as text",
            R"({"settings": {"quickItems": [{"id": "a", "visible": true, "global": "yes"}]}, "presets": []})" },
        { "asset with a numeric title",
            R"({"settings": {"producerAssets": [{"id": "x", "title": 3}]}, "presets": []})" },
        { "asset not an object", R"({"settings": {"producerAssets": ["x"]}, "presets": []})" },
        { "skill without id", R"({"settings": {"producerSkills": [{"title": "x"}]}, "presets": []})" },
        // A "\ud800" with no partner is no character at all: the file is not readable text.
        { "lone high surrogate in a text",
            R"({"settings": {}, "presets": [{"id": "a", "label": "a", "text": "x\ud800y"}]})" },
        { "lone low surrogate in a setting", R"({"settings": {"hostName": "\udc00"}, "presets": []})" },
        { "surrogates in the wrong order", R"({"settings": {"hostName": "\udc00\ud800"}, "presets": []})" },
        { "lone surrogate in a key", R"({"settings": {"x\ud800": 1}, "presets": []})" },
    };
    for (const Case& c : cases)
        EXPECT_FALSE(settingsCodec::decode(c.json)) << c.what;
}

TEST(SettingsCodec, WholeNumbersHold64BitsExactlyBothWays)
{
    // Values where a narrower type would show. The first two lie just outside the 32-bit range on
    // either side. The third, 9007199254740993, is the first positive whole number a double can't
    // hold and would come back as 9007199254740992. The last two are the ends of the 64-bit range.
    const qint64 cases[] = { 2147483648LL, -2147483649LL, (1LL << 53) + 1, std::numeric_limits<qint64>::max(),
        std::numeric_limits<qint64>::min() };
    for (const qint64 value : cases) {
        const QByteArray number = QByteArray::number(value);
        const QByteArray settings
            = "{\"debounceSeconds\": " + number + ", \"confirmWindowSeconds\": " + number + "}";
        const auto file = decodeSettingsJson(settings.constData());
        ASSERT_TRUE(file) << value;
        EXPECT_EQ(file->settings.debounceSeconds, value);
        EXPECT_EQ(file->settings.confirmWindowSeconds, value);
        // Encodes and decodes once more, so a loss of digits while writing is caught as well as
        // one while reading.
        const auto again = settingsCodec::decode(settingsCodec::encode(*file));
        ASSERT_TRUE(again) << value;
        EXPECT_EQ(again->settings.debounceSeconds, value);
        // Looks at the written text itself, because a number in exponent form might still read
        // back as the same value. The search also fixes the single space after the colon.
        EXPECT_TRUE(settingsCodec::encode(*file).contains("\"debounceSeconds\": " + number)) << value;
    }
}

TEST(SettingsCodec, QuickItemsInBothForms)
{
    struct Case {
        const char* what;
        const char* json;
        QString panelKey;
        QString globalKey;
        QList<ShortcutModifier> globalModifiers;
    };
    const QList<ShortcutModifier> cmd { ShortcutModifier::command };
    // What decides the form is "panelKey": any text there, even an empty one, selects the current
    // form, while absent or null selects the older one. In the older form "shortcut" becomes the
    // panel key, and it becomes the global key too only if "global" is true and there are
    // modifiers. So "1" with global and command gives "1", "1", command, but with an empty
    // modifier list it gives "1" and no global shortcut. Keys of the form not in use are not even
    // checked for type.
    const Case cases[] = {
        { "current form", R"({"id": "preset:a", "visible": true, "panelKey": "3", "globalKey": "g",
            "globalModifiers": ["shift", "command"]})",
            "3", "g", { ShortcutModifier::shift, ShortcutModifier::command } },
        { "current form, global keys absent", R"({"id": "a", "visible": true, "panelKey": "3"})", "3", "",
            {} },
        { "current form, global keys null",
            R"({"id": "a", "visible": true, "panelKey": "3", "globalKey": null, "globalModifiers": null})",
            "3", "", {} },
        { "older form, global", R"({"id": "a", "visible": true, "shortcut": "1", "global": true,
            "modifiers": ["command"]})",
            "1", "1", cmd },
        { "older form, not global",
            R"({"id": "a", "visible": true, "shortcut": "1", "modifiers": ["command"]})", "1", "", {} },
        { "older form, global without modifiers",
            R"({"id": "a", "visible": true, "shortcut": "1", "global": true, "modifiers": []})", "1", "",
            {} },
        { "null panel key reads the older form", R"({"id": "a", "visible": true, "panelKey": null,
            "shortcut": "1", "global": true, "modifiers": ["command"]})",
            "1", "1", cmd },
        { "empty panel key hides the older keys", R"({"id": "a", "visible": true, "panelKey": "",
            "shortcut": "2", "global": true, "modifiers": ["command"]})",
            "", "", {} },
        { "older form ignores newer keys of any type",
            R"({"id": "a", "visible": true, "shortcut": "1", "globalKey": 5, "globalModifiers": "x"})", "1",
            "", {} },
        { "current form ignores older keys of any type",
            R"({"id": "a", "visible": true, "panelKey": "4", "shortcut": 5, "global": "x"})", "4", "", {} },
    };
    for (const Case& c : cases) {
        const auto item = readItem(c.json);
        // Stops the whole test, not just this case, since the lines below dereference the item.
        ASSERT_TRUE(item) << c.what;
        EXPECT_EQ(item->panelKey, c.panelKey) << c.what;
        EXPECT_EQ(item->globalKey, c.globalKey) << c.what;
        EXPECT_EQ(item->globalModifiers, c.globalModifiers) << c.what;
    }
}

TEST(SettingsCodec, WritesTheWholeDocumentSortedAndReadsItBack)
{
    PresetFile file;
    // Covers text outside ASCII and a preset whose text is empty, which must both survive the
    // round trip.
    file.presets = { { "welcome", "Welcome", "Hi — “all”" }, { "b", "B", "" } };
    file.settings.recipient = "Hosts";
    file.settings.barHotkeyMods = { ShortcutModifier::shift, ShortcutModifier::command };
    // Starts from the older form on purpose, so that the key names checked further down show it
    // being written in the current one.
    file.settings.quickItems = { *readItem(R"({"id": "preset:welcome", "visible": true, "shortcut": "1",
        "global": true, "modifiers": ["command"]})") };
    file.settings.producerAssets = { Asset { "A", "t", "b", "", "n" } };
    SkillConfig skill;
    skill.id = "recap";
    skill.title = "Recap";
    skill.paramValues = { { "z", "1" }, { "a", "2" } };
    file.settings.producerSkills = { skill };

    const QByteArray bytes = settingsCodec::encode(file);
    // An empty optional is unequal to any value, so a refused document fails here too.
    EXPECT_EQ(settingsCodec::decode(bytes), file);

    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    // QJsonObject sorts its keys by itself, so this shows which keys exist but says nothing about
    // their order in the file.
    EXPECT_EQ(root.keys(), (QStringList { "presets", "settings" }));
    const QJsonObject settings = root.value("settings").toObject();
    // A setting added to or removed from the written document changes this count and the one at
    // the end of the test.
    EXPECT_EQ(settings.size(), 32);
    const QJsonObject item = settings.value("quickItems").toArray().first().toObject();
    EXPECT_EQ(item.keys(), (QStringList { "globalKey", "globalModifiers", "id", "panelKey", "visible" }));
    // The older "modifiers" list has moved to the new name with its content intact.
    EXPECT_EQ(item.value("globalModifiers").toArray(), QJsonArray { "command" });
    // Modifiers are written in the order they were set, not sorted: shift stays ahead of command.
    EXPECT_EQ(settings.value("barHotkeyMods").toArray(), (QJsonArray { "shift", "command" }));

    // Pretty-printed with keys in order, one per line: the text itself is sorted, not only the
    // parsed object.
    QStringList settingsKeysInText;
    for (const QByteArray& line : bytes.split('\n')) {
        // Eight spaces are two levels of indentation. Deeper lines have a space where the quote is
        // expected, and the entries of "presets" at this depth are braces, so only keys directly
        // inside "settings" match. Splitting such a line at the quotes leaves an empty piece first
        // and the key second, hence at(1).
        if (line.startsWith("        \"") && line.contains("\": "))
            settingsKeysInText << QString::fromUtf8(line.trimmed().split('"').at(1));
    }
    // Sorting a copy and comparing shows whether the lines were already in order.
    QStringList sorted = settingsKeysInText;
    sorted.sort();
    EXPECT_EQ(settingsKeysInText, sorted);
    EXPECT_EQ(settingsKeysInText.size(), 32); // the lines one level inside "settings"
}
