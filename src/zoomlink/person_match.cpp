/*
 * Compares people's names in a folded form and either ranks them against typed text or resolves
 * one name to a person. normalize is the base of both paths: it reduces a name to folded words
 * joined by single spaces, and the matching helpers rely on that form. search gives each name a
 * tier and sorts by it; resolve tries exact equality, then equality without trailing tags, and
 * falls back to search only when both find nobody. No state is kept between calls.
 */
#include "zoomlink/person_match.h"

#include "platform/text.h"

#include <algorithm>
#include <climits>
#include <QStringList>

namespace larkspan::personMatch {

namespace {

bool isKept(char32_t scalar)
{
    return QChar::isLetter(scalar) || QChar::isMark(scalar) || QChar::isNumber(scalar);
}

// Decompose and drop the combining marks that carry accents, so "É" and "ö" compare as "e"
// and "o"; marks that are letters' own (spacing marks of Indic scripts and the like) stay.
QString foldDiacritics(const QString& s)
{
    const QString decomposed = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const char32_t scalar : decomposed.toUcs4()) {
        // Accents are separate scalars after the decomposition above, so skipping this category
        // leaves the base letter.
        if (QChar::category(scalar) == QChar::Mark_NonSpacing)
            continue;
        out += QString::fromUcs4(&scalar, 1);
    }
    // Recomposing puts back together what the decomposition split but did not drop, such as Hangul
    // syllables, so they count as one scalar again in the edit test.
    return out.normalized(QString::NormalizationForm_C);
}

bool isSpaceSeparatorOrTab(QChar c)
{
    // Narrower than QString::trimmed(), which would take line breaks as well.
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimStart(const QString& s)
{
    qsizetype begin = 0;
    while (begin < s.size() && isSpaceSeparatorOrTab(s.at(begin)))
        ++begin;
    return s.mid(begin);
}

QString trimEnd(const QString& s)
{
    qsizetype end = s.size();
    while (end > 0 && isSpaceSeparatorOrTab(s.at(end - 1)))
        --end;
    return s.left(end);
}

bool isPrefixOfSomeWord(const QString& queryWord, const QStringList& words)
{
    return std::any_of(words.begin(), words.end(), [&](const QString& w) { return w.startsWith(queryWord); });
}

// Levenshtein distance of at most 1 over Unicode scalars; a swap of neighbours is two edits.
bool withinOneEdit(const QList<uint>& a, const QList<uint>& b)
{
    // Ordering the two by length leaves one case to handle: an extra scalar can only be in the
    // longer one.
    const QList<uint>& longer = a.size() >= b.size() ? a : b;
    const QList<uint>& shorter = a.size() >= b.size() ? b : a;
    const qsizetype diff = longer.size() - shorter.size();
    if (diff > 1)
        return false;
    qsizetype i = 0;
    while (i < shorter.size() && shorter[i] == longer[i])
        ++i;
    if (i == shorter.size())
        return true; // equal, or the longer one has one more scalar at its end
    // Same length: position i is the one substitution, so the rest must agree. "smith" and "smoth"
    // differ at 2, and "th" equals "th".
    if (diff == 0)
        return std::equal(shorter.begin() + i + 1, shorter.end(), longer.begin() + i + 1);
    // One scalar longer: skip it in the longer word and compare the rest. For "marta" and
    // "martha", i is 4 and "a" equals "a".
    return std::equal(shorter.begin() + i, shorter.end(), longer.begin() + i + 1);
}

// Lets one query word in the whole query be misspelt; the others must still be prefixes of some
// word. "martha smoth" fits "martha smith", but "marthe smoth" needs two edits and fails.
bool oneEditRule(const QStringList& queryWords, const QStringList& words)
{
    int edits = 0;
    for (const QString& qw : queryWords) {
        if (isPrefixOfSomeWord(qw, words))
            continue;
        const QList<uint> q = qw.toUcs4();
        // One edit in a word of three scalars or fewer would match too many unrelated names.
        if (q.size() < 4)
            return false;
        const bool near = std::any_of(
            words.begin(), words.end(), [&](const QString& w) { return withinOneEdit(q, w.toUcs4()); });
        if (!near || ++edits > 1)
            return false;
    }
    return edits == 1;
}

// 1 (best) to 5, or 0 when the name does not match at all.
int tierOf(const QString& q, const QStringList& queryWords, const QString& n)
{
    if (n == q)
        return 1;
    if (n.startsWith(q))
        return 2;
    const QStringList words = n.split(u' ');
    if (std::all_of(queryWords.begin(), queryWords.end(),
            [&](const QString& qw) { return isPrefixOfSomeWord(qw, words); }))
        return 3;
    if (n.contains(q))
        return 4;
    if (oneEditRule(queryWords, words))
        return 5;
    return 0;
}

} // namespace

QString normalize(const QString& text)
{
    const QString folded = larkspan::text::lower(larkspan::text::caseFold(foldDiacritics(text)));
    QString out;
    out.reserve(folded.size());
    bool droppedSinceKept = false;
    for (const char32_t scalar : folded.toUcs4()) {
        if (!isKept(scalar)) {
            droppedSinceKept = true;
            continue;
        }
        // A run of dropped characters becomes one space, and only once another kept character
        // follows, so the result has no leading, trailing or double spaces. wordsOf and the splits
        // on a space depend on this.
        if (droppedSinceKept && !out.isEmpty())
            out += u' ';
        droppedSinceKept = false;
        out += QString::fromUcs4(&scalar, 1);
    }
    return out;
}

QString withoutTrailingTags(const QString& name)
{
    QString current = trimEnd(trimStart(name));
    if (!current.endsWith(u')'))
        return current;
    // Each pass cuts at the last "(". "Studio B (Host) (Guest)" becomes "Studio B (Host)", which
    // still ends in ")", and the next pass returns "Studio B".
    for (;;) {
        const qsizetype open = current.lastIndexOf(u'(');
        if (open < 0)
            return current;
        const QString cut = trimEnd(current.left(open));
        // Cutting would leave nothing, so a name like "(Host)" is returned uncut.
        if (cut.isEmpty())
            return current;
        if (!cut.endsWith(u')'))
            return cut;
        current = cut;
    }
}

QList<ZoomPerson> search(const QString& query, const QList<ZoomPerson>& people, int limit)
{
    const QString q = normalize(query);
    if (q.isEmpty() || limit <= 0)
        return {};
    const QStringList queryWords = q.split(u' ');

    struct Hit {
        int tier;
        qsizetype index;
    };
    QList<Hit> hits;
    for (qsizetype index = 0; index < people.size(); ++index) {
        const QString n = normalize(people[index].name);
        if (n.isEmpty())
            continue;
        // Tier 0 means no match and is not recorded.
        if (const int tier = tierOf(q, queryWords, n))
            hits.append({ tier, index });
    }
    // Hits were added in the order of people, and a stable sort keeps that order within a tier.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.tier < b.tier; });

    QList<ZoomPerson> result;
    const qsizetype count = std::min<qsizetype>(limit, hits.size());
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        result.append(people[hits[i].index]);
    return result;
}

Resolution resolve(const QString& sender, const QList<ZoomPerson>& people)
{
    const QString n = normalize(sender);
    if (n.isEmpty())
        return Resolution::makeNone();

    QList<ZoomPerson> found;
    for (const ZoomPerson& person : people) {
        if (normalize(person.name) == n)
            found.append(person);
    }
    // Tag contents count as words in the first comparison, so "Studio B" misses "Studio B (Guest)"
    // there and finds it here.
    if (found.isEmpty()) {
        const QString t = normalize(withoutTrailingTags(sender));
        // An empty form would equal every other name that strips down to nothing.
        if (!t.isEmpty()) {
            for (const ZoomPerson& person : people) {
                if (normalize(withoutTrailingTags(person.name)) == t)
                    found.append(person);
            }
        }
    }
    if (found.size() == 1)
        return Resolution::makeOne(found.first());
    if (found.size() > 1)
        return Resolution::makeSeveral(found);

    // The limit is the number of people, so no candidate is cut off; the clamp keeps the cast to
    // int in range.
    const QList<ZoomPerson> hits = search(
        withoutTrailingTags(sender), people, static_cast<int>(std::min<qsizetype>(people.size(), INT_MAX)));
    if (hits.isEmpty())
        return Resolution::makeNone();
    return Resolution::makeSeveral(hits);
}

} // namespace larkspan::personMatch
