/*
 * Supplies fixed web addresses and opens a given address through the user session's workspace.
 * Each macro has a default that a build can replace by defining it first.
 */
#include "shell/help_links.h"

#include "platform/user_session.h"

#include <QUrl>

#ifndef LARKSPAN_HELP_URL
#define LARKSPAN_HELP_URL "https://larkspan.app/help"
#endif
#ifndef LARKSPAN_SUPPORT_URL
#define LARKSPAN_SUPPORT_URL "https://larkspan.app/support"
#endif
#ifndef LARKSPAN_PRIVACY_URL
#define LARKSPAN_PRIVACY_URL "https://larkspan.app/privacy"
#endif

namespace larkspan::helpLinks {

QString helpPage()
{
    return QStringLiteral(LARKSPAN_HELP_URL);
}

QString supportContact()
{
    return QStringLiteral(LARKSPAN_SUPPORT_URL);
}

QString privacyPolicy()
{
    return QStringLiteral(LARKSPAN_PRIVACY_URL);
}

bool open(const QString& address)
{
    // Strict mode rejects malformed text instead of repairing it. "help/page" still parses, as a
    // relative URL, so the scheme needs its own test.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return platform::userSession().workspace().openUrl(url);
}

} // namespace larkspan::helpLinks
