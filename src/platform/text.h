#pragma once

// The one Unicode layer of the project: every trim, count, cut and case change goes through
// here, built on QtCore (QString, QTextBoundaryFinder), so all subsystems agree on what a
// "character" is.

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace larkspan::text {

// Spaces and tabs only, at both ends.
QString trimSpacesTabs(const QString& s);
// White space and line breaks (any Unicode space, CR, LF, NEL, …) at both ends.
QString trimWhitespace(const QString& s);
bool isBlank(const QString& s);

// User-perceived characters (extended grapheme clusters): an emoji with a modifier counts once.
int graphemeCount(const QString& s);
// The first n grapheme clusters (all of s when it has fewer).
QString graphemePrefix(const QString& s, int n);

// Unicode scalars (code points), as the vault's word lengths count them.
int scalarCount(const QString& s);

QString lower(const QString& s);
QString caseFold(const QString& s);

// ISO 8601 in UTC with whole seconds and "Z": 2025-03-04T09:15:30Z.
QString isoUtc(const QDateTime& t);
std::optional<QDateTime> parseIsoUtc(const QString& s);
// The same moment written for a file name, every ":" as "-": 2025-03-04T09-15-30Z.
QString isoUtcForFileName(const QDateTime& t);

// Strict UTF-8: no value when the bytes are not valid UTF-8. A leading byte-order mark is dropped.
std::optional<QString> decodeUtf8(const QByteArray& bytes);

// Strict percent-decoding of a URL piece: a stray "%", a bad hex digit or decoded bytes that are
// not UTF-8 give no value. "+" stays "+"; a leading byte-order mark stays, as it arrived.
std::optional<QString> percentDecoded(const QString& piece);

// A new random UUID in the upper-case form the stored files use.
QString newUuid();

} // namespace larkspan::text
