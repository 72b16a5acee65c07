#include "meeting/meet_chat_posts.h"

#include "platform/text.h"

#include <algorithm>
#include <QHash>

namespace larkspan::meetPosts {

namespace {

constexpr int quotedLength = 60;

const QString sentToMeet = QStringLiteral("Sent to Google Meet chat");

} // namespace

Posted since(const QStringList& before, const QStringList& after, const QString& message)
{
    QHash<QString, int> earlier;
    for (const QString& entry : before)
        ++earlier[entry.simplified()];
    const QString wanted = message.simplified();
    Posted posted;
    for (const QString& entry : after) {
        const QString simple = entry.simplified();
        if (simple.isEmpty())
            continue;
        if (int& count = earlier[simple]; count > 0) {
            --count;
            continue;
        }
        if (simple == wanted)
            ++posted.message;
        else
            posted.others << simple;
    }
    return posted;
}

QString quote(const QString& text)
{
    const QString line = text.simplified();
    const QString cut = text::graphemePrefix(line, quotedLength);
    return u'\'' + cut + (cut.size() < line.size() ? QStringLiteral("…") : QString()) + u'\'';
}

EngineResult told(
    const EngineResult& engine, const Posted& posted, const QString& boxTail, const QString& message)
{
    if (posted.others.isEmpty()) {
        if (posted.message > 0 && !engine.ok)
            return EngineResult::success(sentToMeet + boxTail);
        return engine;
    }
    QStringList quotes;
    for (const QString& other : posted.others)
        quotes << quote(other);
    QString list = quotes.last();
    if (quotes.size() > 1)
        list = quotes.mid(0, quotes.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + list;
    QString sentence = QStringLiteral("Your own typing reached the Meet chat: ") + list
        + (quotes.size() > 1 ? QStringLiteral(" were posted") : QStringLiteral(" was posted"));
    if (posted.message > 0)
        return EngineResult::success(sentence + QStringLiteral("; the message was sent") + boxTail);
    // The send's own Return can go off with a letter of theirs that came in just before it: the box
    // cleared, but what left it was a mix.
    if (std::any_of(posted.others.begin(), posted.others.end(),
            [&](const QString& other) { return other.contains(message.simplified()); })) {
        return { false, engine.ok ? toInt(ResultCode::notConfirmed) : engine.code,
            sentence + QStringLiteral("; the message was not sent on its own") + boxTail };
    }
    // The box cleared after Return though the chat does not show the message.
    if (engine.ok)
        return EngineResult::success(sentence
            + QStringLiteral("; the message was sent — worth a glance to confirm it posted") + boxTail);
    return { false, engine.code, sentence + QStringLiteral("; the message was not sent") + boxTail };
}

} // namespace larkspan::meetPosts
