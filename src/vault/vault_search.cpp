#include "vault/vault_search.h"

#include "platform/dispatch.h"
#include "platform/text.h"
#include "vault/vault_text.h"
#include "vault/vault_url.h"
#include "vault/vault_vocabulary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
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

// The item words live once in `vocab`; fields refer to them by number, so a query word is
// compared with each distinct word of the vault once per search, and the items then only look
// up the levels of their words. The fields' word numbers lie one after another, in item order,
// in the word list of the run of items the entry was indexed with, each entry marking where its
// fields start, so a search reads them in one pass.
struct VaultIndex::Data {
    struct Entry {
        qsizetype asset = 0; // position in `assets`
        std::uint32_t run = 0; // its word list in `words`
        // Field f is words[run][start[f], start[f + 1]).
        std::array<std::uint32_t, fieldCount + 1> start {};
        int titleCount = 0;
        // The trimmed title lower-cased; an ASCII title is kept as it is and lower-cased as it
        // is compared, which saves making a copy of every title.
        QString titleKey;
        bool titleKeyAscii = false;
    };
    QList<Asset> assets; // shares the caller's list; a later change there detaches it
    VaultVocabulary vocab;
    std::vector<std::vector<std::uint32_t>> words;
    std::size_t wordCount = 0;
    std::vector<Entry> entries;

    const Asset& asset(const Entry& entry) const { return assets[entry.asset]; }
    std::span<const std::uint32_t> field(const Entry& entry, int f) const
    {
        return std::span<const std::uint32_t>(words[entry.run])
            .subspan(entry.start[f], entry.start[f + 1] - entry.start[f]);
    }
};

