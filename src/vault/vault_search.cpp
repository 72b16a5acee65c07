#include "vault/vault_search.h"

#include "platform/text.h"
#include "vault/vault_text.h"
#include "vault/vault_url.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace larkspan {

namespace {

constexpr int fieldCount = 5;
constexpr std::array<double, fieldCount> fieldWeights { 1.0, 1.0, 0.75, 0.6, 0.6 };
const std::array<QString, fieldCount> fieldNames { QStringLiteral("title"), QStringLiteral("tags"),
    QStringLiteral("note"), QStringLiteral("body"), QStringLiteral("link") };
constexpr int linkRank = 4;

constexpr int bodyWordChars = 2000;
constexpr int unsplitLinkChars = 500;
constexpr int queryChars = 2000;
constexpr int queryWords = 64;

constexpr double tieEpsilon = 1e-9;
constexpr double sureFloor = 0.499999999;
constexpr double averageFloor = 0.299999999;
constexpr double strongAverage = 0.699999999;

QSet<QString> wordSet(std::initializer_list<const char*> list)
{
    QSet<QString> set;
    for (const char* w : list)
        set.insert(QString::fromLatin1(w));
    return set;
}

bool isLetterOrMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

} // namespace

// The item words live once in `vocab`; fields refer to them by position, so a query word is
// compared with each distinct word of the vault once per search. The fields' word positions
// lie one after another in `words`, each entry marking where its fields start. The postings
// list, for every word, the entries and fields that hold it, so a search visits only the items
// a word touches.
struct VaultIndex::Data {
    struct Entry {
        qsizetype asset = 0; // position in `assets`
        std::array<std::uint32_t, fieldCount + 1> start {}; // field f is words[start[f], start[f + 1])
        int titleCount = 0;
        // The trimmed title lower-cased; an ASCII title is kept as it is and lower-cased as it
        // is compared, which saves making a copy of every title.
        QString titleKey;
        bool titleKeyAscii = false;
    };
    // An entry and one of its fields, in one number (room for 2²⁹ entries, far beyond memory).
    struct Posting {
        std::uint32_t packed;

        std::uint32_t entry() const { return packed >> 3; }
        std::uint32_t field() const { return packed & 7; }
    };
    QList<Asset> assets; // shares the caller's list; a later change there detaches it
    std::vector<VTok> vocab;
    std::vector<std::uint32_t> words;
    std::vector<Entry> entries;
    std::vector<std::uint32_t> postingStart; // vocab.size() + 1 offsets into `postings`
    std::vector<Posting> postings;

    const Asset& asset(const Entry& entry) const { return assets[entry.asset]; }
    std::span<const std::uint32_t> field(const Entry& entry, int f) const
    {
        return std::span<const std::uint32_t>(words).subspan(
            entry.start[f], entry.start[f + 1] - entry.start[f]);
    }
    void buildPostings();
};

void VaultIndex::Data::buildPostings()
{
    postingStart.assign(vocab.size() + 1, 0);
    for (std::uint32_t id : words)
        ++postingStart[id + 1];
    for (std::size_t i = 1; i < postingStart.size(); ++i)
        postingStart[i] += postingStart[i - 1];
    postings.resize(postingStart.back());
    std::vector<std::uint32_t> fill(postingStart.begin(), postingStart.end() - 1);
    for (std::uint32_t e = 0; e < entries.size(); ++e) {
        for (std::uint32_t f = 0; f < fieldCount; ++f) {
            for (std::uint32_t id : field(entries[e], int(f)))
                postings[fill[id]++] = { e << 3 | f };
        }
    }
}

namespace {

// Splits texts into words and interns them into the vocabulary. The split reuses one pair of
// buffers. Every slot of the open-addressing table carries a key: a word of at most 16 scalars
// below U+0100 (almost every word) is packed into the key itself, so finding it touches one
// slot and nothing else; any other word keys by its hash and is then compared with the copy
// kept in the pool of new words. A word seen before costs a few instructions and one slot
// read, never an allocation.
class IndexBuilder {
public:
    explicit IndexBuilder(VaultIndex::Data& data)
        : data_(data)
    {
    }

