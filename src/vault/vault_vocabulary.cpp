#include "vault/vault_vocabulary.h"

#include "vault/vault_search.h"

#include <algorithm>

namespace larkspan {

// The split reuses one pair of buffers. Every slot of the open-addressing table carries a key:
// a word of at most 16 scalars below U+0100 (almost every word) is packed into the key itself,
// so finding it touches one slot and nothing else; any other word keys by its hash and is then
// compared with the copy kept in the pool of new words. A word seen before costs a few
// instructions and one slot read, never an allocation.
class VaultVocabularyBuilder::Impl {
public:
    void add(QStringView text, std::vector<std::uint32_t>& words, bool dropLinkStop)
    {
        // Keys first, with a prefetch of each word's slot, then the lookups: the table outgrows
        // the caches of a large vault, and the reads of a whole field then overlap.
        pending_.clear();
        if (vaultSearch::isAscii(text)) {
            keyAscii(text, dropLinkStop);
        } else {
            vaultSearch::splitWords(text, scalars_, ends_);
            std::uint32_t begin = 0;
            for (const std::uint32_t end : ends_) {
                const std::u32string_view w(scalars_.data() + begin, end - begin);
                begin = end;
                const Key key = keyOf(w);
                if (!dropLinkStop || !isLinkStop(key))
                    pending_.push_back({ key, 0, w.data(), nullptr, w.size() });
            }
        }
        if ((wordCount() + pending_.size()) * 2 > slots_.size())
            grow(wordCount() + pending_.size());
        const std::size_t mask = slots_.size() - 1;
        for (Pending& p : pending_) {
            p.hash = hashOf(p.key);
            __builtin_prefetch(&slots_[p.hash & mask]);
        }
        for (const Pending& p : pending_)
            words.push_back(intern(p));
    }

    std::vector<VTok> finish() const
    {
        std::vector<VTok> vocab;
        vocab.reserve(wordCount());
        for (std::uint32_t id = 0; id < wordCount(); ++id)
            vocab.emplace_back(std::u32string(pooled(id)));
        return vocab;
    }

private:
    static constexpr std::uint32_t hashedFlag = 0x8000'0000;
    static constexpr std::size_t packedScalars = 16;

    struct Key {
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        std::uint32_t length = 0; // scalars, with hashedFlag when `a` holds the hash instead
        std::uint32_t id = 0; // in the table: vocabulary id + 1; 0 is an empty slot
    };
    using Slot = Key;

    // A word waiting for its lookup: its scalars, or its ASCII units still to be folded.
    struct Pending {
        Key key;
        std::size_t hash;
        const char32_t* scalars;
        const char16_t* ascii;
        std::size_t length;

        bool sameAs(std::u32string_view other) const
        {
            if (scalars)
                return std::u32string_view(scalars, length) == other;
            if (other.size() != length)
                return false;
            for (std::size_t i = 0; i < length; ++i) {
                if (other[i] != vaultSearch::asciiWordChars[ascii[i]])
                    return false;
            }
            return true;
        }

        void appendTo(std::u32string& out) const
        {
            if (scalars) {
                out.append(scalars, length);
                return;
            }
            for (std::size_t i = 0; i < length; ++i)
                out.push_back(vaultSearch::asciiWordChars[ascii[i]]);
        }
    };

    // Splits, folds and keys ASCII text in one pass: the same words and keys as the general
    // split followed by keyOf, without writing the scalars anywhere.
    void keyAscii(QStringView text, bool dropLinkStop)
    {
        const char16_t* units = text.utf16();
        const qsizetype n = text.size();
        const auto& fold = vaultSearch::asciiWordChars;
        qsizetype i = 0;
        while (true) {
            while (i < n && fold[units[i]] == 0)
                ++i;
            if (i == n)
                return;
            const qsizetype start = i;
            Key key;
            for (char16_t w; i < n && (w = fold[units[i]]) != 0; ++i) {
                key.b = (key.b << 8) | (key.a >> 56);
                key.a = (key.a << 8) | w;
            }
            const auto length = std::size_t(i - start);
            Pending p { key, 0, nullptr, units + start, length };
            if (length > packedScalars) {
                scalars_.clear();
                p.appendTo(scalars_);
                p.key = keyOf(scalars_);
            } else {
                p.key.length = std::uint32_t(length);
            }
            if (!dropLinkStop || !isLinkStop(p.key))
                pending_.push_back(p);
        }
    }

