/*
 * Turns the bytes of a selectors JSON document into a complete SelectorPack or into nothing.
 * decode() parses the bytes, then walks the sections through Reader objects that all point at one
 * failure string. The first bad key fills that string and makes later reads return empty values,
 * so the section functions read straight through without checks and decode() looks at the outcome
 * once, at the end. Optional parts keep the values their structs were initialised with, some of
 * which come from the built-in lists here.
 */
#include "meeting/selector_pack.h"

#include <limits>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QVariant>

namespace larkspan {

// Chat's member initialiser calls this, so a fresh Chat already holds the list before any JSON is
// read. Only a missing or null key keeps it: an empty array in the copy replaces it with an empty
// list.
QStringList SelectorPack::Chat::builtInEveryoneVariants()
{
    return { QStringLiteral("Everyone"), QStringLiteral("Todos"), QStringLiteral("Tout le monde"),
        QStringLiteral("Alle"), QStringLiteral("Tutti"), QStringLiteral("Todos os participantes"),
        QStringLiteral("Iedereen"), QStringLiteral("全員"), QStringLiteral("모두에게"),
        QStringLiteral("所有人") };
}

QStringList SelectorPack::Chat::builtInLabelVariants()
{
    return { QStringLiteral("To:"), QStringLiteral("To"), QStringLiteral("Send to:"), QStringLiteral("Para:"),
        QStringLiteral("Pour :"), QStringLiteral("À :"), QStringLiteral("An:"), QStringLiteral("A:"),
        QStringLiteral("Aan:"), QStringLiteral("宛先:"), QStringLiteral("받는 사람:"),
        QStringLiteral("发送给:") };
}

// Several paths may share one identifier, as the two Firefox paths do, so the table cannot be
// turned round without losing entries. A copy that brings its own table replaces this one whole;
// the two are not merged.
QMap<QString, QString> SelectorPack::builtInLinuxExecutables()
{
    return {
        { QStringLiteral("/usr/lib/chromium/chromium"), QStringLiteral("org.chromium.Chromium") },
        { QStringLiteral("/opt/google/chrome/chrome"), QStringLiteral("com.google.Chrome") },
        { QStringLiteral("/usr/lib/firefox/firefox"), QStringLiteral("org.mozilla.firefox") },
        { QStringLiteral("/usr/lib/firefox-esr/firefox-esr"), QStringLiteral("org.mozilla.firefox") },
        { QStringLiteral("/opt/brave.com/brave/brave"), QStringLiteral("com.brave.Browser") },
        { QStringLiteral("/opt/microsoft/msedge/msedge"), QStringLiteral("com.microsoft.edgemac") },
        { QStringLiteral("/opt/zoom/zoom"), QStringLiteral("us.zoom.xos") },
    };
}

namespace selectorPack {
namespace {

// Reads one JSON object, remembering the first failure with the key's dotted path so the
// refresh can say which key a bad copy got wrong. After a failure every read is a no-op.
class Reader {
public:
    // The object is held by value, so a temporary may be passed in. The failure string and the
    // source bytes are only pointed at and must outlive the reader and the readers nested from it.
    Reader(const QJsonObject& object, QString path, QString* failure, const QByteArray* source)
        : object_(object)
        , path_(std::move(path))
        , failure_(failure)
        , source_(source)
    {
    }

    // An empty string is the "no failure" state, and nested readers share the string, so a failure
    // in one section silences the sections after it too.
    bool failed() const { return !failure_->isEmpty(); }

    QString text(const char* key)
    {
        const QJsonValue value = required(key);
        // True for a failure just recorded by required() and for one from an earlier key; either
        // way the value is not to be used.
        if (failed())
            return {};
        if (!value.isString()) {
            fail(key, "is not a string");
            return {};
        }
        return value.toString();
    }

    qint64 integer(const char* key)
    {
        const QJsonValue value = required(key);
        if (failed())
            return 0;
        const std::optional<qint64> number = toInt64(value);
        if (!number) {
            // isDouble() holds for every JSON number, so 1.5 gets the first wording and the string
            // "5" the second.
            fail(key, value.isDouble() ? "is not an integer that fits 64 bits" : "is not an integer");
            return 0;
        }
        return *number;
    }

    QStringList list(const char* key)
    {
        const QJsonValue value = required(key);
        return failed() ? QStringList {} : listOf(key, value);
    }

