#pragma once

// The vault's words, gathered while an index is built: every text is split into folded words,
// each distinct word gets a number, in the order first met, and the texts become one list of
// word numbers.

#include "vault/vault_words.h"

#include <cstdint>
#include <memory>
#include <QStringView>
#include <vector>

namespace larkspan {

// The distinct words of an index, by number. The words view `scalars` and `stems`, which are
// filled before the views are made and never resized; moving the vocabulary keeps them valid.
struct VaultVocabulary {
    std::vector<char32_t> scalars;
    std::vector<char32_t> stems; // the stems that are no prefix of their word ("cities" → "city")
    std::vector<VWord> words;
};

class VaultVocabularyBuilder {
public:
    VaultVocabularyBuilder();
    ~VaultVocabularyBuilder();
    VaultVocabularyBuilder(const VaultVocabularyBuilder&) = delete;
    VaultVocabularyBuilder& operator=(const VaultVocabularyBuilder&) = delete;

    // Adds the words of `text` to the word list; `dropLinkStop` leaves out the words a link's
    // host and path never count by (vaultSearch::linkStop).
    void add(QStringView text, bool dropLinkStop = false);
    // How many words the list holds.
    std::size_t size() const;
    // Room in the list for this many words, made ahead.
    void reserve(std::size_t words);

    // Takes in the distinct words of `later`, a builder given the texts that follow this one's,
    // numbering them as one builder given every text would. `later`'s own list then reads in
    // that numbering through takeWords(), which may run on any thread.
    void append(VaultVocabularyBuilder& later);
    // The word list, each word's number in the order added; renumbered for the builder this one
    // was appended to, if any.
    std::vector<std::uint32_t> takeWords();

    struct Result {
        VaultVocabulary vocabulary;
        std::vector<std::uint32_t> words; // as takeWords()
    };
    // The word list and every distinct word by number; the builder starts afresh afterwards.
    Result finish();

private:
    class Impl;
    struct Spares;
    static Spares& spares();
    std::unique_ptr<Impl> d_;
};

} // namespace larkspan
