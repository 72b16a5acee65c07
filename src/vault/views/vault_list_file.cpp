#include "vault/views/vault_list_file.h"

#include "platform/text.h"

#include <QFile>
#include <QFileInfo>

namespace larkspan::vaultListFile {

QString tooBigNote()
{
    return QStringLiteral("That file is too big to be a list of links.");
}

QString unreadableNote()
{
    return QStringLiteral("Couldn't read that file as text.");
}

VaultListFile read(const QString& path)
{
    const QFileInfo info(path);
    // A size that cannot be read (no such file, no permission) is not a refusal; reading decides.
    if (info.exists() && info.size() > maxBytes)
        return { std::nullopt, tooBigNote() };

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { std::nullopt, unreadableNote() };
    // A file that reports no size (a pipe, a device) is read no further than the limit.
    const QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        return { std::nullopt, tooBigNote() };
    if (file.error() != QFileDevice::NoError)
        return { std::nullopt, unreadableNote() };
    std::optional<QString> decoded = text::decodeUtf8(bytes);
    if (!decoded)
        return { std::nullopt, unreadableNote() };
    // The note is one line, whatever line breaks a file's name holds.
    QString name = info.fileName();
    for (QChar& c : name) {
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return { std::move(decoded), name };
}

} // namespace larkspan::vaultListFile