    // Absent or null keeps `fallback`; anything else must be a list of strings.
    QStringList optionalList(const char* key, const QStringList& fallback)
    {
        if (failed())
            return {};
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return fallback;
        return listOf(key, value);
    }

    // An object whose every value is a string, keyed by anything.
    QMap<QString, QString> stringMap(const char* key, const QJsonObject& object)
    {
        // The caller has already fetched the object; the key serves only the message, which
        // therefore names the table and not the entry at fault. An empty object gives an empty
        // map, which is not a failure.
        QMap<QString, QString> out;
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!it.value().isString()) {
                fail(key, "holds an entry that is not a string");
                return {};
            }
            out.insert(it.key(), it.value().toString());
        }
        return out;
    }

    // Absent or null gives none; a present object must be an object.
    std::optional<QJsonObject> optionalObject(const char* key)
    {
        // Giving none after a failure also makes decode() skip the section.
        if (failed())
            return std::nullopt;
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isObject()) {
            fail(key, "is not an object");
            return std::nullopt;
        }
        return value.toObject();
    }

    QJsonObject object(const char* key)
    {
        const QJsonValue value = required(key);
        if (failed())
            return {};
        if (!value.isObject()) {
            fail(key, "is not an object");
            return {};
        }
        return value.toObject();
    }

    Reader nested(const char* key, const QJsonObject& object) const
    {
        // Extends the path and passes on the same failure and source: "bundleId" read through the
        // reader for "zoom" is reported as "zoom.bundleId". When fetching the section itself
        // failed, the object here is empty, but the failure already recorded keeps its keys from
        // being reported as missing.
        return Reader(object, dotted(key), failure_, source_);
    }

    std::optional<QString> optionalText(const char* key)
    {
        if (failed())
            return std::nullopt;
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString()) {
            fail(key, "is not a string");
            return std::nullopt;
        }
        return value.toString();
    }

private:
    // Returns the value even when it has just recorded it as missing or null, so callers test
    // failed() before they look at the type.
    QJsonValue required(const char* key)
    {
        if (failed())
            return {};
        const QJsonValue value = object_.value(QLatin1String(key));
        if (value.isUndefined())
            fail(key, "is missing");
        else if (value.isNull())
            fail(key, "is null");
        return value;
    }

    QStringList listOf(const char* key, const QJsonValue& value)
    {
        if (!value.isArray()) {
            fail(key, "is not a list");
            return {};
        }
        QStringList out;
        const QJsonArray array = value.toArray();
        out.reserve(array.size());
        for (const QJsonValue& element : array) {
            if (!element.isString()) {
                // One bad element discards the whole list, so a shortened list is never passed off
                // as the full one.
                fail(key, "holds an entry that is not a string");
                return {};
            }
            out.append(element.toString());
        }
        return out;
    }

    // Qt keeps a number as a 64-bit integer when its text is a whole number that fits, or
    // when it reads it as a double that converts exactly; otherwise it stays a double,
    // which is no integer here. One case slips through that: a literal just below -2^63
    // rounds to the double -2^63, which converts exactly. So -2^63 itself is believed only
    // when the document spells it out.
    std::optional<qint64> toInt64(const QJsonValue& value) const
    {
        if (!value.isDouble())
            return std::nullopt;
        const QVariant variant = value.toVariant();
        // A whole number such as 12 arrives as LongLong. 1.5 stays a double, and so does
        // 9223372036854775808, one above the largest qint64; both are turned down here.
        if (variant.typeId() != QMetaType::LongLong)
            return std::nullopt;
        const qint64 n = variant.toLongLong();
        // -9223372036854775809 also arrives as the minimum, but its digits do not match the
        // literal, so it is refused. Other values skip the search through the source.
        if (n == std::numeric_limits<qint64>::min() && !spellsInt64Min(*source_))
            return std::nullopt;
        return n;
    }

    // A QJsonValue no longer carries the text it was read from, so the search runs over the bytes
    // of the whole document.
    static bool spellsInt64Min(const QByteArray& source)
    {
        static const QByteArray literal = QByteArrayLiteral("-9223372036854775808");
        for (qsizetype at = source.indexOf(literal); at >= 0; at = source.indexOf(literal, at + 1)) {
            // The character after the match decides whether the number ends there. A further
            // digit, as in -92233720368547758080, makes it another number, and a point or exponent
            // makes it another spelling; the search then moves on. A match that ends the data
            // counts.
            const qsizetype next = at + literal.size();
            if (next >= source.size() || !QByteArrayView(".eE0123456789").contains(source.at(next)))
                return true;
        }
        return false;
    }

    QString dotted(const char* key) const
    {
        // The top reader's path is empty, so its keys appear bare, without a leading dot.
        return path_.isEmpty() ? QString::fromLatin1(key) : path_ + '.' + QLatin1String(key);
    }

    void fail(const char* key, const char* what)
    {
        // Keeps the first failure, so the message names the key that went wrong first in reading
        // order, for example: the key "zoom.bundleId" is missing.
        if (!failed())
            *failure_ = QStringLiteral("the key \"%1\" %2").arg(dotted(key), QLatin1String(what));
    }

    QJsonObject object_;
    QString path_;
    QString* failure_;
    const QByteArray* source_;
};

