#pragma once

// The vault's distinct words, gathered while an index is built: every text is split into
// folded words and each distinct word gets a number, in the order first met.

#include "vault/vault_words.h"

#include <cstdint>
#include <memory>
#include <QStringView>
#include <vector>

namespace larkspan {

class VaultVocabularyBuilder {
public:
    VaultVocabularyBuilder();
    ~VaultVocabularyBuilder();
    VaultVocabularyBuilder(const VaultVocabularyBuilder&) = delete;
    VaultVocabularyBuilder& operator=(const VaultVocabularyBuilder&) = delete;

    // Appends the number of each word of `text` to `words`; `dropLinkStop` leaves out the
    // words a link's host and path never count by (vaultSearch::linkStop).
    void add(QStringView text, std::vector<std::uint32_t>& words, bool dropLinkStop = false);
    // Every word met so far, by number.
    std::vector<VTok> finish() const;

private:
    class Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace larkspan