    void add(QStringView text, bool dropLinkStop = false)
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
            data_.words.push_back(intern(p));
    }

    // Moves the words met into the index's vocabulary.
    void finish()
    {
        data_.vocab.reserve(wordCount());
        for (std::uint32_t id = 0; id < wordCount(); ++id)
            data_.vocab.emplace_back(std::u32string(pooled(id)));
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

    VaultIndex::Data& data_;
    // New words wait here, one after another, and become the vocabulary at the end, in one
    // allocation for the list.
    std::u32string pool_;
    std::vector<std::uint32_t> poolStart_ { 0 };
    std::u32string scalars_;
    std::vector<std::uint32_t> ends_;
    std::vector<Slot> slots_;
    std::vector<Pending> pending_;
};

// A link's host and path words; the first 500 characters when it cannot be split.
void addLinkWords(IndexBuilder& builder, const QString& body)
{
    if (const auto parts = vaultURL::split(text::trimWhitespace(body))) {
        builder.add(parts->host, true);
        builder.add(parts->path, true);
    } else {
        builder.add(vaultText::cut(body, unsplitLinkChars), true);
    }
}

} // namespace

VaultIndex::VaultIndex()
    : d_(std::make_shared<Data>())
{
}

VaultIndex::VaultIndex(const QList<Asset>& assets)
{
    auto data = std::make_shared<Data>();
    IndexBuilder builder(*data);
    data->assets = assets;
    data->entries.reserve(assets.size());
    qsizetype units = 0;
    for (const Asset& asset : assets)
        units += asset.title.size() + asset.tags.size() + asset.note.size()
            + std::min<qsizetype>(asset.body.size(), bodyWordChars);
    data->words.reserve(std::size_t(units / 6)); // about one word in six characters
    for (qsizetype i = 0; i < assets.size(); ++i) {
        const Asset& asset = assets[i];
        if (asset.isBlank())
            continue;
        Data::Entry& entry = data->entries.emplace_back();
        entry.asset = i;
        auto mark = [&](int f) { entry.start[f] = std::uint32_t(data->words.size()); };
        mark(0);
        builder.add(asset.title);
        mark(1);
        builder.add(asset.tags);
        mark(2);
        builder.add(asset.note);
        mark(3);
        const bool link = asset.isLink();
        if (!link)
            builder.add(vaultText::cut(asset.body, bodyWordChars));
        mark(4);
        if (link)
            addLinkWords(builder, asset.body);
        mark(5);
        const QString title = text::trimWhitespace(asset.title);
        entry.titleCount = text::graphemeCount(title);
        entry.titleKeyAscii = vaultSearch::isAscii(title);
        entry.titleKey = entry.titleKeyAscii ? title : text::lower(title);
    }
    builder.finish();
    data->buildPostings();
    d_ = std::move(data);
}

int VaultIndex::count() const
{
    return int(d_->entries.size());
}

namespace {

struct Scored {
    double score;
    int fieldRank;
    int titleCount;
    bool strong;
    std::size_t entry;
};

constexpr std::uint8_t unknownLevel = 0xFF;

} // namespace

