#include "vault/vault_vocabulary.h"

#include "vault/vault_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace larkspan {

// Words are found in an open-addressing table of 16-byte slots, small enough to stay in a
// core's own cache for a vault of tens of thousands of distinct words. A word of at most 12
// scalars below U+0100 (almost every word) is packed into its slot's key, so finding it touches
// that slot and nothing else; any other word keys by its hash and is then compared with its
// copy among the long words. A word seen before costs a few instructions and one slot read.
//
// Words are not looked up as they are split: each key is queued with a prefetch of its slot and
// looked up a few words later, when the read has arrived.
//
// The table outlives the builder: a later builder clears and reuses it, already sized for a
// vault like the last one, so building seldom waits for fresh memory or rehashes a growing table.
class VaultVocabularyBuilder::Impl {
public:
    Impl() { reset(); }

    void add(QStringView text, bool dropLinkStop)
    {
        const auto n = std::size_t(text.size());
        if (n == 0)
            return;
        used_ = true;
        if (foldAscii(text.utf16(), n)) {
            // A text of n units holds at most (n + 1) / 2 words.
            makeRoom((n + 1) / 2);
            queueFoldedAscii(n, dropLinkStop);
        } else {
            queueGeneral(text, dropLinkStop);
        }
    }

    std::size_t size() const { return queued_; }
    void reserve(std::size_t words) { words_.reserve(words); }

    // Takes in `later`'s distinct words, numbering the new ones on from this builder's own in
    // the order `later` met them; `later` keeps the numbering for takeWords().
    void append(Impl& later)
    {
        lookUpAll();
        later.lookUpAll();
        const std::size_t count = later.wordCount();
        // Every key first, with its long scalars in hashed_, so each slot can be prefetched a
        // few words ahead of its lookup.
        std::vector<Pending>& keys = appendKeys_;
        keys.resize(count);
        for (std::size_t id = 0; id < count; ++id) {
            const Record& record = later.records_[id];
            if (record.b == hashedMarker) {
                const auto at = std::uint32_t(hashed_.size());
                hashed_.append(later.longWord(record));
                const std::uint64_t h = hashOf(std::u32string_view(hashed_).substr(at));
                keys[id] = Pending { h, hashedMarker, home(h, hashedMarker), record.length, at };
            } else {
                keys[id] = Pending { record.a, record.b, home(record.a, record.b), record.length, 0 };
            }
        }
        later.renumber_.resize(count);
        for (std::size_t id = 0; id < count; ++id) {
            // Grown as words arrive, not for every word at once: most of them are known already.
            if ((wordCount() + 1) * 10 > slots_.size() * 7) {
                grow(wordCount() + 1);
                for (std::size_t k = id; k < count; ++k)
                    keys[k].home = home(keys[k].a, keys[k].b);
            }
            if (id + lookAhead < count)
                __builtin_prefetch(&slots_[keys[id + lookAhead].home]);
            later.renumber_[id] = find(keys[id]);
        }
        hashed_.clear();
        used_ = true;
    }

    // The word list, in the numbering of the builder this one was appended to, if any.
    std::vector<std::uint32_t> takeWords()
    {
        lookUpAll();
        if (!renumber_.empty()) {
            for (std::uint32_t& id : words_)
                id = renumber_[id];
        }
        return std::move(words_);
    }

