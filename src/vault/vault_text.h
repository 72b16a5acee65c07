#pragma once

// Small text helpers shared by the vault's search, import and merge rules. Every cap and cut is
// counted in user-perceived characters through platform/text.h; these only add the vault's own
// character sets and orderings on top.

#include <QString>
#include <QStringList>
#include <QStringView>

namespace larkspan::vaultText {

// Line feed, vertical tab, form feed, carriage return, next line, line and paragraph separator.
bool isLineBreak(QChar c);
// Pieces between line breaks, empty ones kept.
QStringList splitLines(const QString& s);

// The first n user-perceived characters (all of s when shorter); cheap when s is short.
QString cut(const QString& s, int n);

// Removes the characters of `set` from both ends.
QString trimChars(const QString& s, QStringView set);
// Removes the characters of `set` from the end only.
QString trimCharsEnd(const QString& s, QStringView set);

// Every run of white space (line breaks included) becomes one space; nothing is trimmed.
QString collapseWhitespace(const QString& s);

// Compares by Unicode scalar values, not UTF-16 units (they differ above the surrogates).
int compareScalars(QStringView a, QStringView b);
// The same, reading A–Z in a text marked `lowerA` or `lowerB` as a–z: for an ASCII text that is
// comparing its lower-case form without making it.
int compareScalars(QStringView a, bool lowerA, QStringView b, bool lowerB);

// Case-insensitive test for "http://" or "https://" at the start.
bool startsWithWebScheme(QStringView s);

} // namespace larkspan::vaultText
