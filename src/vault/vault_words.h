#pragma once

// Words and word comparison for the vault's search: folding, splitting into scalar arrays,
// plural stems and the graded match levels.

#include <array>
#include <cstdint>
#include <functional>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <string>
#include <string_view>
#include <vector>

namespace larkspan {

// A word as the match compares it: its scalars, its plural stem and its scalar mask, viewing
// storage that outlives it (a VTok, or an index's vocabulary).
struct VWord {
    std::u32string_view u;
    std::u32string_view stem;
    // One bit per scalar value modulo 64: a cheap test that rules out most comparisons (a word
    // cannot contain a scalar whose bit the other lacks).
    std::uint64_t mask = 0;
};

// One word as Unicode scalars, with its plural stem prepared once.
struct VTok {
    std::u32string u;
    std::u32string stem;
    std::uint64_t mask = 0; // as VWord::mask

    explicit VTok(std::u32string word);

    VWord view() const { return VWord { u, stem, mask }; }
    // The bits of VWord::mask for `word`.
    static std::uint64_t maskOf(std::u32string_view word);

    // "cities" → "city", "boxes" → "box", "links" → "link"; words under 4 scalars or not
    // ending in "s" are their own stem.
    static std::u32string stripPlural(const std::u32string& word);
    // The same stem as a cut: the word's first `keep` scalars, then "y" when `addY`.
    struct PluralCut {
        std::size_t keep;
        bool addY;
    };
    static PluralCut pluralCut(std::u32string_view word);
};

// How well one query word matches one item word, weakest first.
enum class VLevel : std::uint8_t { none, substring, nearMiss, prefix, stem, exact };

double levelValue(VLevel level);

namespace vaultSearch {

// Case folding turns A–Z into a–z and leaves the rest of ASCII alone, and nothing below U+00C0
// decomposes, so for ASCII text folding and splitting need no Unicode tables: each character
// is either a word character (given here folded) or a separator (0).
inline constexpr std::array<char16_t, 128> asciiWordChars = [] {
    std::array<char16_t, 128> table {};
    for (char16_t c = u'0'; c <= u'9'; ++c)
        table[c] = c;
    for (char16_t c = u'a'; c <= u'z'; ++c)
        table[c] = c;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        table[c] = c + (u'a' - u'A');
    return table;
}();

// Every unit of `text` is below U+0080.
bool isAscii(QStringView text);

// Case- and accent-folded, without a locale: "Café" and "CAFE" both become "cafe".
QString fold(const QString& text);
// The folded text's maximal runs of letters, marks and numbers, as scalar arrays.
std::vector<std::u32string> words(const QString& text);
// The same words handed over one by one; each view is valid only during its call.
void forEachWord(const QString& text, const std::function<void(std::u32string_view)>& visit);
// The same words written into reusable buffers: their scalars one after another in `scalars`
// and the end of each word in `ends` (both cleared first). Plain ASCII text is folded and split
// in one pass without a copy, so an index build splitting many texts allocates almost nothing.
void splitWords(QStringView text, std::u32string& scalars, std::vector<std::uint32_t>& ends);
// The same words as texts.
QStringList tokens(const QString& text);

} // namespace vaultSearch

namespace vMatch {

// `word` is `base` followed by "s" or "es", and `base` has at least 4 scalars.
bool isPlural(std::u32string_view base, std::u32string_view word);
// `needle` is non-empty, no longer than `haystack`, and occurs in it as a contiguous run.
bool contains(std::u32string_view haystack, std::u32string_view needle);
// Optimal-string-alignment distance over scalars; cap + 1 as soon as it must exceed the cap.
int distance(std::u32string_view a, std::u32string_view b, int cap);
// The highest level at which query word q matches item word t; `qIsLast` allows a one-scalar
// prefix for the word being typed.
VLevel level(const VWord& q, bool qIsLast, const VWord& t);
inline VLevel level(const VTok& q, bool qIsLast, const VTok& t)
{
    return level(q.view(), qIsLast, t.view());
}

} // namespace vMatch
} // namespace larkspan