    Result finish()
    {
        Result result;
        result.words = takeWords();
        VaultVocabulary& vocabulary = result.vocabulary;
        const std::size_t count = wordCount();
        // Every word's scalars one after another, in one allocation of the exact size.
        std::vector<std::uint32_t> starts(count + 1);
        vocabulary.scalars.reserve(scalarCount_);
        for (std::size_t id = 0; id < count; ++id) {
            const Record& record = records_[id];
            starts[id] = std::uint32_t(vocabulary.scalars.size());
            if (record.b == hashedMarker) {
                const std::u32string_view scalars = longWord(record);
                vocabulary.scalars.insert(vocabulary.scalars.end(), scalars.begin(), scalars.end());
            } else {
                std::array<unsigned char, 12> bytes;
                std::memcpy(bytes.data(), &record.a, 8);
                std::memcpy(bytes.data() + 8, &record.b, 4);
                vocabulary.scalars.insert(
                    vocabulary.scalars.end(), bytes.begin(), bytes.begin() + record.length);
            }
        }
        starts[count] = std::uint32_t(vocabulary.scalars.size());
        auto word = [&](std::size_t id) {
            return std::u32string_view(vocabulary.scalars.data() + starts[id], starts[id + 1] - starts[id]);
        };
        // The stems that are no prefix of their word get room first, so their views stay put.
        std::size_t stemScalars = 0;
        for (std::size_t id = 0; id < count; ++id) {
            if (const VTok::PluralCut cut = VTok::pluralCut(word(id)); cut.addY)
                stemScalars += cut.keep + 1;
        }
        vocabulary.stems.reserve(stemScalars);
        vocabulary.words.reserve(count);
        for (std::size_t id = 0; id < count; ++id) {
            const std::u32string_view u = word(id);
            const VTok::PluralCut cut = VTok::pluralCut(u);
            std::u32string_view stem = u.substr(0, cut.keep);
            if (cut.addY) {
                const std::size_t at = vocabulary.stems.size();
                vocabulary.stems.insert(vocabulary.stems.end(), stem.begin(), stem.end());
                vocabulary.stems.push_back(U'y');
                stem = std::u32string_view(vocabulary.stems.data() + at, cut.keep + 1);
            }
            vocabulary.words.push_back(VWord { u, stem, VTok::maskOf(u) });
        }
        reset();
        return result;
    }

    // Ready for a new index: no words, and an empty table with room for as many words as the
    // last index had, a little over half full then.
    void reset()
    {
        if (!used_ && !slots_.empty())
            return;
        used_ = false;
        const std::size_t size = std::max<std::size_t>(1024, wordCount() * 5 / 3);
        if (slots_.size() < size || slots_.size() > size * 8) {
            slots_ = std::vector<Slot>(size);
        } else if (tableUsed_) {
            std::fill(slots_.begin(), slots_.end(), Slot {});
        }
        tableUsed_ = false;
        words_ = {};
        renumber_.clear();
        records_.clear();
        longWords_.clear();
        scalarCount_ = 0;
        queued_ = 0;
        hashed_.clear();
    }

private:
    static constexpr std::size_t packedScalars = 12;
    // Lookups trail the keys by this many words: far enough for a prefetch to arrive, near
    // enough that the outstanding prefetches fit the memory system's queues.
    static constexpr std::size_t lookAhead = 16;
    static constexpr std::size_t ring = 32;

    // A key: up to 12 scalars' low bytes, or a hash. A packed word has no zero byte before its
    // end, so its length needs no room, and the marker of a hashed key (a zero byte before a
    // non-zero one) is no packed word.
    static constexpr std::uint32_t hashedMarker
        = std::bit_cast<std::uint32_t>(std::array<unsigned char, 4> { 0, 0, 0, 1 });

    struct Slot {
        std::uint64_t a = 0;
        std::uint32_t b = 0;
        std::uint32_t id = 0; // vocabulary id + 1; 0 is an empty slot
    };
    static_assert(sizeof(Slot) == 16);

    struct Record {
        std::uint64_t a;
        std::uint32_t b;
        std::uint32_t length;
    };

    struct Pending {
        std::uint64_t a;
        std::uint32_t b;
        std::uint32_t home; // the slot its lookup starts at
        std::uint32_t length; // scalars
        std::uint32_t hashedAt; // a hashed word's scalars start here in hashed_

        bool isHashed() const { return b == hashedMarker; }
    };

    // For each length up to 12, the masks that keep that many bytes of a 12-byte load.
    struct ByteMask {
        std::uint64_t a;
        std::uint32_t b;
    };
    static constexpr std::array<ByteMask, packedScalars + 1> byteMasks = [] {
        std::array<ByteMask, packedScalars + 1> masks {};
        for (std::size_t length = 0; length <= packedScalars; ++length) {
            std::array<unsigned char, 8> low {};
            std::array<unsigned char, 4> high {};
            for (std::size_t i = 0; i < length; ++i)
                (i < 8 ? low[i] : high[i - 8]) = 0xFF;
            masks[length] = { std::bit_cast<std::uint64_t>(low), std::bit_cast<std::uint32_t>(high) };
        }
        return masks;
    }();

