#include "vault/vault_search.h"

#include "platform/text.h"
#include "vault/vault_text.h"
#include "vault/vault_url.h"
#include "vault/vault_vocabulary.h"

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

// A link's host and path words; the first 500 characters when it cannot be split.
void addLinkWords(VaultVocabularyBuilder& builder, const QString& body, std::vector<std::uint32_t>& words)
{
    if (const auto parts = vaultURL::split(text::trimWhitespace(body))) {
        builder.add(parts->host, words, true);
        builder.add(parts->path, words, true);
    } else {
        builder.add(vaultText::cut(body, unsplitLinkChars), words, true);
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
    VaultVocabularyBuilder builder;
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
        builder.add(asset.title, data->words);
        mark(1);
        builder.add(asset.tags, data->words);
        mark(2);
        builder.add(asset.note, data->words);
        mark(3);
        const bool link = asset.isLink();
        if (!link)
            builder.add(vaultText::cut(asset.body, bodyWordChars), data->words);
        mark(4);
        if (link)
            addLinkWords(builder, asset.body, data->words);
        mark(5);
        const QString title = text::trimWhitespace(asset.title);
        entry.titleCount = text::graphemeCount(title);
        entry.titleKeyAscii = vaultSearch::isAscii(title);
        entry.titleKey = entry.titleKeyAscii ? title : text::lower(title);
    }
    data->vocab = builder.finish();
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
