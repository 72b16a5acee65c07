/*
 * Reads pasted text into vault items, as JSON where it parses as such and line by line otherwise.
 * parse() picks the reader, and strings inside a JSON array go back through the line reader, so
 * both accept the same link forms. Each line goes to the first reader whose form it matches, which
 * makes the order of tests in parseLine() part of the format. The readers return raw items,
 * possibly with an empty body; parse() then passes them through sanitize(), which drops those and
 * caps the rest.
 */
#include "vault/vault_import.h"

#include "platform/text.h"
#include "vault/vault_import_clean.h"
#include "vault/vault_text.h"

#include <cmath>
#include <optional>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringList>

namespace larkspan::vaultImport {

namespace {

constexpr int lineCap = 20000;
constexpr QStringView urlTail = u".,;>\"'*";
constexpr QStringView tableRule = u"-:| \t";

// A Markdown link with a web target. Both repetitions are bounded and neither class overlaps
// the character that ends it, so a hostile line costs at most a few thousand steps per "[".
const QRegularExpression& mdLink()
{
    // Compiled once, up front, so threads only ever share a finished pattern.
    static const QRegularExpression re = [] {
        // The label may be empty but holds no brackets, and the address ends at the first closing
        // parenthesis or fails at white space.
        QRegularExpression r(QStringLiteral(R"(\[([^\]\[]{0,300})\]\((https?://[^)\s]{1,2000})\))"),
            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
        r.optimize();
        return r;
    }();
    return re;
}

Asset makeItem(QString title, QString body, QString tags, QString note)
{
    Asset a = Asset::make();
    a.title = std::move(title);
    a.body = std::move(body);
    a.tags = std::move(tags);
    a.note = std::move(note);
    return a;
}

// ---- JSON

QList<Asset> parseLines(const QString& text);

// JSON numbers (and true/false, read as 1 and 0) count as their decimal text.
std::optional<QString> scalarText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Under 2^53 a double holds whole numbers exactly and the cast to qint64 cannot overflow,
        // so 2024 gives "2024"; 1.5 takes the shortest form that reads back the same.
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9007199254740992.0)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return std::nullopt;
}

QString firstText(const QHash<QString, QJsonValue>& keys, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const auto it = keys.constFind(QLatin1String(name));
        if (it == keys.cend())
            continue;
        // A blank value counts as absent, so { "title": " ", "name": "A" } yields "A".
        if (auto t = scalarText(*it); t && !text::isBlank(*t))
            return *t;
    }
    return {};
}

QString tagsText(const QHash<QString, QJsonValue>& keys)
{
    for (const char* name : { "tags", "keywords" }) {
        const auto it = keys.constFind(QLatin1String(name));
        if (it == keys.cend())
            continue;
        // An array such as ["a", " b ", 3, null] becomes "a, b, 3". When nothing usable remains,
        // the loop goes on to the next name.
        if (it->isArray()) {
            QStringList parts;
            for (const QJsonValue& element : it->toArray()) {
                if (auto t = scalarText(element)) {
                    const QString trimmed = text::trimSpacesTabs(*t);
                    if (!trimmed.isEmpty())
                        parts.append(trimmed);
                }
            }
            if (!parts.isEmpty())
                return parts.join(QStringLiteral(", "));
        } else if (auto t = scalarText(*it); t && !text::trimSpacesTabs(*t).isEmpty()) {
            return *t;
        }
    }
    return {};
}

Asset item(const QJsonObject& object)
{
    // Keys match without regard to case; of two that differ only in case, the first seen wins.
    QHash<QString, QJsonValue> keys;
    // QJsonObject is walked in sorted key order, not in the order of the text, so "Title" is seen
    // before "title".
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key().toLower();
        if (!keys.contains(key))
            keys.insert(key, it.value());
    }
    return makeItem(firstText(keys, { "title", "name", "label" }),
        firstText(keys, { "url", "link", "href", "body", "text", "content" }), tagsText(keys),
        firstText(keys, { "note", "description", "about", "summary" }));
}

void readArray(const QJsonArray& array, QList<Asset>& out)
{
    // Elements that are neither objects nor strings are passed over, while one string may hold
    // several lines and add several items.
    for (const QJsonValue& element : array) {
        if (element.isObject())
            out.append(item(element.toObject()));
        else if (element.isString())
            out.append(parseLines(element.toString()));
    }
}

// None when the text is not JSON of an accepted shape (an array, or an object).
std::optional<QList<Asset>> parseJSON(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    QList<Asset> out;
    if (doc.isArray()) {
        readArray(doc.array(), out);
        return out;
    }
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // With an "items" array the object is a wrapper and its other keys are ignored. If "items"
        // holds anything else, the object itself is read as one item.
        if (it.value().isArray() && it.key().compare(u"items", Qt::CaseInsensitive) == 0) {
            readArray(it.value().toArray(), out);
            return out;
        }
    }
    out.append(item(object));
    return out;
}

// ---- lines

QString stripMarker(const QString& line)
{
    for (QStringView marker : { u"- ", u"* ", u"\u2022 " }) {
        if (line.startsWith(marker))
            return text::trimSpacesTabs(line.mid(marker.size()));
    }
    qsizetype digits = 0;
    while (digits < line.size() && digits < 5 && line.at(digits) >= u'0' && line.at(digits) <= u'9')
        ++digits;
    // One to four digits count as a list number, so "12) a" gives "a" and "12345. a" stays whole.
    // The length test comes first because the last test reads the character after the punctuation.
    if (digits >= 1 && digits <= 4 && digits + 1 < line.size()
        && (line.at(digits) == u'.' || line.at(digits) == u')') && line.at(digits + 1) == u' ')
        return text::trimSpacesTabs(line.mid(digits + 2));
    return line;
}

