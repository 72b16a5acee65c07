/*
 * Turns the text of a link into one UrlCall and makes that call on a UrlTargets. parse() only
 * decides what is asked, execute() acts on it, and handle() chains the two. Foreign text yields no
 * call, while a link of ours with an unknown verb or action yields a logFailure call with the
 * reason. Sends, host actions and failures reach the targets before execute() returns; the
 * windows' verbs go through later().
 */
#include "shell/url_scheme.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QUrl>

namespace larkspan {

namespace {

const QString scheme = QStringLiteral("larkspan");

// The host as written: QUrl lower-cases it, and the verbs are compared case-sensitively.
QString verbOf(const QString& afterScheme)
{
    // Without "//" there is no authority, and the empty verb ends in parse() as an unknown verb.
    if (!afterScheme.startsWith(QLatin1String("//")))
        return {};
    QString authority = afterScheme.mid(2);
    const qsizetype end = authority.indexOf(QRegularExpression(QStringLiteral("[/?#]")));
    if (end >= 0)
        authority.truncate(end);
    // User info and port are dropped: "a@send:80" gives "send". With no "@" the index is -1, so
    // the whole authority is kept. A bracketed host has colons of its own and is left uncut.
    QString host = authority.mid(authority.lastIndexOf(u'@') + 1);
    if (!host.startsWith(u'[')) {
        const qsizetype colon = host.lastIndexOf(u':');
        if (colon >= 0)
            host.truncate(colon);
    }
    return QUrl::fromPercentEncoding(host.toUtf8());
}

QString trimmedSlashes(QString path)
{
    // Slashes inside the path stay: "/a/b/" gives "a/b".
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    while (path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The first item of the name: its decoded value, an empty optional inside when the item has no
// "=" at all, and none when there is no such item. A "+" is a plus, not a space.
std::optional<std::optional<QString>> queryItem(const QUrl& url, const QString& name)
{
    if (!url.hasQuery())
        return std::nullopt;
    // Split while still encoded, so an escaped "&" or "=" stays within its item: "q=a%26b" is one
    // item with the value "a&b".
    const QByteArray query = url.query(QUrl::FullyEncoded).toUtf8();
    for (const QByteArray& item : query.split('&')) {
        const qsizetype equals = item.indexOf('=');
        const QByteArray rawName = equals < 0 ? item : item.left(equals);
        if (QUrl::fromPercentEncoding(rawName) != name)
            continue;
        if (equals < 0)
            return std::optional<QString>();
        QString value = QUrl::fromPercentEncoding(item.mid(equals + 1));
        if (value.isNull())
            value = QLatin1String("");
        return std::optional<QString>(value);
    }
    return std::nullopt;
}

UrlCall call(UrlCall::Kind kind, const QString& text = {})
{
    UrlCall c;
    c.kind = kind;
    c.text = text;
    return c;
}

UrlCall failure(const QString& id, const QString& reason)
{
    UrlCall c = call(UrlCall::Kind::logFailure, id);
    c.reason = reason;
    return c;
}

} // namespace

bool UrlCall::deferred() const
{
    // Must agree with execute(), which chooses between a direct call and later() by its own switch
    // and does not ask this.
    switch (kind) {
    case Kind::sendPreset:
    case Kind::runHostAction:
    case Kind::logFailure:
        return false;
    default:
        return true;
    }
}

namespace urlScheme {

std::optional<UrlCall> parse(const QString& text)
{
    const QUrl url(text);
    if (!url.isValid())
        return std::nullopt;
    // The scheme is compared in the raw text because QUrl lower-cases it, which would let
    // "LARKSPAN:" through.
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0 || text.left(colon) != scheme)
        return std::nullopt;

    const QString verb = verbOf(text.mid(colon + 1));
    const QString argument = trimmedSlashes(url.path(QUrl::FullyDecoded));

    if (verb == u"send" || verb == u"dry" || verb == u"force") {
        UrlCall c = call(UrlCall::Kind::sendPreset, argument);
        c.dryRun = verb == u"dry";
        c.force = verb == u"force";
        return c;
    }
    if (verb == u"do") {
        const std::optional<HostAction> action = hostAction::fromRawValue(argument);
        if (!action)
            return failure(QStringLiteral("do:") + argument, QStringLiteral("unknown action"));
        UrlCall c = call(UrlCall::Kind::runHostAction);
        c.action = action;
        return c;
    }
    if (verb == u"panel")
        return call(UrlCall::Kind::toggleQuickPanel);
    if (verb == u"ask") {
        // Both layers are tested: no "q", a bare "q" and a blank value all give empty text, which
        // execute() takes as toggling the command bar.
        const auto q = queryItem(url, QStringLiteral("q"));
        return call(UrlCall::Kind::ask, q && *q ? (*q)->trimmed() : QString());
    }
    if (verb == u"spotlight") {
        const auto name = queryItem(url, QStringLiteral("name"));
        return call(UrlCall::Kind::spotlight, name && *name ? **name : argument);
    }
    if (verb == u"setup")
        return call(UrlCall::Kind::showOnboarding);
    if (verb == u"settings")
        return call(UrlCall::Kind::showSettings);
    return failure(QStringLiteral("url"), QStringLiteral("unknown verb ") + verb);
}

void execute(const UrlCall& call, UrlTargets& targets)
{
    switch (call.kind) {
    case UrlCall::Kind::sendPreset:
        targets.sendPreset(call.text, call.dryRun, call.force);
        return;
    case UrlCall::Kind::runHostAction:
        // parse() sets the action for this kind; the test covers a call built elsewhere without
        // one, which then does nothing.
        if (call.action)
            targets.run(*call.action);
        return;
    case UrlCall::Kind::logFailure:
        targets.logFailure(call.text, call.reason);
        return;
    case UrlCall::Kind::toggleQuickPanel:
        targets.later([&targets] { targets.toggleQuickPanel(); });
        return;
    case UrlCall::Kind::ask:
        // The text is copied into the work because the call is a local of handle() and is gone by
        // the time the work runs. The targets are held by reference and must outlive it.
        targets.later([&targets, instruction = call.text] {
            if (instruction.isEmpty())
                targets.toggleCommandBar();
            else
                targets.askProducer(instruction);
        });
        return;
    case UrlCall::Kind::spotlight:
        targets.later([&targets, name = call.text] { targets.spotlight(name); });
        return;
    case UrlCall::Kind::showOnboarding:
        targets.later([&targets] { targets.showOnboarding(); });
        return;
    case UrlCall::Kind::showSettings:
        targets.later([&targets] { targets.showSettings(); });
        return;
    }
}

void handle(const QString& text, UrlTargets& targets)
{
    if (const auto call = parse(text))
        execute(*call, targets);
}

} // namespace urlScheme

} // namespace larkspan