QList<VaultHit> VaultIndex::search(const QString& query, int limit) const
{
    if (limit < 1 || d_->entries.empty())
        return {};
    const vaultSearch::ParsedQuery parsed = vaultSearch::parseQuery(query);
    if (parsed.content.isEmpty())
        return {};

    const std::vector<VTok>& vocab = d_->vocab;
    const std::size_t n = std::size_t(parsed.content.size());
    std::vector<const VQuery*> words;
    std::size_t scalarSum = 0;
    for (const VQuery& q : parsed.content) {
        words.push_back(&q);
        scalarSum += q.tok.u.size();
    }
    for (const VQuery& q : parsed.filler)
        words.push_back(&q);

    // Every content word against every distinct word once; each match is spread to the fields
    // that hold the word. fieldLevel[j][e * 5 + f] is content word j's level in field f of entry e.
    std::vector<std::vector<std::uint8_t>> levels(words.size());
    std::vector<std::vector<VLevel>> fieldLevel(n, std::vector<VLevel>(d_->entries.size() * fieldCount));
    std::vector<std::uint32_t> touched;
    std::vector<bool> isTouched(d_->entries.size());
    for (std::size_t j = 0; j < n; ++j) {
        levels[j].resize(vocab.size());
        for (std::uint32_t id = 0; id < vocab.size(); ++id) {
            const VLevel l = vMatch::level(words[j]->tok, words[j]->isLast, vocab[id]);
            levels[j][id] = std::uint8_t(l);
            if (l == VLevel::none)
                continue;
            for (std::uint32_t p = d_->postingStart[id]; p < d_->postingStart[id + 1]; ++p) {
                const Data::Posting& posting = d_->postings[p];
                const std::uint32_t entry = posting.entry();
                VLevel& slot = fieldLevel[j][entry * fieldCount + posting.field()];
                slot = std::max(slot, l);
                if (!isTouched[entry]) {
                    isTouched[entry] = true;
                    touched.push_back(entry);
                }
            }
        }
    }
    for (std::size_t k = n; k < words.size(); ++k)
        levels[k].assign(vocab.size(), unknownLevel);
    auto level = [&](std::size_t word, std::uint32_t id) {
        std::uint8_t& slot = levels[word][id];
        if (slot == unknownLevel)
            slot = std::uint8_t(vMatch::level(words[word]->tok, words[word]->isLast, vocab[id]));
        return VLevel(slot);
    };

    // An item no content word touches averages 0 and is dropped, so only touched items count.
    std::vector<Scored> scored;
    for (std::uint32_t e : touched) {
        const Data::Entry& entry = d_->entries[e];
        double total = 0;
        double itemValue = 0;
        int itemRank = linkRank;
        bool allSure = true;
        for (std::size_t j = 0; j < n; ++j) {
            const bool isLast = words[j]->isLast;
            double best = 0;
            int bestRank = linkRank;
            double sure = 0;
            for (int f = 0; f < fieldCount; ++f) {
                const VLevel fieldLevelHere = fieldLevel[j][e * fieldCount + f];
                const double weighted = fieldWeights[f] * levelValue(fieldLevelHere);
                if (weighted > best + tieEpsilon) {
                    best = weighted;
                    bestRank = f;
                }
                if (fieldLevelHere >= VLevel::stem || (isLast && fieldLevelHere >= VLevel::prefix))
                    sure = std::max(sure, weighted);
            }
            total += best;
            if (j == 0 || best > itemValue + tieEpsilon
                || (std::abs(best - itemValue) <= tieEpsilon && bestRank < itemRank)) {
                itemValue = best;
                itemRank = bestRank;
            }
            if (sure < sureFloor)
                allSure = false;
        }
        const double average = total / double(n);
        if (average < averageFloor || (n == 1 && total < sureFloor))
            continue;

        int fillerCount = 0;
        for (std::size_t k = n; k < words.size(); ++k) {
            bool found = false;
            for (int f = 0; f < 2 && !found; ++f) {
                for (std::uint32_t id : d_->field(entry, f)) {
                    if (level(k, id) >= VLevel::prefix) {
                        found = true;
                        break;
                    }
                }
            }
            if (found)
                ++fillerCount;
        }
        const double fillerBonus = std::min(0.02 * fillerCount, 0.05);

        double phraseBonus = 0;
        const std::span<const std::uint32_t> title = d_->field(entry, 0);
        if (n >= 2 && title.size() >= n) {
            for (std::size_t s = 0; s + n <= title.size() && phraseBonus == 0; ++s) {
                bool all = true;
                for (std::size_t j = 0; j < n && all; ++j) {
                    const VLevel l = level(j, title[s + j]);
                    all = l >= VLevel::stem || (j == n - 1 && words[j]->isLast && l >= VLevel::prefix);
                }
                if (all)
                    phraseBonus = 0.1;
            }
        }

        const bool strong = allSure && average >= strongAverage && scalarSum > 2;
        scored.push_back({ average + fillerBonus + phraseBonus, itemRank, entry.titleCount, strong, e });
    }

    // The entry's position is the last key, which makes the partial sort as stable as a full one.
    auto before = [this](const Scored& a, const Scored& b) {
        if (a.score != b.score)
            return a.score > b.score;
        if (a.fieldRank != b.fieldRank)
            return a.fieldRank < b.fieldRank;
        if (a.titleCount != b.titleCount)
            return a.titleCount < b.titleCount;
        const Data::Entry& x = d_->entries[a.entry];
        const Data::Entry& y = d_->entries[b.entry];
        if (const int c = vaultText::compareScalars(x.titleKey, x.titleKeyAscii, y.titleKey, y.titleKeyAscii);
            c != 0)
            return c < 0;
        if (const int c = vaultText::compareScalars(d_->asset(x).id, d_->asset(y).id); c != 0)
            return c < 0;
        return a.entry < b.entry;
    };
    const std::size_t keep = std::min(scored.size(), std::size_t(limit));
    std::partial_sort(scored.begin(), scored.begin() + std::ptrdiff_t(keep), scored.end(), before);

    QList<VaultHit> hits;
    hits.reserve(qsizetype(keep));
    for (std::size_t i = 0; i < keep; ++i) {
        const Scored& s = scored[i];
        hits.append(VaultHit { d_->asset(d_->entries[s.entry]), s.score, fieldNames[s.fieldRank], s.strong });
    }
    return hits;
}

