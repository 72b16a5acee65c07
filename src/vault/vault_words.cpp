/*
 * Cuts text into folded words and grades how closely two words match. Splitting tries one ASCII
 * pass and otherwise folds the text and looks up Unicode categories; both routes fill the same
 * scalar buffer and list of word ends, which the other word functions slice. A VTok prepares stem
 * and mask once, and the matcher uses them to settle cheap cases before it fills an edit-distance
 * table. No state outlives a call except in the buffers a caller passes in.
 */
#include "vault/vault_words.h"

#include "platform/text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace larkspan {

namespace {

// Marks count as word characters because folding drops only the accent blocks; a vowel sign that
// survives it must not cut its word in two.
bool isWordCategory(QChar::Category c)
{
    switch (c) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

// The combining accent blocks; the base letters they sit on stay.
bool isDiacritic(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
        || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

} // namespace

// The members are initialised in declaration order, so `stem` and `mask` must read `u`; `word` has
// already been moved from.
VTok::VTok(std::u32string word)
    : u(std::move(word))
    , stem(stripPlural(u))
    , mask(maskOf(u))
{
}

std::uint64_t VTok::maskOf(std::u32string_view word)
{
    // Scalars 64 apart share a bit: "0" (48) and "p" (112) both set bit 48. A missing bit
    // therefore proves absence, while a set bit proves nothing.
    std::uint64_t mask = 0;
    for (char32_t c : word)
        mask |= std::uint64_t(1) << (c % 64);
    return mask;
}

std::u32string VTok::stripPlural(const std::u32string& word)
{
    const PluralCut cut = pluralCut(word);
    std::u32string stem = word.substr(0, cut.keep);
    if (cut.addY)
        stem.push_back(U'y');
    return stem;
}

// The endings are tested longest first, since "cities" also ends in "es" and would be cut to
// "citi"; here it keeps 3 scalars, "cit", and gains the "y". The cut goes by spelling alone, so
// "notes" becomes "not".
VTok::PluralCut VTok::pluralCut(std::u32string_view word)
{
    const size_t n = word.size();
    if (n < 4 || word.back() != U's')
        return { n, false };
    if (word.ends_with(U"ies"))
        return { n - 3, true };
    if (word.ends_with(U"es"))
        return { n - 2, false };
    return { n - 1, false };
}

double levelValue(VLevel level)
{
    switch (level) {
    case VLevel::exact:
        return 1.0;
    case VLevel::stem:
        return 0.95;
    case VLevel::prefix:
        return 0.85;
    case VLevel::nearMiss:
        return 0.7;
    case VLevel::substring:
        return 0.5;
    case VLevel::none:
        break;
    }
    return 0.0;
}

namespace vaultSearch {

bool isAscii(QStringView text)
{
    const char16_t* units = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Four units at a time.
    for (; i + 4 <= n; i += 4) {
        std::uint64_t block;
        std::memcpy(&block, units + i, sizeof block);
        // One 0xFF80 per unit, so the byte order does not matter; "é" (U+00E9) leaves 0x80 and
        // fails the text.
        if (block & 0xFF80'FF80'FF80'FF80ull)
            return false;
    }
    for (; i < n; ++i) {
        if (units[i] >= 0x80)
            return false;
    }
    return true;
}

QString fold(const QString& text)
{
    const QString folded = text::caseFold(text);
    // Below U+00C0 nothing decomposes, so plain ASCII text skips normalisation entirely.
    const bool simple = std::all_of(folded.begin(), folded.end(), [](QChar c) { return c.unicode() < 0xC0; });
    if (simple)
        return folded;
    // Decomposing turns "é" into "e" plus U+0301, so the accent can be dropped by itself.
    // Composing again afterwards rejoins what was split but not dropped, such as Hangul syllables.
    const QList<uint> decomposed = folded.normalized(QString::NormalizationForm_D).toUcs4();
    QList<uint> kept;
    kept.reserve(decomposed.size());
    for (uint c : decomposed) {
        if (!isDiacritic(c))
            kept.append(c);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size())
        .normalized(QString::NormalizationForm_C);
}

namespace {

bool splitAscii(QStringView text, std::u32string& scalars, std::vector<std::uint32_t>& ends)
{
    if (!vaultSearch::isAscii(text))
        return false;
    const char16_t* units = text.utf16();
    const qsizetype n = text.size();
    // Room for every unit up front, so the loop writes through a pointer; trimmed at the end.
    scalars.resize(std::size_t(n));
    char32_t* out = scalars.data();
    std::uint32_t written = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < n; ++i) {
        // The ASCII check above keeps this index inside the 128-entry table. "Cap, 2" gives the
        // scalars "cap2" and the ends 3 and 4.
        if (const char16_t w = vaultSearch::asciiWordChars[units[i]]) {
            out[written++] = w;
            inWord = true;
        } else if (inWord) {
            // Only the first separator after a word records an end, so leading or repeated
            // separators yield no empty words.
            ends.push_back(written);
            inWord = false;
        }
    }
    if (inWord)
        ends.push_back(written);
    scalars.resize(written);
    return true;
}

void splitFolded(const QString& folded, std::u32string& scalars, std::vector<std::uint32_t>& ends)
{
    const qsizetype n = folded.size();
    bool inWord = false;
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = folded.at(i).unicode();
        // A pair becomes one scalar and uses up both units. A lone surrogate stays as it is, and
        // its category makes it a separator.
        if (QChar::isHighSurrogate(c) && i + 1 < n && folded.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(folded.at(i), folded.at(i + 1));
            ++i;
        }
        const bool wordScalar = c < 0x80
            ? (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z')
            : isWordCategory(QChar::category(c));
        if (wordScalar) {
            scalars.push_back(c);
            inWord = true;
        } else if (inWord) {
            ends.push_back(std::uint32_t(scalars.size()));
            inWord = false;
        }
    }
    if (inWord)
        ends.push_back(std::uint32_t(scalars.size()));
}

} // namespace

void splitWords(QStringView text, std::u32string& scalars, std::vector<std::uint32_t>& ends)
{
    scalars.clear();
    ends.clear();
    // Empty text leaves both buffers empty. A false result from the ASCII pass means some unit
    // needs the Unicode route.
    if (text.isEmpty() || splitAscii(text, scalars, ends))
        return;
    scalars.clear();
    ends.clear();
    splitFolded(fold(text.toString()), scalars, ends);
}

void forEachWord(const QString& text, const std::function<void(std::u32string_view)>& visit)
{
    std::u32string scalars;
    std::vector<std::uint32_t> ends;
    splitWords(text, scalars, ends);
    std::uint32_t begin = 0;
    // Separators are not stored, so each word starts where the previous one ended.
    for (const std::uint32_t end : ends) {
        visit(std::u32string_view(scalars).substr(begin, end - begin));
        begin = end;
    }
}

std::vector<std::u32string> words(const QString& text)
{
    std::vector<std::u32string> out;
    forEachWord(text, [&out](std::u32string_view w) { out.emplace_back(w); });
    return out;
}

QStringList tokens(const QString& text)
{
    QStringList out;
    for (const std::u32string& w : words(text))
        out.append(QString::fromUcs4(w.data(), qsizetype(w.size())));
    return out;
}

} // namespace vaultSearch

namespace vMatch {

// Compares whole words, so it catches pairs the stem cut misses: "notes" has the stem "not", yet
// it is "note" plus "s".
bool isPlural(std::u32string_view base, std::u32string_view word)
{
    if (base.size() < 4 || !word.starts_with(base))
        return false;
    const std::u32string_view tail = word.substr(base.size());
    return tail == U"s" || tail == U"es";
}

bool contains(std::u32string_view haystack, std::u32string_view needle)
{
    // An empty needle would be found at position 0, hence the explicit test.
    return !needle.empty() && needle.size() <= haystack.size()
        && haystack.find(needle) != std::u32string_view::npos;
}

int distance(std::u32string_view a, std::u32string_view b, int cap)
{
    const int n = int(a.size());
    const int m = int(b.size());
    // Each missing scalar costs at least one edit, so the length difference alone can settle it.
    if (std::abs(n - m) > cap)
        return cap + 1;
    if (n == 0)
        return m;
    if (m == 0)
        return n;
    // Three rows of the table; words are short, so they normally live on the stack.
    constexpr int stackColumns = 64;
    std::array<int, 3 * (stackColumns + 1)> stackRows;
    std::vector<int> heapRows;
    int* rows = stackRows.data();
    if (m > stackColumns) {
        heapRows.resize(3 * std::size_t(m + 1));
        rows = heapRows.data();
    }
    int* twoBack = rows;
    int* previous = rows + (m + 1);
    int* current = rows + 2 * (m + 1);
    // Row 0: building j scalars from nothing takes j insertions. `twoBack` stays unset until the
    // rows rotate and is not read before i = 2.
    for (int j = 0; j <= m; ++j)
        previous[j] = j;
    for (int i = 1; i <= n; ++i) {
        current[0] = i;
        int rowMin = current[0];
        for (int j = 1; j <= m; ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            int v = std::min({ previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost });
            // Two swapped neighbours cost one edit, not two: "form" and "from" are at distance 1.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                v = std::min(v, twoBack[j - 2] + 1);
            current[j] = v;
            rowMin = std::min(rowMin, v);
        }
        // No later row can come back under the cap. A row's minimum rises by at most one per row,
        // so the row before holds nothing below the cap, and a swap from there adds one more.
        if (rowMin > cap)
            return cap + 1;
        int* spare = twoBack;
        twoBack = previous;
        previous = current;
        current = spare;
    }
    // This can be more than cap + 1 when only the last cells are high, so callers compare with the
    // cap.
    return previous[m];
}

// The tests run from strongest to weakest, so the first hit is the highest level; reordering them
// would change results.
VLevel level(const VWord& q, bool qIsLast, const VWord& t)
{
    if (q.u == t.u)
        return VLevel::exact;
    if (q.stem == t.stem || q.stem == t.u || q.u == t.stem || isPlural(t.u, q.u) || isPlural(q.u, t.u))
        return VLevel::stem;
    const size_t qn = q.u.size();
    const size_t tn = t.u.size();
    // A prefix or a contiguous run of t uses only scalars that t has.
    const bool within = (q.mask & ~t.mask) == 0;
    if (within && (qn >= 2 || qIsLast) && qn <= tn && t.u.starts_with(q.u))
        return VLevel::prefix;
    // The larger length comes first in the subtraction because the sizes are unsigned. Two edits
    // are allowed only when both words have at least 9 scalars.
    if (qn >= 5 && tn >= 5 && (qn > tn ? qn - tn : tn - qn) <= 2) {
        const int cap = qn >= 9 && tn >= 9 ? 2 : 1;
        // Each edit adds or removes at most one scalar on either side, so it flips at most two
        // bits of the masks; words further apart need no table.
        if (std::popcount(q.mask ^ t.mask) <= 2 * cap) {
            const int d = distance(q.u, t.u, cap);
            if (d >= 1 && d <= cap)
                return VLevel::nearMiss;
        }
    }
    // "link" is found inside "hyperlinks"; "ink" is too short to count.
    if (within && qn >= 4 && contains(t.u, q.u))
        return VLevel::substring;
    return VLevel::none;
}

} // namespace vMatch
} // namespace larkspan
