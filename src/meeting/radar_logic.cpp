/*
 * Splits harvested texts into sender headers and message bodies in one pass, so their order
 * decides whom a body belongs to. The latest accepted header names the sender for the bodies after
 * it. Keys made of sender and body carry over between calls and stop repeats.
 */
#include "meeting/radar_logic.h"

#include "platform/text.h"

namespace larkspan::radarLogic {

namespace {

constexpr int longestHeader = 119;
constexpr int longestSender = 59;

// Names are cut at spaces of any kind and tabs, never at line breaks.
bool isSpaceOrTab(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimSenderName(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isSpaceOrTab(s.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(s.at(end - 1)))
        --end;
    return s.mid(begin, end - begin);
}

} // namespace

QString key(const QString& sender, const QString& text)
{
    return sender + QLatin1Char('|') + text;
}

bool isQuestion(const QString& text)
{
    return text.contains(QChar(0x003F)) || text.contains(QChar(0xFF1F));
}

ParseResult parse(const QList<RadarText>& texts, QSet<QString> seen, const QDateTime& now,
    qint64 composerMaxDepth, const QStringList& headerContains)
{
    ParseResult result;
    // Stays empty until a header is accepted, so earlier bodies get an empty sender.
    QString sender;
    for (const RadarText& t : texts) {
        if (t.role == QLatin1String("AXStaticText")) {
            for (const QString& marker : headerContains) {
                const qsizetype at = t.text.indexOf(marker);
                // indexOf() finds an empty marker at 0, hence the skip. With the marker " to ",
                // "Ana to Everyone" gives at = 3 and the name "Ana".
                if (marker.isEmpty() || at < 0)
                    continue;
                // A text of 120 graphemes or more leaves the earlier sender in force.
                if (text::graphemeCount(t.text) <= longestHeader) {
                    const QString name = trimSenderName(t.text.left(at));
                    if (!name.isEmpty() && text::graphemeCount(name) <= longestSender)
                        sender = name;
                }
                break;
            }
            continue;
        }
        // With a limit of 6, depth 6 is skipped and depth 7 is read.
        if (t.depth <= composerMaxDepth)
            continue;
        const QString body = text::trimWhitespace(t.text);
        if (body.isEmpty())
            continue;
        const QString k = key(sender, body);
        if (seen.contains(k))
            continue;
        seen.insert(k);
        if (isQuestion(body))
            result.found.append(ChatQuestion { QUuid::createUuid(), sender, body, now, false });
    }
    result.seen = std::move(seen);
    return result;
}

} // namespace larkspan::radarLogic