    static std::uint64_t mix(std::uint64_t h)
    {
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ull;
        h ^= h >> 33;
        return h;
    }

    static Key keyOf(std::u32string_view word)
    {
        Key key;
        const std::size_t n = word.size();
        key.length = std::uint32_t(n);
        if (n <= packedScalars) {
            // The scalars shifted in one byte at a time, the first ending up highest.
            char32_t any = 0; // below U+0100 exactly when every scalar is
            for (const char32_t c : word) {
                any |= c;
                key.b = (key.b << 8) | (key.a >> 56);
                key.a = (key.a << 8) | (c & 0xFF);
            }
            if (any < 0x100)
                return key;
        }
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
        for (const char32_t c : word)
            h = (h ^ c) * 0x100000001B3ull;
        return Key { mix(h), 0, key.length | hashedFlag, 0 };
    }

    static bool isLinkStop(const Key& key)
    {
        static const std::vector<Key> stop = [] {
            std::vector<Key> out;
            for (const QString& w : vaultSearch::linkStop())
                out.push_back(keyOf(w.toStdU32String()));
            return out;
        }();
        return std::any_of(stop.begin(), stop.end(),
            [&](const Key& k) { return k.a == key.a && k.b == key.b && k.length == key.length; });
    }

    static std::uint64_t hashOf(const Key& key)
    {
        return mix(key.a * 0x9E3779B97F4A7C15ull ^ mix(key.b + key.length));
    }

    std::uint32_t intern(const Pending& p)
    {
        const bool isHashed = (p.key.length & hashedFlag) != 0;
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = p.hash & mask;
        for (; slots_[i].id != 0; i = (i + 1) & mask) {
            const Key& k = slots_[i];
            if (k.a == p.key.a && k.b == p.key.b && k.length == p.key.length
                && (!isHashed || p.sameAs(pooled(slots_[i].id - 1))))
                return slots_[i].id - 1;
        }
        const auto id = std::uint32_t(wordCount());
        p.appendTo(pool_);
        poolStart_.push_back(std::uint32_t(pool_.size()));
        slots_[i] = p.key;
        slots_[i].id = id + 1;
        return id;
    }

    // Room for `words` at half load or less.
    void grow(std::size_t words)
    {
        std::size_t size = std::max<std::size_t>(1024, slots_.size());
        while (words * 2 > size)
            size *= 2;
        std::vector<Slot> old(size);
        old.swap(slots_);
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id == 0)
                continue;
            std::size_t i = hashOf(slot) & mask;
            while (slots_[i].id != 0)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }

    std::size_t wordCount() const { return poolStart_.size() - 1; }
    std::u32string_view pooled(std::uint32_t id) const
    {
        return std::u32string_view(pool_).substr(poolStart_[id], poolStart_[id + 1] - poolStart_[id]);
    }

    // New words wait here, one after another, and become the vocabulary at the end, in one
    // allocation for the list.
    std::u32string pool_;
    std::vector<std::uint32_t> poolStart_ { 0 };
    std::u32string scalars_;
    std::vector<std::uint32_t> ends_;
    std::vector<Slot> slots_;
    std::vector<Pending> pending_;
};

VaultVocabularyBuilder::VaultVocabularyBuilder()
    : d_(std::make_unique<Impl>())
{
}

VaultVocabularyBuilder::~VaultVocabularyBuilder() = default;

void VaultVocabularyBuilder::add(QStringView text, std::vector<std::uint32_t>& words, bool dropLinkStop)
{
    d_->add(text, words, dropLinkStop);
}

std::vector<VTok> VaultVocabularyBuilder::finish() const
{
    return d_->finish();
}

} // namespace larkspan
