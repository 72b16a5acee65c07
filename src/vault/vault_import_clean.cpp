/*
 * Turns a raw imported item into one fit to store, and derives titles from addresses. sanitize()
 * strips unprintable characters first, then trims the fields, splits a description off a link,
 * fills a missing title and applies the caps to title, tags and note last. That order matters
 * because the middle steps can fill the title and note from the body.
 */
#include "vault/vault_import_clean.h"

#include "platform/text.h"
#include "vault/vault_import.h"
#include "vault/vault_text.h"
#include "vault/vault_url.h"

#include <QStringDecoder>
#include <QStringList>

namespace larkspan::vaultImport {

namespace {

constexpr int titleCap = 200;
constexpr int tagsCap = 300;
constexpr int noteCap = 500;
constexpr int bodyCap = 4000;
constexpr int fallbackTitleChars = 60;
constexpr QStringView titleTrim = u" \t*`";

bool isUnprintable(QChar c)
{
    const char16_t u = c.unicode();
    // These are control characters too, so they must pass before the category test; oneLine()
    // later needs the line breaks to tell lines apart.
    if (u == u'\t' || u == u'\n' || u == u'\r')
        return false;
    return c.category() == QChar::Other_Control || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}

// "guide.html" → "guide"; only a short alphanumeric extension after a dot that is not first.
QString withoutExtension(const QString& piece)
{
    const qsizetype dot = piece.lastIndexOf(u'.');
    if (dot <= 0)
        return piece;
    const QString ext = piece.mid(dot + 1);
    const int length = text::graphemeCount(ext);
    // The extension must start with a letter, so "v1.2" stays whole, while "a.tar.gz" becomes
    // "a.tar".
    if (length < 1 || length > 5 || !ext.at(0).isLetter())
        return piece;
    for (QChar c : ext) {
        if (!c.isLetter() && !c.isDigit())
            return piece;
    }
    return piece.left(dot);
}

} // namespace

QString printable(const QString& text)
{
    qsizetype first = 0;
    while (first < text.size() && !isUnprintable(text.at(first)))
        ++first;
    // Unchanged text returns as a shared QString, with no new buffer.
    if (first == text.size())
        return text;
    QString out = text.left(first);
    out.reserve(text.size());
    for (qsizetype i = first; i < text.size(); ++i) {
        if (!isUnprintable(text.at(i)))
            out.append(text.at(i));
    }
    return out;
}

QString oneLine(const QString& text)
{
    QStringList kept;
    for (const QString& piece : vaultText::splitLines(text)) {
        const QString trimmed = text::trimSpacesTabs(piece);
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    return kept.join(u' ');
}

QString titleFromURL(const QString& url)
{
    const auto parts = vaultURL::split(url);
    if (!parts)
        return {};
    const QStringList pieces = parts->path.split(u'/', Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) {
        QString last = pieces.last();
        // Decoding comes after the split, so an encoded slash does not make a new piece, and
        // before the replacements, so "a%2Db" becomes "a b".
        if (auto decoded = text::percentDecoded(last))
            last = *decoded;
        last = withoutExtension(last);
        last.replace(u'-', u' ').replace(u'_', u' ');
        last = last.simplified();
        if (!last.isEmpty())
            return last;
    }
    return parts->host;
}

std::optional<Asset> sanitize(const Asset& item)
{
    Asset out;
    out.title = vaultText::trimChars(oneLine(printable(item.title)), titleTrim);
    out.tags = oneLine(printable(item.tags));
    out.note = vaultText::trimChars(oneLine(printable(item.note)), titleTrim);
    out.body = text::trimWhitespace(printable(item.body));
    // A body is required: a title or note alone does not save the item.
    if (out.body.isEmpty())
        return std::nullopt;

    const bool link = vaultText::startsWithWebScheme(out.body);
    if (link) {
        // Whatever follows the address is a description, not part of the link.
        const auto space
            = std::find_if(out.body.cbegin(), out.body.cend(), [](QChar c) { return c.isSpace(); });
        // For "URL - my page" the body becomes URL and the note "my page", unless the item already
        // had a note, in which case the words are dropped.
        if (space != out.body.cend()) {
            const qsizetype at = space - out.body.cbegin();
            const QString rest = vaultText::trimChars(oneLine(out.body.mid(at)), wrapChars);
            out.body.truncate(at);
            if (out.note.isEmpty())
                out.note = rest;
        }
    }
    out.body = vaultText::cut(out.body, bodyCap);

    if (out.title.isEmpty() && link)
        out.title = titleFromURL(out.body);
    if (out.title.isEmpty())
        out.title = vaultText::cut(oneLine(out.body), fallbackTitleChars);

    // The title and note may have just been taken from the body, so their caps wait until here.
    out.title = vaultText::cut(out.title, titleCap);
    out.tags = vaultText::cut(out.tags, tagsCap);
    out.note = vaultText::cut(out.note, noteCap);
    out.id = text::newUuid();
    return out;
}

} // namespace larkspan::vaultImport