    // Folds ASCII text into one byte per unit (0 for a separator) and marks the word units in
    // a bitmap, sixteen units at a time where the instruction set allows; false when the text
    // holds a unit of U+0080 or above, which the general split handles instead. The bytes and
    // bits past the end are clear for at least 16 units, so the last word always ends inside
    // the bitmap and a 12-byte load from any word's start stays inside the folded bytes.
    bool foldAscii(const char16_t* units, std::size_t n)
    {
        const std::size_t blocks = n / 64 + 2;
        if (bits_.size() < blocks)
            bits_.resize(blocks);
        std::fill_n(bits_.begin(), blocks, 0);
        if (folded_.size() < n + 32)
            folded_.resize(n + 32);
        char* out = folded_.data();
#if defined(__SSE2__)
        __m128i high = _mm_setzero_si128();
        auto foldBlock = [&](const char16_t* from, std::size_t at) {
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 8));
            high = _mm_or_si128(high, _mm_or_si128(lo, hi));
            const __m128i bytes = _mm_packus_epi16(lo, hi);
            const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
            const __m128i letter = _mm_and_si128(
                _mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
            const __m128i digit = _mm_and_si128(
                _mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
            const __m128i word = _mm_or_si128(letter, digit);
            const __m128i value = _mm_or_si128(_mm_and_si128(letter, lower), _mm_and_si128(digit, bytes));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), value);
            bits_[at / 64] |= std::uint64_t(unsigned(_mm_movemask_epi8(word))) << (at % 64);
        };
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16)
            foldBlock(units + i, i);
        // The rest through a zero-padded copy: zero is a separator.
        std::array<char16_t, 16> rest {};
        for (std::size_t k = 0; i + k < n; ++k)
            rest[k] = units[i + k];
        foldBlock(rest.data(), i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 16), _mm_setzero_si128());
        return _mm_movemask_epi8(_mm_cmpgt_epi16(_mm_srli_epi16(high, 7), _mm_setzero_si128())) == 0;
#else
        for (std::size_t i = 0; i < n; ++i) {
            if (units[i] >= 0x80)
                return false;
            const char16_t w = vaultSearch::asciiWordChars[units[i]];
            out[i] = char(w);
            if (w)
                bits_[i / 64] |= std::uint64_t(1) << (i % 64);
        }
        std::memset(out + n, 0, 32);
        return true;