QStringList trimmedCells(const QString& row, QChar separator)
{
    QStringList cells = row.split(separator);
    for (QString& cell : cells)
        cell = text::trimSpacesTabs(cell);
    return cells;
}

Asset fromColumns(const QStringList& cells)
{
    // value() gives an empty string past the end, so short rows need no check. Five cells a, b, c,
    // d, e put "d | e" in the note.
    return makeItem(cells.value(0), cells.value(1), cells.value(2),
        cells.size() > 3 ? cells.mid(3).join(QStringLiteral(" | ")) : QString());
}

std::optional<Asset> pipeRow(const QString& line)
{
    QString row = line;
    // Without this, the outer pipe of "| a | b |" would make an empty first cell and shift the
    // columns by one.
    if (row.startsWith(u'|'))
        row.remove(0, 1);
    if (row.endsWith(u'|'))
        row.chop(1);
    if (std::all_of(row.cbegin(), row.cend(), [](QChar c) { return tableRule.contains(c); }))
        return std::nullopt;
    const QStringList cells = trimmedCells(row, u'|');
    if (cells.size() >= 2) {
        const QString first = cells[0].toLower();
        const QString second = cells[1].toLower();
        if ((first == u"title" || first == u"name")
            && (second == u"url" || second == u"link" || second == u"body"))
            return std::nullopt;
    }
    if (std::count_if(cells.cbegin(), cells.cend(), [](const QString& c) { return !c.isEmpty(); }) < 2)
        return std::nullopt;
    // A link that ends the first cell supplies both title and body, so the next cell holds tags
    // and the rest the note. With text after the link, the cell is an ordinary title.
    const QRegularExpressionMatch m = mdLink().match(cells[0]);
    if (m.hasMatch() && m.capturedEnd(0) == cells[0].size())
        return makeItem(m.captured(1), m.captured(2), cells.value(1),
            cells.size() > 2 ? cells.mid(2).join(QStringLiteral(" | ")) : QString());
    return fromColumns(cells);
}

// Where the first web address starts and the white space (or line end) that ends it.
std::optional<std::pair<qsizetype, qsizetype>> firstURLRange(const QString& line)
{
    const qsizetype plain = line.indexOf(u"http://", 0, Qt::CaseInsensitive);
    const qsizetype secure = line.indexOf(u"https://", 0, Qt::CaseInsensitive);
    qsizetype start = plain;
    if (start < 0 || (secure >= 0 && secure < start))
        start = secure;
    if (start < 0)
        return std::nullopt;
    qsizetype end = start;
    while (end < line.size() && !line.at(end).isSpace())
        ++end;
    return std::pair { start, end };
}

std::optional<Asset> parseLine(const QString& line)
{
    // Tested before tabs and pipes, so that in "[A](URL) | text" the pipe is a separator and
    // "text" becomes the note. The match may start further in: "[x] [A](URL)" skips the box and
    // gives A.
    if (line.startsWith(u'[')) {
        const QRegularExpressionMatch m = mdLink().match(line);
        if (m.hasMatch())
            return makeItem(m.captured(1), m.captured(2), {},
                vaultText::trimChars(line.mid(m.capturedEnd(0)), separators));
    }
    if (line.contains(u'\t'))
        return fromColumns(trimmedCells(line, u'\t'));
    if (line.contains(u'|'))
        return pipeRow(line);
    if (const QRegularExpressionMatch m = mdLink().match(line); m.hasMatch()) {
        static const QString noteTrim = wrapChars.toString() + emphasis.toString();
        return makeItem(
            m.captured(1), m.captured(2), {}, vaultText::trimChars(line.mid(m.capturedEnd(0)), noteTrim));
    }
    // The white-space test leaves an address followed by words to the branch below, which puts the
    // words in the note.
    if (vaultText::startsWithWebScheme(line)
        && std::none_of(line.cbegin(), line.cend(), [](QChar c) { return c.isSpace(); }))
        return makeItem(titleFromURL(line), line, {}, {});
    if (const auto range = firstURLRange(line)) {
        // A sentence's punctuation after the address is not part of it.
        QString url = vaultText::trimCharsEnd(line.mid(range->first, range->second - range->first), urlTail);
        // In "(see URL)" the parenthesis belongs to the sentence; it stays when the address has a
        // "(" of its own.
        if (url.endsWith(u')') && !url.contains(u'('))
            url.chop(1);
        QString title = vaultText::trimChars(line.left(range->first), wrapChars);
        if (title.isEmpty())
            title = titleFromURL(url);
        return makeItem(title, url, {}, vaultText::trimChars(line.mid(range->second), wrapChars));
    }
    return std::nullopt;
}

QList<Asset> parseLines(const QString& text)
{
    QList<Asset> out;
    for (const QString& raw : vaultText::splitLines(text)) {
        const QString line = text::trimSpacesTabs(vaultText::cut(raw, lineCap));
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QString content = stripMarker(line);
        if (content.isEmpty())
            continue;
        if (auto a = parseLine(content))
            out.append(std::move(*a));
    }
    return out;
}

} // namespace

QList<Asset> parse(const QString& text)
{
    const QString trimmed = text::trimWhitespace(text);
    std::optional<QList<Asset>> items;
    // A Markdown link also starts with "[". It fails as JSON and falls through to the lines,
    // whereas a valid "[]" is a result, an empty one, and does not.
    if (trimmed.startsWith(u'[') || trimmed.startsWith(u'{'))
        items = parseJSON(trimmed);
    if (!items)
        items = parseLines(trimmed);
    QList<Asset> out;
    out.reserve(items->size());
    for (const Asset& a : *items) {
        if (auto clean = sanitize(a))
            out.append(std::move(*clean));
    }
    return out;
}

} // namespace larkspan::vaultImport
