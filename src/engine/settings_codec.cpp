/*
 * Turns the bytes of presets.json into a PresetFile and back by way of Qt's JSON objects. On
 * reading, decode parses the text, searches the whole tree for lone surrogates, then hands the
 * settings object to decodeSettings and each preset to decodePreset; encode walks the same
 * structure the other way. The small readers share one contract: true means go on, false means the
 * document fails, and an absent or null key succeeds with the default left in place. The decoders
 * fill a local value and return it only at the end, so a failure leaves no partial result. A key
 * added in one direction has to be added in the other, or its value is lost on the next save.
 */
#include "engine/settings_codec.h"

#include <algorithm>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

namespace larkspan::settingsCodec {

namespace {

// The JSON reader takes "\ud800" escapes one by one, so a half of a pair comes through as text
// that is no text: written back, it would turn into something else.
bool isLoneSurrogateFree(const QString& text)
{
    // A proper pair is stepped over as one: the first test sees both halves and moves i past the
    // second. What reaches the second test as a surrogate is therefore alone, be it a high half at
    // the end of the text, a high half before an ordinary letter, or a low half with no high one
    // in front.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return false;
    }
    return true;
}

// Searches depth first and stops at the first hit. Numbers, booleans and null carry no text and
// fall through to false.
bool holdsLoneSurrogate(const QJsonValue& value)
{
    if (value.isString())
        return !isLoneSurrogateFree(value.toString());
    if (value.isArray()) {
        // The named copy gives begin and end the same container; two separate toArray calls would
        // yield iterators of two different temporaries.
        const QJsonArray array = value.toArray();
        return std::any_of(
            array.begin(), array.end(), [](const QJsonValue& v) { return holdsLoneSurrogate(v); });
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Keys are searched as well as values, since the parameter names of a skill are stored
            // as keys. The search knows nothing of the schema, so a lone half under a key that no
            // reader asks for still fails the document.
            if (!isLoneSurrogateFree(it.key()) || holdsLoneSurrogate(it.value()))
                return true;
        }
    }
    return false;
}

// QJsonObject::value answers Undefined for a key that is not there, so this one test covers both
// an absent key and an explicit null.
bool missing(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull();
}

// Each reader leaves `out` alone for an absent or null key and answers false for a value of
// another type, which fails the whole document.
bool readText(const QJsonObject& o, QLatin1StringView key, QString& out)
{
    const QJsonValue v = o.value(key);
    if (missing(v))
        return true;
    if (!v.isString())
        return false;
    // Empty text is a value of its own: "" replaces the default, where null would have kept it.
    out = v.toString();
    return true;
}

bool readBool(const QJsonObject& o, QLatin1StringView key, bool& out)
{
    const QJsonValue v = o.value(key);
    if (missing(v))
        return true;
    if (!v.isBool())
        return false;
    out = v.toBool();
    return true;
}

// A whole number (64 bits): 2 and 2.0 are read, 2.5 and "2" are not; neither is one too large
// to hold.
bool readInt(const QJsonObject& o, QLatin1StringView key, qint64& out)
{
    const QJsonValue v = o.value(key);
    if (missing(v))
        return true;
    if (!v.isDouble())
        return false;
    // toInteger answers its fallback for a fraction or a number outside 64 bits, so two
    // different fallbacks agree only on a whole number it holds exactly (even past the 53 bits
    // a double holds).
    const qint64 value = v.toInteger(0);
    // For 2.5 the two answers are 0 and 1, so the read fails. For a stored 0 both are 0, which one
    // call alone could not tell from its fallback.
    if (value != v.toInteger(1))
        return false;
    out = value;
    return true;
}

