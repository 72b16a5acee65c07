#include "producer/reply_text_rules.h"

#include "platform/text.h"

#include <QStringList>

namespace larkspan {

namespace blockerHeuristic {

namespace {

const QStringList capability = { "permission", "access to", "web search", "websearch", "web fetch",
    "webfetch", "web_search", "web_fetch", "search access", "internet access", "mcp", "api key", "credential",
    "not authorized", "unauthorized", "tool access", "allowedtools", "granted access" };

const QStringList lacking = { "i need", "i don't have", "i do not have", "i dont have", "i lack",
    "i'm unable", "i am unable", "im unable", "i cannot", "i can't", "i cant", "i was unable",
    "i wasn't able", "i was not able", "unable to access" };

const QStringList hostAsk = { "can you grant", "could you grant", "please grant", "can you enable",
    "could you enable", "please enable", "can you give me", "please provide", "let me know if you can" };

bool containsAny(const QString& haystack, const QStringList& phrases)
{
    for (const auto& phrase : phrases) {
        if (haystack.contains(phrase))
            return true;
    }
    return false;
}

} // namespace

bool looksLikeBlocker(const QString& text)
{
    const QString lowered = text::lower(text);
    if (!containsAny(lowered, capability))
        return false;
    return containsAny(lowered, lacking) || containsAny(lowered, hostAsk);
}

} // namespace blockerHeuristic

namespace draftVoice {

namespace {

const QStringList exact = { "sure", "of course", "absolutely", "certainly", "got it", "done", "here you go",
    "here it is", "found it", "as requested", "per your request", "no problem", "happy to help" };

const QStringList prefixes = { "i found it", "i found the", "i've found the", "i have found the",
    "i located the", "i've located the", "i tracked down the", "i dug up the", "here's the", "here is the",
    "here's what i found", "here's what i've found", "based on my search", "based on my research",
    "after searching", "i searched and found", "the article you asked for", "the link you asked for",
    "the essay you asked for" };

bool isOpenerPunctuation(QChar c)
{
    return c == u'!' || c == u',' || c == u'.' || c == QChar(0x2026);
}

QString trimOpenerPunctuation(const QString& s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isOpenerPunctuation(s[begin]))
        ++begin;
    while (end > begin && isOpenerPunctuation(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

} // namespace

QString tidy(const QString& text)
{
    const QString trimmed = text::trimWhitespace(text);
    qsizetype separator = -1;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed[i];
        if (c == u':' || c == QChar(0x2014) || c == u'\n') {
            separator = i;
            break;
        }
    }
    if (separator < 0)
        return trimmed;

    const QString opener = trimOpenerPunctuation(text::lower(text::trimSpacesTabs(trimmed.left(separator))));
    if (text::graphemeCount(opener) > 40)
        return trimmed;

    bool listed = exact.contains(opener);
    for (qsizetype i = 0; !listed && i < prefixes.size(); ++i)
        listed = opener.startsWith(prefixes[i]);
    if (!listed)
        return trimmed;

    const QString rest = text::trimWhitespace(trimmed.mid(separator + 1));
    return text::graphemeCount(rest) >= 8 ? rest : trimmed;
}

} // namespace draftVoice

} // namespace larkspan
