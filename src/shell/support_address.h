#pragma once

#include <optional>
#include <QString>
#include <QUrl>

namespace larkspan {

// The product's support contact address, a value of the build (LARKSPAN_SUPPORT_URL), not a
// setting. The start-up alert about unreadable saved messages and the Help tab open it.
inline const QString supportContactAddress = QStringLiteral(LARKSPAN_SUPPORT_URL);
// The Help tab's help page and privacy policy, values of the build beside it.
inline const QString helpPageAddress = QStringLiteral(LARKSPAN_HELP_URL);
inline const QString privacyPolicyAddress = QStringLiteral(LARKSPAN_PRIVACY_URL);

// The address as a link to open: none when it does not form a URL with a scheme.
inline std::optional<QUrl> linkOf(const QString& address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

} // namespace larkspan
