#include "meeting/meet_chat_posts.h"

#include "platform/text.h"

#include <algorithm>
#include <QHash>
#include <QRegularExpression>

namespace larkspan::meetPosts {

namespace {

constexpr int quotedLength = 60;

const QString sentToMeet = QStringLiteral("Sent to Google Meet chat");
const QString worthAGlance = QStringLiteral(" — worth a glance to confirm it posted");

using Kind = ChatNode::Kind;

// A page wraps what it shows in containers of one child each: they say nothing of the layout.
const ChatNode& unwrapped(const ChatNode& node)
{
    const ChatNode* at = &node;
    while (at->children.size() == 1 && at->children.first().kind == Kind::block)
        at = &at->children.first();
    return *at;
}

void collectText(const ChatNode& node, QString& into)
{
    if (node.kind == Kind::text)
        into += u' ' + node.text;
    for (const ChatNode& child : node.children)
        collectText(child, into);
}

void collectBlocks(const ChatNode& node, QStringList& into)
{
    const bool holdsBlocks = std::any_of(node.children.cbegin(), node.children.cend(),
        [](const ChatNode& child) { return child.kind == Kind::block; });
    if (!holdsBlocks) {
        QString text;
        collectText(node, text);
        if (const QString line = text.simplified(); !line.isEmpty())
            into << line;
        return;
    }
    // Beside blocks, a text of its own is a line of its own.
    for (const ChatNode& child : node.children)
        collectBlocks(child, into);
}

// A sender header: the name and the time, each a line of its own, nothing laid out below them.
bool isHeader(const ChatNode& node)
{
    if (node.kind != Kind::block)
        return false;
    for (const ChatNode& child : node.children) {
        if (std::any_of(child.children.cbegin(), child.children.cend(),
                [](const ChatNode& below) { return below.kind == Kind::block; }))
            return false;
    }
    const qsizetype lines = blockTexts(node).size();
    return lines == 1 || lines == 2;
}

// A time as a sender header shows it: "10:41", "10:41 AM", "上午10:41".
bool looksLikeTime(const QString& text)
{
    static const QRegularExpression time(QStringLiteral("^\\D{0,6}\\d{1,2}[:.]\\d{2}\\D{0,6}$"));
    return time.match(text).hasMatch();
}

// The posts of one sender's group: its header, then one block per message.
std::optional<QList<Post>> groupIn(const ChatNode& item)
{
    const ChatNode& group = unwrapped(item);
    if (group.children.size() < 2 || !isHeader(group.children.first()))
        return std::nullopt;
    const QStringList header = blockTexts(group.children.first());
    qsizetype first = 1;
    // A browser may leave out the header's own container: then the name and the time are the
    // group's first two lines.
    if (header.size() == 1 && group.children.size() > 2) {
        const QStringList next = blockTexts(group.children[1]);
        if (next.size() == 1 && looksLikeTime(next.first()))
            first = 2;
    }
    const QString sender = header.first();
    QList<Post> posts;
    for (qsizetype i = first; i < group.children.size(); ++i) {
        for (const QString& text : blockTexts(group.children[i]))
            posts << Post { sender, text };
    }
    if (posts.isEmpty())
        return std::nullopt;
    return posts;
}

bool named(const QString& sender, const QStringList& names)
{
    return std::any_of(names.cbegin(), names.cend(),
        [&](const QString& name) { return sender.compare(name.simplified(), Qt::CaseInsensitive) == 0; });
}

// The texts of the host's posts, or of everything shown where the chat does not say who posted.
QStringList countedTexts(const ChatReading& reading, bool bySender, const QStringList& ownNames)
{
    QStringList texts;
    if (!bySender) {
        for (const QString& text : reading.texts)
            texts << text.simplified();
        return texts;
    }
    for (const Post& post : reading.posts.value_or(QList<Post>())) {
        if (named(post.sender, ownNames))
            texts << post.text.simplified();
    }
    return texts;
}

} // namespace

QStringList blockTexts(const ChatNode& node)
{
    QStringList texts;
    collectBlocks(node, texts);
    return texts;
}

std::optional<QList<Post>> postsIn(const ChatNode& list)
{
    // The level whose children are the sender groups lies somewhere down the list's wrappers.
    const ChatNode* level = &list;
    while (std::none_of(level->children.cbegin(), level->children.cend(),
        [](const ChatNode& item) { return groupIn(item).has_value(); })) {
        if (level->children.size() != 1 || level->children.first().kind != Kind::block)
            break;
        level = &level->children.first();
    }
    QList<Post> posts;
    bool groups = false;
    for (const ChatNode& item : level->children) {
        if (const auto group = groupIn(item)) {
            groups = true;
            posts += *group;
        }
    }
    if (!groups && !blockTexts(list).isEmpty())
        return std::nullopt;
    return posts;
}

ChatReading heldBefore(const ChatReading& reading, const QStringList& shownBefore)
{
    if (!reading.posts)
        return reading;
    QStringList shown;
    for (const QString& text : shownBefore) {
        if (const QString line = text.simplified(); !line.isEmpty())
            shown << line;
    }
    // How often a text shows as a run of consecutive texts of the window.
    auto runsOf = [&](const QString& text) {
        int runs = 0;
        for (qsizetype start = 0; start < shown.size(); ++start) {
            QString joined;
            for (qsizetype end = start; end < shown.size() && joined.size() < text.size(); ++end) {
                joined += (joined.isEmpty() ? QString() : QStringLiteral(" ")) + shown[end];
                if (joined == text) {
                    ++runs;
                    break;
                }
            }
        }
        return runs;
    };
    QHash<QString, int> left;
    ChatReading held = reading;
    held.posts->clear();
    for (const Post& post : *reading.posts) {
        const QString text = post.text.simplified();
        auto found = left.find(text);
        if (found == left.end())
            found = left.insert(text, runsOf(text));
        if (*found > 0) {
            --*found;
            *held.posts << post;
        }
    }
    return held;
}

Posted since(
    const ChatReading& before, const ChatReading& after, const QString& message, const QStringList& ownNames)
{
    Posted posted;
    // A list that showed no sender header yet held no one's posts; a window whose list could not
    // be found says nothing of whose they were.
    posted.bySender = after.posts.has_value() && after.fromList && before.fromList;
    QHash<QString, int> earlier;
    for (const QString& text : countedTexts(before, posted.bySender, ownNames))
        ++earlier[text];
    const QString wanted = message.simplified();
    for (const QString& text : countedTexts(after, posted.bySender, ownNames)) {
        if (text.isEmpty())
            continue;
        if (int& count = earlier[text]; count > 0) {
            --count;
            continue;
        }
        if (text == wanted)
            ++posted.message;
        else if (posted.bySender)
            posted.others << text;
        // Where the chat does not say who posted what, a new line that holds the message with more
        // around it is still this send's post: letters of the host's went out with it, by the send's
        // Return or by their own.
        else if (!wanted.isEmpty() && text.contains(wanted))
            posted.others << text;
        // Any other new post of a list that does not say who posted it may be theirs as well as
        // anyone's. A whole window's texts are no posts (a clock ticks there).
        else if (before.fromList && after.fromList)
            posted.unattributed << text;
    }
    return posted;
}

QString quote(const QString& text)
{
    const QString line = text.simplified();
    const QString cut = text::graphemePrefix(line, quotedLength);
    return u'\'' + cut + (cut.size() < line.size() ? QStringLiteral("…") : QString()) + u'\'';
}

namespace {

// Posts as a sentence lists them: 'a', 'b' and 'c'.
QString quotedList(const QStringList& posts)
{
    QStringList quotes;
    for (const QString& post : posts)
        quotes << quote(post);
    QString list = quotes.last();
    if (quotes.size() > 1)
        list = quotes.mid(0, quotes.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + list;
    return list;
}

// What the send and the host's own posts came to.
EngineResult toldOfOwnPosts(
    const EngineResult& engine, const Posted& posted, const QString& boxTail, const QString& message)
{
    if (posted.others.isEmpty()) {
        if (posted.message > 0 && !engine.ok)
            return EngineResult::success(sentToMeet + boxTail);
        // Where the chat shows who posted what, it says whether the message is there.
        if (engine.ok && posted.bySender && engine.message.startsWith(sentToMeet)) {
            QString rest = engine.message.mid(sentToMeet.size());
            if (rest.startsWith(worthAGlance))
                rest = rest.mid(worthAGlance.size());
            return EngineResult::success(sentToMeet + (posted.message > 0 ? QString() : worthAGlance) + rest);
        }
        return engine;
    }
    QString sentence = QStringLiteral("Your own typing reached the Meet chat: ") + quotedList(posted.others)
        + (posted.others.size() > 1 ? QStringLiteral(" were posted") : QStringLiteral(" was posted"));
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

} // namespace

EngineResult told(
    const EngineResult& engine, const Posted& posted, const QString& boxTail, const QString& message)
{
    EngineResult result = toldOfOwnPosts(engine, posted, boxTail, message);
    if (!posted.unattributed.isEmpty()) {
        result.message += QStringLiteral("; new in the chat during the send, from you or someone else: ")
            + quotedList(posted.unattributed);
    }
    return result;
}

} // namespace larkspan::meetPosts