// Every key here is required. After a failure the remaining fields are merely empty, and decode()
// throws the struct away with the rest of the pack. The section readers below work the same way.
SelectorPack::Zoom readZoom(Reader r)
{
    SelectorPack::Zoom z;
    z.bundleId = r.text("bundleId");
    z.meetingWindowPrefixes = r.list("meetingWindowPrefixes");
    z.meetingMenuTitles = r.list("meetingMenuTitles");
    z.meetingWindowHints = r.list("meetingWindowHints");
    z.chatWindowTitleContains = r.list("chatWindowTitleContains");
    return z;
}

SelectorPack::Chat readChat(Reader r)
{
    SelectorPack::Chat c;
    c.sendButtonLabels = r.list("sendButtonLabels");
    c.chatMenuMustContain = r.list("chatMenuMustContain");
    c.chatMenuOpenWords = r.list("chatMenuOpenWords");
    c.composerRoles = r.list("composerRoles");
    // The field already holds the built-in words, so it serves as its own fallback.
    c.recipientEveryoneVariants = r.optionalList("recipientEveryoneVariants", c.recipientEveryoneVariants);
    c.recipientLabelVariants = r.optionalList("recipientLabelVariants", c.recipientLabelVariants);
    return c;
}

SelectorPack::Depths readDepths(Reader r)
{
    // The keys are required, so the struct's zeros reach a finished pack only when the copy itself
    // says 0.
    SelectorPack::Depths d;
    d.scanFast = r.integer("scanFast");
    d.composerMax = r.integer("composerMax");
    d.recipientMax = r.integer("recipientMax");
    d.menuMax = r.integer("menuMax");
    return d;
}

SelectorPack::HostTools readHostTools(Reader r)
{
    SelectorPack::HostTools h;
    h.buttonPrefixes = r.list("buttonPrefixes");
    h.waitingRoomCheckbox = r.list("waitingRoomCheckbox");
    h.lockCheckbox = r.list("lockCheckbox");
    h.advancedTabLabels = r.list("advancedTabLabels");
    h.advancedListMarker = r.list("advancedListMarker");
    h.advancedShareEntry = r.list("advancedShareEntry");
    h.whoCanSharePrefixes = r.list("whoCanSharePrefixes");
    h.whoHostOnly = r.list("whoHostOnly");
    h.whoEveryone = r.list("whoEveryone");
    h.backButtonPrefixes = r.list("backButtonPrefixes");
    return h;
}

SelectorPack::Share readShare(Reader r)
{
    SelectorPack::Share s;
    s.shareButtonLabels = r.list("shareButtonLabels");
    s.pickerWindowTitles = r.list("pickerWindowTitles");
    s.computerAudioTilePrefixes = r.list("computerAudioTilePrefixes");
    s.confirmComputerAudioPrefixes = r.list("confirmComputerAudioPrefixes");
    s.tabSwitchLabels = r.list("tabSwitchLabels");
    // ZoomEngine::sharingNow() looks for these words in lower-cased menu titles without lowering
    // the words themselves, so the copy must give them in lower case.
    s.stopShareMenuItemContains = r.list("stopShareMenuItemContains");
    s.stopShareButtonContains = r.list("stopShareButtonContains");
    return s;
}