bool readModifiers(const QJsonObject& o, QLatin1StringView key, QList<ShortcutModifier>& out)
{
    const QJsonValue v = o.value(key);
    if (missing(v))
        return true;
    if (!v.isArray())
        return false;
    // Gathered aside so that an unknown name after a good one leaves `out` untouched. Order and
    // repeats stay as stored, and an empty array replaces the default list with an empty one,
    // while an absent key keeps it.
    QList<ShortcutModifier> mods;
    for (const QJsonValue& element : v.toArray()) {
        if (!element.isString())
            return false;
        const auto m = shortcutModifier::fromRawValue(element.toString());
        if (!m)
            return false;
        mods.append(*m);
    }
    out = mods;
    return true;
}

// An array of objects, each read by `decodeOne`; one element that fails fails the array.
template <typename T, typename Decode>
bool readObjects(const QJsonObject& o, QLatin1StringView key, QList<T>& out, Decode decodeOne)
{
    const QJsonValue v = o.value(key);
    if (missing(v))
        return true;
    if (!v.isArray())
        return false;
    // As with the modifiers, `out` is replaced only once every element has been read; with two
    // good objects and a bad third, it still holds what it held before.
    QList<T> items;
    for (const QJsonValue& element : v.toArray()) {
        if (!element.isObject())
            return false;
        const std::optional<T> item = decodeOne(element.toObject());
        if (!item)
            return false;
        items.append(*item);
    }
    out = items;
    return true;
}

// A key that must be there with a text value (null does not count).
bool requireText(const QJsonObject& o, QLatin1StringView key, QString& out)
{
    // No separate test for a missing key is needed, because Undefined and null are not strings
    // either. Empty text passes.
    const QJsonValue v = o.value(key);
    if (!v.isString())
        return false;
    out = v.toString();
    return true;
}

QJsonArray modifierArray(const QList<ShortcutModifier>& mods)
{
    QJsonArray array;
    for (ShortcutModifier m : mods)
        array.append(shortcutModifier::rawValue(m));
    return array;
}

} // namespace

std::optional<Preset> decodePreset(const QJsonObject& object)
{
    Preset preset;
    // The chain stops at the first key that fails, and fields already filled go away with the
    // local preset.
    if (!requireText(object, QLatin1StringView("id"), preset.id)
        || !requireText(object, QLatin1StringView("label"), preset.label)
        || !requireText(object, QLatin1StringView("text"), preset.text))
        return std::nullopt;
    return preset;
}

QJsonObject encodePreset(const Preset& preset)
{
    return QJsonObject { { "id", preset.id }, { "label", preset.label }, { "text", preset.text } };
}

std::optional<QuickItem> decodeQuickItem(const QJsonObject& object)
{
    QuickItem item;
    if (!requireText(object, QLatin1StringView("id"), item.id))
        return std::nullopt;
    // Visibility has no default on reading, although the struct has one: a row without it, or with
    // null, fails, and with it the settings that hold the row.
    const QJsonValue visible = object.value(QLatin1StringView("visible"));
    if (!visible.isBool())
        return std::nullopt;
    item.visible = visible.toBool();

    // This key alone decides which form is read. A row with "panelKey": "" is in the current form
    // and its "shortcut" is ignored; a row with a "globalKey" but no "panelKey" is taken as the
    // older form and its "globalKey" is ignored.
    if (!missing(object.value(QLatin1StringView("panelKey")))) {
        if (!readText(object, QLatin1StringView("panelKey"), item.panelKey)
            || !readText(object, QLatin1StringView("globalKey"), item.globalKey)
            || !readModifiers(object, QLatin1StringView("globalModifiers"), item.globalModifiers))
            return std::nullopt;
        return item;
    }

    // The older form: one key that served in the panel and, when marked global, system-wide.
    QString shortcut;
    // Both start empty and unmarked, so an older row that has only "shortcut": "s" becomes a panel
    // key s without a global shortcut.
    QList<ShortcutModifier> modifiers;
    bool global = false;
    if (!readText(object, QLatin1StringView("shortcut"), shortcut)
        || !readModifiers(object, QLatin1StringView("modifiers"), modifiers)
        || !readBool(object, QLatin1StringView("global"), global))
        return std::nullopt;
    item.panelKey = shortcut;
    // A global shortcut needs the mark and at least one modifier. Key s with ["command"] and the
    // mark gives s in the panel and command-s globally; without the mark the same row keeps only
    // the panel key and its modifiers are dropped.
    if (global && !modifiers.isEmpty()) {
        item.globalKey = shortcut;
        item.globalModifiers = modifiers;
    }
    return item;
}

