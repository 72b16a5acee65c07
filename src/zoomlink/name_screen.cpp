/*
 * Decides from a display name alone whether someone waiting is a notetaker or a person, and from
 * that who may be admitted. Names and list entries both pass through personMatch::normalize and
 * are split into words, so case, accents and punctuation make no difference; the exception is the
 * lone word AI, which is looked for in the name as typed. classify tries brands before generic
 * phrases, and admissible builds on its verdict. The rules are the built-in lists or come from
 * JSON, which decode takes whole or not at all.
 */
#include "zoomlink/name_screen.h"

#include "zoomlink/person_match.h"

#include <QJsonArray>

namespace larkspan {

const NameScreenRules& NameScreenRules::builtIn()
{
    // Built once, on the first call, and shared by reference afterwards. Order matters for the
    // reason shown: "fireflies" stands before "fireflies ai", so a name holding both words is
    // reported as "fireflies".
    static const NameScreenRules rules {
        {
            "otter ai",
            "otterpilot",
            "fireflies",
            "fireflies ai",
            "read ai",
            "fathom",
            "tl;dv",
            "meetgeek",
            "sembly",
            "avoma",
            "notta",
            "circleback",
            "supernormal",
            "krisp",
            "tactiq",
            "laxis",
            "airgram",
            "sybill",
            "wudpecker",
            "bluedot",
            "metaview",
            "claap",
            "modjo",
            "jiminny",
            "noty ai",
            "spinach ai",
        },
        {
            "notetaker",
            "note taker",
            "note-taker",
            "meeting notes",
            "notes by",
            "recorder",
            "transcriber",
            "transcription",
            "bot",
            "ai assistant",
            "meeting assistant",
            "virtual assistant",
            "ai companion",
            "copilot",
            "AI",
        },
    };
    return rules;
}

namespace nameScreenRulesJson {

namespace {

std::optional<QStringList> stringArray(const QJsonValue& value)
{
    // A missing key arrives here as an undefined value and fails this test too.
    if (!value.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& item : value.toArray()) {
        // One item of another type rejects the whole list; an empty array is accepted and gives an
        // empty list.
        if (!item.isString())
            return std::nullopt;
        out.append(item.toString());
    }
    return out;
}

} // namespace

QJsonObject encode(const NameScreenRules& rules)
{
    return QJsonObject {
        { "brands", QJsonArray::fromStringList(rules.brands) },
        { "genericPhrases", QJsonArray::fromStringList(rules.genericPhrases) },
    };
}

std::optional<NameScreenRules> decode(const QJsonObject& object)
{
    const auto brands = stringArray(object.value("brands"));
    const auto phrases = stringArray(object.value("genericPhrases"));
    if (!brands || !phrases)
        return std::nullopt;
    return NameScreenRules { *brands, *phrases };
}

} // namespace nameScreenRulesJson

namespace nameScreen {

namespace {

QStringList wordsOf(const QString& text)
{
    const QString n = personMatch::normalize(text);
    // Splitting an empty string would give one empty word, so nothing readable has to become an
    // empty list here.
    return n.isEmpty() ? QStringList {} : n.split(u' ');
}

// Whole words only. A phrase of several words matches them in a row, or glued into one word
// ("otter ai" matches "OtterAI").
bool containsPhrase(const QString& phrase, const QStringList& words)
{
    const QStringList tokens = wordsOf(phrase);
    // An entry with no letters or digits must not match; an empty run of tokens would compare
    // equal at the first position.
    if (tokens.isEmpty())
        return false;
    if (tokens.size() == 1)
        return words.contains(tokens.first());
    // The bound keeps the comparison inside the name. For "read ai" against "my read ai notes",
    // start 0 fails and start 1 matches; a phrase longer than the name skips the loop.
    for (qsizetype start = 0; start + tokens.size() <= words.size(); ++start) {
        if (std::equal(tokens.begin(), tokens.end(), words.begin() + start))
            return true;
    }
    return words.contains(tokens.join(QString()));
}

// "AI" written in capitals as a word of its own in the name as typed: "Sales AI", "AI-Notes",
// but not "Sales Ai" or "MAIL Room".
bool capitalAITokens(const QString& name)
{
    // Collects the current run of letters, marks and digits. It needs the raw name because
    // normalize folds case: "AI-Notes" ends the run "AI" at the hyphen and matches, while "AI2"
    // stays one run and does not.
    QString run;
    for (const char32_t scalar : name.toUcs4()) {
        if (QChar::isLetter(scalar) || QChar::isMark(scalar) || QChar::isNumber(scalar)) {
            run += QString::fromUcs4(&scalar, 1);
            continue;
        }
        if (run == u"AI")
            return true;
        run.clear();
    }
    // The last run has no separator after it, so it is tested here; this is what catches "Sales
    // AI".
    return run == u"AI";
}

} // namespace

NameVerdict classify(const QString& name, const NameScreenRules& rules)
{
    const QStringList words = wordsOf(name);
    if (words.isEmpty())
        return NameVerdict::notetaker(unreadable);
    for (const QString& brand : rules.brands) {
        if (containsPhrase(brand, words))
            return NameVerdict::notetaker(brand);
    }
    for (const QString& phrase : rules.genericPhrases) {
        // Lower-case "ai" is too common inside ordinary names to mean anything; only the
        // capitalised word on its own counts.
        if (personMatch::normalize(phrase) == u"ai") {
            if (capitalAITokens(name))
                return NameVerdict::notetaker(QStringLiteral("says “AI”"));
            // Skips the ordinary word test, which ignores case and would flag "Sales Ai".
            continue;
        }
        if (containsPhrase(phrase, words))
            return NameVerdict::notetaker(QStringLiteral("says “") + phrase + QStringLiteral("”"));
    }
    return NameVerdict::person();
}

} // namespace nameScreen

namespace waitingRoomPolicy {

// Keeps the waiting order and does not merge duplicates: two people with the same name are both
// returned until that name is in alreadyAdmitted, after which both are left out.
QList<ZoomPerson> admissible(
    const QList<ZoomPerson>& waiting, const QSet<QString>& alreadyAdmitted, const NameScreenRules& rules)
{
    QList<ZoomPerson> out;
    for (const ZoomPerson& person : waiting) {
        if (nameScreen::classify(person.name, rules).isNotetaker())
            continue;
        // The set has to hold normalized names, or this lookup misses. An empty normalized name
        // never gets here, since classify has flagged it.
        if (alreadyAdmitted.contains(personMatch::normalize(person.name)))
            continue;
        out.append(person);
    }
    return out;
}

} // namespace waitingRoomPolicy
} // namespace larkspan