SelectorPack::MoreMenu readMoreMenu(Reader r)
{
    SelectorPack::MoreMenu m;
    // hostTools has a key of the same name; the dotted path, "moreMenu.buttonPrefixes", tells them
    // apart in a message.
    m.buttonPrefixes = r.list("buttonPrefixes");
    m.windowTitlePrefixes = r.list("windowTitlePrefixes");
    m.pollsItemPrefixes = r.list("pollsItemPrefixes");
    m.livestreamItemPrefixes = r.list("livestreamItemPrefixes");
    m.livestreamCustomPrefixes = r.list("livestreamCustomPrefixes");
    m.pollsWindowMarkers = r.list("pollsWindowMarkers");
    m.submenuWindowTitles = r.list("submenuWindowTitles");
    return m;
}

// Runs only when the copy has the section, and then all keys but the last two are required. The
// struct's defaults therefore do not fill gaps: "meet": {} fails on "meet.browserBundleIds"
// instead of meaning the built-in values.
SelectorPack::Meet readMeet(Reader r)
{
    SelectorPack::Meet m;
    m.browserBundleIds = r.list("browserBundleIds");
    m.windowTitleContains = r.list("windowTitleContains");
    m.chatToggleLabels = r.list("chatToggleLabels");
    m.composerLabels = r.list("composerLabels");
    m.sendButtonLabels = r.list("sendButtonLabels");
    m.inCallMarkers = r.list("inCallMarkers");
    m.maxDepth = r.integer("maxDepth");
    m.messageListLabels = r.optionalList("messageListLabels", m.messageListLabels);
    m.ownSenderNames = r.optionalList("ownSenderNames", m.ownSenderNames);
    return m;
}

// As with Meet, a section that is present must be complete; the default limits apply only when it
// is absent or null.
SelectorPack::Radar readRadar(Reader r)
{
    SelectorPack::Radar radar;
    radar.maxDepth = r.integer("maxDepth");
    radar.maxTexts = r.integer("maxTexts");
    radar.headerContains = r.list("headerContains");
    return radar;
}

} // namespace

std::optional<SelectorPack> decode(const QByteArray& bytes, QString* error)
{
    QString failure;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // Tested before the shape: after a parse error the document is null, and would otherwise be
    // reported as not being an object, hiding the offset.
    if (parseError.error != QJsonParseError::NoError) {
        failure = QStringLiteral("the data is not valid JSON (%1 at offset %2)")
                      .arg(parseError.errorString())
                      .arg(parseError.offset);
    } else if (!document.isObject()) {
        failure = QStringLiteral("the data's top level is not an object");
    }

    SelectorPack pack;
    if (failure.isEmpty()) {
        // The readers borrow these two locals and the argument, and none of them outlives this
        // block. Keys that nobody asks for are ignored, so a copy may carry extra ones.
        Reader top(document.object(), QString(), &failure, &bytes);
        pack.packVersion = top.integer("packVersion");
        pack.packDate = top.text("packDate");
        pack.notes = top.optionalText("notes");
        // The argument top.object() runs before nested(), so a missing section is recorded under
        // its own name before any of its keys is tried.
        pack.zoom = readZoom(top.nested("zoom", top.object("zoom")));
        pack.chat = readChat(top.nested("chat", top.object("chat")));
        pack.depths = readDepths(top.nested("depths", top.object("depths")));
        pack.hostTools = readHostTools(top.nested("hostTools", top.object("hostTools")));
        pack.share = readShare(top.nested("share", top.object("share")));
        pack.moreMenu = readMoreMenu(top.nested("moreMenu", top.object("moreMenu")));
        // Without the section pack.meet is left alone and keeps its built-in values; the two
        // sections below follow the same rule.
        if (const auto meet = top.optionalObject("meet"))
            pack.meet = readMeet(top.nested("meet", *meet));
        if (const auto radar = top.optionalObject("radar"))
            pack.radar = readRadar(top.nested("radar", *radar));
        if (const auto executables = top.optionalObject("linuxExecutables"))
            pack.linuxExecutables = top.stringMap("linuxExecutables", *executables);
    }

    // The single place where a failure anywhere above becomes the result. The caller's error
    // string is written only here, so success leaves it as it was.
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return std::nullopt;
    }
    return pack;
}

} // namespace selectorPack
} // namespace larkspan