// The panel key is written even when it is empty. Leaving it out would make decodeQuickItem take
// the row for the older form and lose its global shortcut.
QJsonObject encodeQuickItem(const QuickItem& item)
{
    return QJsonObject { { "id", item.id }, { "visible", item.visible }, { "panelKey", item.panelKey },
        { "globalKey", item.globalKey }, { "globalModifiers", modifierArray(item.globalModifiers) } };
}

std::optional<AppSettings> decodeSettings(const QJsonObject& o)
{
    using L = QLatin1StringView;
    // Starts from the defaults, which the readers overwrite only for keys that hold a value, so an
    // empty object decodes to plain default settings.
    AppSettings s;
    // The && chain ends at the first reader that answers false. Numbers and free text are checked
    // for their type alone and reach the caller as written.
    const bool ok = readText(o, L("recipient"), s.recipient) //
        && readText(o, L("duplicatePolicy"), s.duplicatePolicy)
        && readInt(o, L("debounceSeconds"), s.debounceSeconds)
        && readInt(o, L("duplicateWindowSeconds"), s.duplicateWindowSeconds)
        && readInt(o, L("confirmWindowSeconds"), s.confirmWindowSeconds)
        && readBool(o, L("notifications"), s.notifications)
        && readText(o, L("selectorPackURL"), s.selectorPackURL)
        && readText(o, L("appcastURL"), s.appcastURL) //
        && readBool(o, L("onboarded"), s.onboarded) && readText(o, L("platform"), s.platform) //
        && readBool(o, L("showDockIcon"), s.showDockIcon)
        && readBool(o, L("globalHotkeyEnabled"), s.globalHotkeyEnabled)
        && readText(o, L("panelHotkeyKey"), s.panelHotkeyKey)
        && readModifiers(o, L("panelHotkeyMods"), s.panelHotkeyMods)
        && readText(o, L("barHotkeyKey"), s.barHotkeyKey)
        && readModifiers(o, L("barHotkeyMods"), s.barHotkeyMods)
        && readText(o, L("quickPanelStyle"), s.quickPanelStyle)
        && readBool(o, L("surfaceOnArrival"), s.surfaceOnArrival)
        && readObjects(o, L("quickItems"), s.quickItems, decodeQuickItem)
        && readBool(o, L("questionRadar"), s.questionRadar) //
        && readBool(o, L("agentAccess"), s.agentAccess) && readText(o, L("agentCommand"), s.agentCommand)
        && readBool(o, L("agentsMustStage"), s.agentsMustStage) //
        && readText(o, L("hostName"), s.hostName) && readText(o, L("agentKind"), s.agentKind)
        && readText(o, L("agentConnState"), s.agentConnState)
        && readText(o, L("agentConnDetail"), s.agentConnDetail)
        && readBool(o, L("producerRehearsed"), s.producerRehearsed)
        && readObjects(o, L("producerSkills"), s.producerSkills, skillConfigJson::decode)
        && readObjects(o, L("producerAssets"), s.producerAssets, assetJson::decode)
        && readBool(o, L("autoAdmitPeople"), s.autoAdmitPeople)
        && readText(o, L("waitingRoomMessage"), s.waitingRoomMessage);
    if (!ok)
        return std::nullopt;
    return s;
}

