#pragma once

#include <optional>
#include <QString>

namespace larkspan::tokenStore {

// The application's few secrets, kept in the system's secret store (never in presets.json),
// one item per account under one service name. Every call may wait for the store (and for a
// person answering its dialog): never make one on the main thread.
inline const QString service = QStringLiteral("com.quorvane.larkspan");
inline const QString kimiAccount = QStringLiteral("kimi-api-key");
inline const QString zoomRefreshAccount = QStringLiteral("zoom-refresh-token");

// White space removed everywhere, then straight quotes trimmed from both ends: a key pasted
// with a line break, inner spaces or quotes is kept bare.
QString sanitize(const QString& value);

// False without touching the store when the value sanitises to nothing, or when the store
// refused it (the previous value then stays).
bool save(const QString& value, const QString& account);
// The sanitised value; none when missing, unreadable, not UTF-8 or empty.
std::optional<QString> load(const QString& account);
// As load(), but the item is read only once the store has said, without opening or unlocking
// anything, that it is there: where nothing is stored nothing is opened, so a keyring never
// set up on this account shows no dialog for it. A store that cannot say is read.
std::optional<QString> loadIfStored(const QString& account);
void remove(const QString& account);
// Whether an item is stored for the account, asked without opening or unlocking the store
// where it allows that.
bool isStored(const QString& account);

// A token an earlier version stored; only ever checked for and removed.
bool legacyClaudeTokenExists();
void removeLegacyClaudeToken();

} // namespace larkspan::tokenStore
