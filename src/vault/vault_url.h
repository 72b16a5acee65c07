#pragma once

#include <optional>
#include <QString>

namespace larkspan::vaultURL {

// The pieces of a URL as written: nothing is lower-cased or decoded.
struct Parts {
    QString scheme;
    QString host; // a port stays part of the host
    QString path; // from the first "/" after the host, or empty
    std::optional<QString> query;
    std::optional<QString> fragment;

    friend bool operator==(const Parts&, const Parts&) = default;
};

// Splits a trimmed "scheme://[user@]host[/path][?query][#fragment]"; none without "://", with
// a scheme that is empty or holds anything but letters, numbers, "+", "-" and ".", or with an
// empty host.
std::optional<Parts> split(const QString& text);

// The host without a leading "www." (any case); the rest keeps its case.
QString withoutWWW(const QString& host);

} // namespace larkspan::vaultURL
