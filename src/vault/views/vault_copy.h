#pragma once

// The fixed texts of the Vault tab: the prompt a host hands any AI chat, the example request
// for another tool on this machine, and the sentence an import ends with.

#include "vault/vault_logic.h"

#include <QString>

namespace larkspan::vaultCopy {

// The 14-line prompt that asks an AI for a JSON list the import sheet reads.
QString prompt();

// A curl command for the endpoint's POST "/vault", written for the port the running endpoint
// listens on.
QString requestExample();
QString requestExample(quint16 port);

// ", N left out: your vault is full (5,000 items at most)", for the import's summary and outcome.
QString leftOutFull(int count);

// "Added 3.", "Refreshed 2.", "Added 3, refreshed 2." or the nothing-new sentence, from the
// added and updated counts; a merge that left items out for a full vault says so instead
// ("Nothing added, 2 left out: your vault is full (5,000 items at most).").
QString outcome(const VaultMergeResult& result);

} // namespace larkspan::vaultCopy