QJsonObject encodeSettings(const AppSettings& s)
{
    // The three lists become arrays before the object is built, each in its own order, so rows,
    // skills and assets come back in the order they had.
    QJsonArray quickItems;
    for (const QuickItem& item : s.quickItems)
        quickItems.append(encodeQuickItem(item));
    QJsonArray skills;
    for (const SkillConfig& skill : s.producerSkills)
        skills.append(skillConfigJson::encode(skill));
    QJsonArray assets;
    for (const Asset& asset : s.producerAssets)
        assets.append(assetJson::encode(asset));

    // Each key has to be spelled exactly as in decodeSettings. A mismatch raises no error: the
    // reader would see an absent key and quietly bring the default back.
    return QJsonObject {
        { "recipient", s.recipient },
        { "duplicatePolicy", s.duplicatePolicy },
        { "debounceSeconds", s.debounceSeconds },
        { "duplicateWindowSeconds", s.duplicateWindowSeconds },
        { "confirmWindowSeconds", s.confirmWindowSeconds },
        { "notifications", s.notifications },
        { "selectorPackURL", s.selectorPackURL },
        { "appcastURL", s.appcastURL },
        { "onboarded", s.onboarded },
        { "platform", s.platform },
        { "showDockIcon", s.showDockIcon },
        { "globalHotkeyEnabled", s.globalHotkeyEnabled },
        { "panelHotkeyKey", s.panelHotkeyKey },
        { "panelHotkeyMods", modifierArray(s.panelHotkeyMods) },
        { "barHotkeyKey", s.barHotkeyKey },
        { "barHotkeyMods", modifierArray(s.barHotkeyMods) },
        { "quickPanelStyle", s.quickPanelStyle },
        { "surfaceOnArrival", s.surfaceOnArrival },
        { "quickItems", quickItems },
        { "questionRadar", s.questionRadar },
        { "agentAccess", s.agentAccess },
        { "agentCommand", s.agentCommand },
        { "agentsMustStage", s.agentsMustStage },
        { "hostName", s.hostName },
        { "agentKind", s.agentKind },
        { "agentConnState", s.agentConnState },
        { "agentConnDetail", s.agentConnDetail },
        { "producerRehearsed", s.producerRehearsed },
        { "producerSkills", skills },
        { "producerAssets", assets },
        { "autoAdmitPeople", s.autoAdmitPeople },
        { "waitingRoomMessage", s.waitingRoomMessage },
    };
}

std::optional<PresetFile> decode(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // The parse result is tested first, so the surrogate search runs only on a tree that was read
    // completely and has an object at its root.
    if (error.error != QJsonParseError::NoError || !doc.isObject() || holdsLoneSurrogate(doc.object()))
        return std::nullopt;
    const QJsonObject root = doc.object();
    const QJsonValue settings = root.value(QLatin1StringView("settings"));
    const QJsonValue presets = root.value(QLatin1StringView("presets"));
    // Both sections must be present, and null does not stand for a default here as it does for a
    // single setting. The smallest readable document is {"settings": {}, "presets": []}.
    if (!settings.isObject() || !presets.isArray())
        return std::nullopt;

    PresetFile file;
    const auto decodedSettings = decodeSettings(settings.toObject());
    if (!decodedSettings)
        return std::nullopt;
    file.settings = *decodedSettings;
    // Presets keep the order of the file, and two with the same id both stay in the list.
    for (const QJsonValue& element : presets.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        const auto preset = decodePreset(element.toObject());
        if (!preset)
            return std::nullopt;
        file.presets.append(*preset);
    }
    return file;
}

QByteArray encode(const PresetFile& file)
{
    QJsonArray presets;
    for (const Preset& preset : file.presets)
        presets.append(encodePreset(preset));
    // QJsonObject keeps its keys sorted, so every object is written in key order.
    const QJsonObject root { { "settings", encodeSettings(file.settings) }, { "presets", presets } };
    // The sorting puts "presets" ahead of "settings" in the output, whatever order they are listed
    // in above.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace larkspan::settingsCodec