namespace {

// A link's host and path words; the first 500 characters when it cannot be split.
void addLinkWords(VaultVocabularyBuilder& builder, const QString& body)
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

namespace {

constexpr qsizetype itemsPerRun = 1000;
constexpr qsizetype maxRuns = 4;

} // namespace

// A run of consecutive items, indexed on a thread of its own; the runs are then joined in order.
struct VaultIndex::Run {
    std::optional<VaultVocabularyBuilder> builder; // made on the thread that fills it
    std::vector<Data::Entry> entries; // word positions count from the run's first word
};

void VaultIndex::indexItems(const QList<Asset>& assets, qsizetype begin, qsizetype end, Run& run)
{
    VaultVocabularyBuilder& builder = run.builder.emplace();
    qsizetype units = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const Asset& asset = assets[i];
        units += asset.title.size() + asset.tags.size() + asset.note.size()
            + std::min<qsizetype>(asset.body.size(), bodyWordChars);
    }
    builder.reserve(std::size_t(units / 6)); // about one word in six characters
    run.entries.reserve(std::size_t(end - begin));
    for (qsizetype i = begin; i < end; ++i) {
        const Asset& asset = assets[i];
        // The texts lie apart in memory; the next item's start loading while this one is split.
        if (i + 1 < end) {
            const Asset& next = assets[i + 1];
            for (const QString* text : { &next.title, &next.tags, &next.note, &next.body })
                __builtin_prefetch(text->constData());
        }
        if (asset.isBlank())
            continue;
        Data::Entry& entry = run.entries.emplace_back();
        entry.asset = i;
        auto mark = [&](int f) { entry.start[f] = std::uint32_t(builder.size()); };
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
}

VaultIndex::VaultIndex(const QList<Asset>& assets)
{
    auto data = std::make_shared<Data>();
    data->assets = assets;
    // A large vault is split into runs of items indexed side by side on several cores.
    const qsizetype runCount = std::clamp<qsizetype>(assets.size() / itemsPerRun, 1, maxRuns);
    std::vector<Run> runs(static_cast<std::size_t>(runCount));
    dispatch::parallelFor(runs.size(), [&](std::size_t p) {
        indexItems(assets, assets.size() * qsizetype(p) / runCount,
            assets.size() * qsizetype(p + 1) / runCount, runs[p]);
    });
    // The runs' words are numbered as one builder would number them, in order; each run's list
    // is then renumbered on a thread of its own, while the vocabulary is made.
    VaultVocabularyBuilder& first = *runs.front().builder;
    for (std::size_t p = 1; p < runs.size(); ++p)
        first.append(*runs[p].builder);
    data->words.resize(runs.size());
    VaultVocabularyBuilder::Result built;
    dispatch::parallelFor(runs.size(), [&](std::size_t p) {
        if (p == 0)
            built = first.finish();
        else
            data->words[p] = runs[p].builder->takeWords();
    });
    data->vocab = std::move(built.vocabulary);
    data->words.front() = std::move(built.words);
    std::size_t entryTotal = 0;
    for (const Run& run : runs)
        entryTotal += run.entries.size();
    data->entries.reserve(entryTotal);
    for (std::size_t p = 0; p < runs.size(); ++p) {
        data->wordCount += data->words[p].size();
        for (Data::Entry& entry : runs[p].entries) {
            entry.run = std::uint32_t(p);
            data->entries.push_back(std::move(entry));
        }
    }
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

// Above this many comparisons and word reads a search is split across cores.
constexpr std::size_t parallelSearchWork = 100'000;
constexpr std::size_t searchParts = 4;

} // namespace

QList<VaultHit> VaultIndex::search(const QString& query, int limit) const
{
    if (limit < 1 || d_->entries.empty())
        return {};
    const vaultSearch::ParsedQuery parsed = vaultSearch::parseQuery(query);
    if (parsed.content.isEmpty())
        return {};

    const std::vector<VWord>& vocab = d_->vocab.words;
    const std::size_t n = std::size_t(parsed.content.size());
    std::vector<const VQuery*> words;
    std::vector<VWord> views;
    std::size_t scalarSum = 0;
    for (const VQuery& q : parsed.content) {
        words.push_back(&q);
        scalarSum += q.tok.u.size();
    }
    for (const VQuery& q : parsed.filler)
        words.push_back(&q);
    for (const VQuery* q : words)
        views.push_back(q->tok.view());

    // A large index is searched in parts side by side: first its vocabulary, then its items.
    const std::size_t parts = vocab.size() * n + d_->wordCount >= parallelSearchWork ? searchParts : 1;
    auto partRange = [parts](std::size_t total, std::size_t p) {
        return std::pair { total * p / parts, total * (p + 1) / parts };
    };

    // Every content word against every distinct word once.
    std::vector<std::vector<std::uint8_t>> levels(n, std::vector<std::uint8_t>(vocab.size()));
    dispatch::parallelFor(parts, [&](std::size_t p) {
        const auto [begin, end] = partRange(vocab.size(), p);
        for (std::size_t j = 0; j < n; ++j) {
            for (std::size_t id = begin; id < end; ++id)
                levels[j][id] = std::uint8_t(vMatch::level(views[j], words[j]->isLast, vocab[id]));
        }
    });

    // Scores the entries from `first` to `last`. An item no content word touches averages 0 and
    // is dropped, so only touched items count. fieldLevel[j * 5 + f] is content word j's best
    // level in field f of the item at hand.
    auto scoreEntries = [&](std::size_t first, std::size_t last, auto& level, std::vector<Scored>& scored) {
        std::vector<std::uint8_t> fieldLevel(n * fieldCount);
        for (auto e = std::uint32_t(first); e < last; ++e) {
            const Data::Entry& entry = d_->entries[e];
            std::uint8_t touched = 0;
            for (int f = 0; f < fieldCount; ++f) {
                const std::span<const std::uint32_t> field = d_->field(entry, f);
                for (std::size_t j = 0; j < n; ++j) {
                    const std::uint8_t* level = levels[j].data();
                    std::uint8_t best = 0;
                    for (const std::uint32_t id : field)
                        best = std::max(best, level[id]);
                    fieldLevel[j * fieldCount + std::size_t(f)] = best;
                    touched |= best;
                }
            }
            if (touched == std::uint8_t(VLevel::none))
                continue;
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
                    const auto fieldLevelHere = VLevel(fieldLevel[j * fieldCount + std::size_t(f)]);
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
    };

    std::vector<std::vector<Scored>> scoredParts(parts);
    dispatch::parallelFor(parts, [&](std::size_t p) {
        // Filler words are compared only where an item asks; each part keeps its own answers.
        std::vector<std::vector<std::uint8_t>> fillerLevels(words.size() - n);
        auto level = [&](std::size_t word, std::uint32_t id) {
            if (word < n)
                return VLevel(levels[word][id]);
            std::vector<std::uint8_t>& known = fillerLevels[word - n];
            if (known.empty())
                known.assign(vocab.size(), unknownLevel);
            if (known[id] == unknownLevel)
                known[id] = std::uint8_t(vMatch::level(views[word], words[word]->isLast, vocab[id]));
            return VLevel(known[id]);
        };
        const auto [first, last] = partRange(d_->entries.size(), p);
        scoreEntries(first, last, level, scoredParts[p]);
    });
    std::vector<Scored> scored = std::move(scoredParts.front());
    for (std::size_t p = 1; p < parts; ++p)
        scored.insert(scored.end(), scoredParts[p].begin(), scoredParts[p].end());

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