#endif
    }

    // A word starts where a set bit follows a clear one and ends where a clear bit follows a
    // set one. Both kinds of position are gathered first, each in a loop of its own, which keeps
    // the branches predictable; the words then follow in one more.
    void queueFoldedAscii(std::size_t n, bool dropLinkStop)
    {
        const std::size_t most = (n + 1) / 2;
        if (wordStarts_.size() < most) {
            wordStarts_.resize(most);
            wordEnds_.resize(most);
        }
        std::uint32_t* starts = wordStarts_.data();
        std::uint32_t* ends = wordEnds_.data();
        std::size_t startCount = 0;
        std::size_t endCount = 0;
        std::uint64_t carry = 0; // the last bit of the block before
        for (std::size_t block = 0; block <= n / 64; ++block) {
            const std::uint64_t bits = bits_[block];
            const std::uint64_t before = bits << 1 | carry;
            carry = bits >> 63;
            const auto base = std::uint32_t(block * 64);
            for (std::uint64_t s = bits & ~before; s != 0; s &= s - 1)
                starts[startCount++] = base + std::uint32_t(std::countr_zero(s));
            for (std::uint64_t e = ~bits & before; e != 0; e &= e - 1)
                ends[endCount++] = base + std::uint32_t(std::countr_zero(e));
        }
        const char* folded = folded_.data();
        for (std::size_t w = 0; w < startCount; ++w)
            queueAsciiWord(folded + starts[w], ends[w] - starts[w], dropLinkStop);
    }

    // One folded ASCII word; the 12 bytes from `word` on are readable, and the bytes after the
    // word, which may belong to the next one, are masked off.
    void queueAsciiWord(const char* word, std::size_t length, bool dropLinkStop)
    {
        if (length > packedScalars) {
            const std::size_t at = hashed_.size();
            hashed_.append(word, word + length);
            queueHashed(at);
            return;
        }
        std::uint64_t a;
        std::uint32_t b;
        std::memcpy(&a, word, 8);
        std::memcpy(&b, word + 8, 4);
        a &= byteMasks[length].a;
        b &= byteMasks[length].b;
        if (!dropLinkStop || !isLinkStop(a, b))
            queue(a, b, std::uint32_t(length), 0);
    }

    void queueGeneral(QStringView text, bool dropLinkStop)
    {
        vaultSearch::splitWords(text, split_, ends_);
        makeRoom(ends_.size());
        std::uint32_t begin = 0;
        for (const std::uint32_t end : ends_) {
            const std::u32string_view word = std::u32string_view(split_).substr(begin, end - begin);
            begin = end;
            std::uint64_t a;
            std::uint32_t b;
            if (pack(word, a, b)) {
                if (!dropLinkStop || !isLinkStop(a, b))
                    queue(a, b, std::uint32_t(word.size()), 0);
            } else {
                // No link-stop word is hashed.
                const std::size_t at = hashed_.size();
                hashed_.append(word);
                queueHashed(at);
            }
        }
    }

    // The table gets room for every word of a text before its keys are queued, so a prefetch
    // made for a queued word stays good until its lookup.
    void makeRoom(std::size_t words)
    {
        // The scalars of hashed words wait until no queued word needs them.
        if (hashed_.size() > 4096)
            lookUpAll();
        const std::size_t needed = wordCount() + (queued_ - words_.size()) + words;
        if (needed * 10 > slots_.size() * 7)
            grow(needed);
    }

    void queue(std::uint64_t a, std::uint32_t b, std::uint32_t length, std::uint32_t hashedAt)
    {
        const std::uint32_t start = home(a, b);
        __builtin_prefetch(&slots_[start]);
        pending_[queued_ % ring] = Pending { a, b, start, length, hashedAt };
        ++queued_;
        if (queued_ - words_.size() > lookAhead)
            lookUpNext();
    }

    // The word whose scalars were just appended to hashed_ from `at` on.
    void queueHashed(std::size_t at)
    {
        const std::u32string_view word = std::u32string_view(hashed_).substr(at);
        queue(hashOf(word), hashedMarker, std::uint32_t(word.size()), std::uint32_t(at));
    }

    static std::uint64_t hashOf(std::u32string_view word)
    {
        std::uint64_t h = 0x9E3779B97F4A7C15ull ^ word.size();
        for (const char32_t c : word)
            h = (h ^ c) * 0x100000001B3ull;
        return h ^ h >> 32;
    }

    void lookUpNext()
    {
        words_.push_back(find(pending_[words_.size() % ring]));
    }

    void lookUpAll()
    {
        while (words_.size() < queued_)
            lookUpNext();
        hashed_.clear();
    }

    // The word's scalars' low bytes in order, as they lie in memory, when it has at most 12
    // scalars and every one is below U+0100 (the ASCII split loads the same bytes straight from
    // its folded copy).
    static bool pack(std::u32string_view word, std::uint64_t& a, std::uint32_t& b)
    {
        if (word.size() > packedScalars)
            return false;
        char32_t any = 0;
        std::array<unsigned char, 12> bytes {};
        for (std::size_t i = 0; i < word.size(); ++i) {
            any |= word[i];
            bytes[i] = static_cast<unsigned char>(word[i] & 0xFF);
        }
        std::memcpy(&a, bytes.data(), 8);
        std::memcpy(&b, bytes.data() + 8, 4);
        return any < 0x100;
    }

    static bool isLinkStop(std::uint64_t a, std::uint32_t b)
    {
        struct Packed {
            std::uint64_t a;
            std::uint32_t b;
        };
        static const std::vector<Packed> stop = [] {
            std::vector<Packed> out;
            for (const QString& w : vaultSearch::linkStop()) {
                Packed p {};
                pack(w.toStdU32String(), p.a, p.b);
                out.push_back(p);
            }
            return out;
        }();
        return std::any_of(stop.begin(), stop.end(), [&](const Packed& p) { return p.a == a && p.b == b; });
    }

    // The slot a key's lookup starts at: a multiplicative hash's top bits, which depend on every
    // bit of the key, mapped onto the table's size.
    std::uint32_t home(std::uint64_t a, std::uint32_t b) const
    {
        const std::uint64_t x
            = (a ^ std::rotl(std::uint64_t(b) * 0xC2B2AE3D27D4EB4Full, 32)) * 0x9E3779B97F4A7C15ull;
        return std::uint32_t(((x >> 32) * slots_.size()) >> 32);
    }

    std::uint32_t find(const Pending& p)
    {
        const std::size_t size = slots_.size();
        for (std::size_t i = p.home;; i = i + 1 == size ? 0 : i + 1) {
            const Slot& slot = slots_[i];
            if (slot.id == 0)
                return insert(p, i);
            if (slot.a == p.a && slot.b == p.b
                && (!p.isHashed() || longWord(records_[slot.id - 1]) == hashedScalars(p)))
                return slot.id - 1;
        }
    }

    std::u32string_view hashedScalars(const Pending& p) const
    {
        return std::u32string_view(hashed_).substr(p.hashedAt, p.length);
    }

    // A new word into the empty slot `i`.
    [[gnu::noinline]] std::uint32_t insert(const Pending& p, std::size_t i)
    {
        const auto id = std::uint32_t(wordCount());
        if (p.isHashed()) {
            records_.push_back(Record { longWords_.size(), hashedMarker, p.length });
            longWords_.append(hashedScalars(p));
        } else {
            records_.push_back(Record { p.a, p.b, p.length });
        }
        scalarCount_ += p.length;
        slots_[i] = Slot { p.a, p.b, id + 1 };
        tableUsed_ = true;
        return id;
    }

    // Room for `words` in half the slots; the queued words' lookups start over in the new table.
    void grow(std::size_t words)
    {
        std::vector<Slot> old(words * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.id == 0)
                continue;
            std::size_t i = home(slot.a, slot.b);
            while (slots_[i].id != 0)
                i = i + 1 == slots_.size() ? 0 : i + 1;
            slots_[i] = slot;
        }
        for (std::size_t k = words_.size(); k < queued_; ++k) {
            Pending& p = pending_[k % ring];
            p.home = home(p.a, p.b);
        }
    }

    std::size_t wordCount() const
    {
        return records_.size();
    }
    std::u32string_view longWord(const Record& record) const
    {
        return std::u32string_view(longWords_).substr(record.a, record.length);
    }

    std::vector<std::uint32_t> words_; // the numbers of the words looked up so far, in order
    // The distinct words by number: a packed word's key, or where a hashed word's scalars
    // start in longWords_; they become the vocabulary at the end.
    std::vector<Record> records_;
    std::u32string longWords_;
    std::size_t scalarCount_ = 0;
    std::vector<Slot> slots_;
    bool tableUsed_ = false;
    bool used_ = false; // anything added since the last reset
    // Words waiting for their lookup, and the scalars of the hashed ones among them.
    std::array<Pending, ring> pending_ {};
    std::size_t queued_ = 0; // words queued so far; the first words_.size() are looked up
    std::u32string hashed_;
    // The current text: folded ASCII bytes with room to load 16 past the end and which of them
    // belong to words, or the general split's words.
    std::string folded_;
    std::vector<std::uint64_t> bits_;
    // The numbers of this builder's words in the builder it was appended to.
    std::vector<std::uint32_t> renumber_;
    std::vector<Pending> appendKeys_;
    std::vector<std::uint32_t> wordStarts_;
    std::vector<std::uint32_t> wordEnds_;
    std::u32string split_;
    std::vector<std::uint32_t> ends_;
};