namespace vaultSearch {

const QSet<QString>& fillerWords()
{
    static const QSet<QString> set = wordSet(
        { "a", "an", "the", "my", "our", "your", "that", "this", "those", "these", "it", "its", "them", "one",
            "some", "to", "into", "in", "on", "about", "for", "of", "and", "or", "with", "from", "at", "as",
            "can", "could", "would", "will", "you", "u", "please", "pls", "hey", "hi", "ok", "okay", "just",
            "now", "find", "get", "grab", "pull", "up", "look", "send", "drop", "share", "post", "put",
            "paste", "give", "show", "chat", "everyone", "room", "link", "article", "piece", "thing", "blog",
            "page", "doc", "document", "file", "video", "resource", "me", "us", "i", "we", "is", "are", "do",
            "did", "does", "have", "has", "had", "where", "what", "which", "there", "here", "again", "real",
            "quick", "be", "been", "am", "was", "were", "any", "let", "tell", "so", "if", "by" });
    return set;
}

const QSet<QString>& linkStop()
{
    static const QSet<QString> set = wordSet({ "www", "com", "http", "https", "html", "htm", "php" });
    return set;
}

ParsedQuery parseQuery(const QString& query)
{
    std::vector<std::u32string> all = words(vaultText::cut(query, queryChars));
    if (all.size() > std::size_t(queryWords))
        all.erase(all.begin(), all.end() - queryWords);

    QList<VQuery> kept;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const bool last = i + 1 == all.size();
        if (all[i].size() == 1 && isLetterOrMark(all[i][0]) && all.size() > 1 && !last)
            continue;
        QString text = QString::fromUcs4(all[i].data(), qsizetype(all[i].size()));
        kept.append(VQuery { VTok(std::move(all[i])), last, std::move(text) });
    }

    ParsedQuery parsed;
    for (const VQuery& q : kept)
        (fillerWords().contains(q.text) ? parsed.filler : parsed.content).append(q);
    if (parsed.content.isEmpty()) {
        parsed.content = kept;
        parsed.filler.clear();
    }
    return parsed;
}

QList<VaultHit> search(const QString& query, const QList<Asset>& assets, int limit)
{
    return VaultIndex(assets).search(query, limit);
}

} // namespace vaultSearch
} // namespace larkspan
