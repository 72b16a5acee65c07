#include "vault/vault_vocabulary.h"

#include "vault/vault_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        if (!keyAscii(text, dropLinkStop)) {
            pending_.clear();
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

    // Folds ASCII text into one byte per unit (0 for a separator) and marks the word units in
    // a bitmap, sixteen units at a time where the instruction set allows; false when the text
    // holds a unit of U+0080 or above, which the general split handles instead.
    bool foldAscii(const char16_t* units, qsizetype n)
    {
        const std::size_t blocks = std::size_t(n + 63) / 64;
        bits_.assign(blocks + 1, 0);
        folded_.resize(std::size_t(n) + 16);
        char* out = folded_.data();
        qsizetype i = 0;
#if defined(__SSE2__)
        __m128i high = _mm_setzero_si128();
        const __m128i caseBit = _mm_set1_epi8(0x20);
        for (; i + 16 <= n; i += 16) {
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i + 8));
            high = _mm_or_si128(high, _mm_or_si128(lo, hi));
            const __m128i bytes = _mm_packus_epi16(lo, hi);
            const __m128i lower = _mm_or_si128(bytes, caseBit);
            const __m128i letter = _mm_and_si128(
                _mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
            const __m128i digit = _mm_and_si128(
                _mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
            const __m128i word = _mm_or_si128(letter, digit);
            const __m128i value = _mm_or_si128(_mm_and_si128(letter, lower), _mm_and_si128(digit, bytes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), value);
            bits_[std::size_t(i) / 64] |= std::uint64_t(unsigned(_mm_movemask_epi8(word))) << (i % 64);
        }
        if (_mm_movemask_epi8(_mm_cmpgt_epi16(_mm_srli_epi16(high, 7), _mm_setzero_si128())) != 0)
            return false;
#endif
        for (; i < n; ++i) {
            if (units[i] >= 0x80)
                return false;
            const char16_t w = vaultSearch::asciiWordChars[units[i]];
            out[i] = char(w);
            if (w)
                bits_[std::size_t(i) / 64] |= std::uint64_t(1) << (i % 64);
        }
        std::memset(out + n, 0, 16);
        return true;
    }

    // The first position from `pos` on whose bit is `set`; n when there is none.
    qsizetype nextBit(qsizetype pos, bool set, qsizetype n) const
    {
        std::size_t block = std::size_t(pos) / 64;
        std::uint64_t bits = (set ? bits_[block] : ~bits_[block]) & (~std::uint64_t(0) << (pos % 64));
        while (bits == 0) {
            if (++block * 64 >= std::size_t(n))
                return n;
            bits = set ? bits_[block] : ~bits_[block];
        }
        return std::min<qsizetype>(n, qsizetype(block * 64 + std::size_t(std::countr_zero(bits))));
    }

    // Splits, folds and keys ASCII text: the same words and keys as the general split followed
    // by keyOf, without writing the scalars anywhere. False, with nothing added, when the text
    // is not ASCII.
    bool keyAscii(QStringView text, bool dropLinkStop)
    {
        const char16_t* units = text.utf16();
        const qsizetype n = text.size();
        if (n == 0)
            return true;
        if (!foldAscii(units, n))
            return false;
        const char* folded = folded_.data();
        qsizetype i = 0;
        while ((i = nextBit(i, true, n)) < n) {
            const qsizetype start = i;
            i = nextBit(i, false, n);
            const auto length = std::size_t(i - start);
            Pending p { Key {}, 0, nullptr, units + start, length };
            if (length > packedScalars) {
                scalars_.clear();
                p.appendTo(scalars_);
                p.key = keyOf(scalars_);
            } else {
                // The bytes after the word may belong to the next one; they are cleared.
                std::memcpy(&p.key.a, folded + start, 8);
                std::memcpy(&p.key.b, folded + start + 8, 8);
                const std::uint64_t ones = ~std::uint64_t(0);
                p.key.a &= length >= 8 ? ones : lowBytes(length);
                p.key.b &= length >= 16 ? ones : length <= 8 ? 0 : lowBytes(length - 8);
                p.key.length = std::uint32_t(length);
            }
            if (!dropLinkStop || !isLinkStop(p.key))
                pending_.push_back(p);
        }
        return true;
    }

    // The mask that keeps the first `count` bytes (count < 8) of an 8-byte load.
    static std::uint64_t lowBytes(std::size_t count)
    {
        if constexpr (std::endian::native == std::endian::little)
            return (std::uint64_t(1) << (8 * count)) - 1;
        else
            return count == 0 ? 0 : ~std::uint64_t(0) << (8 * (8 - count));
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
            // The scalars' low bytes in order, as they lie in memory; the ASCII split loads the
            // same bytes straight from its folded copy.
            char32_t any = 0; // below U+0100 exactly when every scalar is
            std::array<unsigned char, 16> bytes {};
            for (std::size_t i = 0; i < n; ++i) {
                any |= word[i];
                bytes[i] = static_cast<unsigned char>(word[i] & 0xFF);
            }
            if (any < 0x100) {
                std::memcpy(&key.a, bytes.data(), 8);
                std::memcpy(&key.b, bytes.data() + 8, 8);
                return key;
            }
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
        return mix(key.a ^ (key.b + key.length) * 0x9E3779B97F4A7C15ull);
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

    std::size_t wordCount() const
    {
        return poolStart_.size() - 1;
    }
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
    std::string folded_; // the ASCII split's folded bytes, with room to load 16 past the end
    std::vector<std::uint64_t> bits_; // which of them belong to words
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