// The tables of builders that are done, for the next ones: a few, as many as build at once.
// Never destroyed, so a builder finishing on a pool thread while the process exits finds it.
struct VaultVocabularyBuilder::Spares {
    std::mutex mutex;
    std::vector<std::unique_ptr<Impl>> list;
    static constexpr std::size_t most = 8;
};

VaultVocabularyBuilder::Spares& VaultVocabularyBuilder::spares()
{
    static Spares* spares = new Spares;
    return *spares;
}

VaultVocabularyBuilder::VaultVocabularyBuilder()
{
    {
        Spares& kept = spares();
        const std::lock_guard lock(kept.mutex);
        if (!kept.list.empty()) {
            d_ = std::move(kept.list.back());
            kept.list.pop_back();
        }
    }
    if (!d_)
        d_ = std::make_unique<Impl>();
}

VaultVocabularyBuilder::~VaultVocabularyBuilder()
{
    d_->reset();
    Spares& kept = spares();
    const std::lock_guard lock(kept.mutex);
    if (kept.list.size() < Spares::most)
        kept.list.push_back(std::move(d_));
}

void VaultVocabularyBuilder::append(VaultVocabularyBuilder& later)
{
    d_->append(*later.d_);
}

std::vector<std::uint32_t> VaultVocabularyBuilder::takeWords()
{
    return d_->takeWords();
}

void VaultVocabularyBuilder::add(QStringView text, bool dropLinkStop)
{
    d_->add(text, dropLinkStop);
}

std::size_t VaultVocabularyBuilder::size() const
{
    return d_->size();
}

void VaultVocabularyBuilder::reserve(std::size_t words)
{
    d_->reserve(words);
}

VaultVocabularyBuilder::Result VaultVocabularyBuilder::finish()
{
    return d_->finish();
}

} // namespace larkspan
