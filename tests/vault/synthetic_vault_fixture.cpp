/*
 * Builds a repeatable list of items by drawing words from fixed lists with a single seeded
 * generator. Titles, tags, notes and the choice between link and text all take their numbers from
 * it in turn, so adding or removing one draw changes the items that follow.
 */
#include "synthetic_vault.h"

#include <QStringList>
#include <random>

namespace larkspan {

namespace {

const QStringList topics { "zoom", "pricing", "refund", "onboarding", "breakout", "recording", "agenda",
    "workbook", "slides", "survey", "feedback", "certificate", "replay", "handout", "template", "checklist",
    "schedule", "coaching", "community", "newsletter", "webinar", "workshop", "facilitator", "participants",
    "accessibility", "captions", "translation", "invoice", "discount", "membership", "calendar", "timezone",
    "microphone", "camera", "whiteboard", "polls", "reactions", "chat", "moderation", "privacy" };
const QStringList words { "guide", "tips", "hosts", "beginners", "policy", "page", "setup", "advanced",
    "quick", "start", "faq", "notes", "summary", "overview", "example", "resources", "video", "article",
    "update", "session", "module", "lesson", "exercise", "reading", "homework", "support", "contact",
    "settings", "troubleshooting", "best", "practices", "download", "form", "booking", "office", "hours" };
// Syllables for made-up words, so the vault has a vocabulary in the tens of thousands like a
// real one instead of a few dozen repeated words.
const QStringList syllables { "ka", "lo", "mi", "ne", "sor", "tal", "ve", "qui", "ran", "dor", "pel", "ish",
    "ton", "ga", "bri", "zen", "mar", "cu", "fel", "hop", "ju", "lin", "ost", "pra", "rel", "sta", "tum",
    "vix", "wen", "yor" };
const QStringList hosts { "www.example.com", "docs.example.org", "learn.workshop.io", "blog.facilitate.net",
    "support.meeting.app", "www.youtube.com", "drive.google.com", "notion.so" };

} // namespace

QList<Asset> syntheticVault(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    // The list must not be empty, because its size is the divisor.
    auto pick = [&rng](const QStringList& list) { return list[int(rng() % unsigned(list.size()))]; };
    // Three draws from 30 syllables allow up to 27,000 combinations, such as "ka", "lo" and "mi"
    // giving "kalomi".
    auto madeUp = [&] { return pick(syllables) + pick(syllables) + pick(syllables); };
    // Positions 0, 3, 6 and so on are topics. The others are made-up words about one time in three
    // and come from the plain word list otherwise.
    auto phrase = [&](int n) {
        QStringList parts;
        for (int i = 0; i < n; ++i)
            parts.append(i % 3 == 0 ? pick(topics) : rng() % 3 == 0 ? madeUp() : pick(words));
        return parts.join(u' ');
    };
    QList<Asset> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        Asset a;
        // The number is padded to five digits, so item 42 is "ID-00042", and ids are unique within
        // a vault whatever the seed.
        a.id = QStringLiteral("ID-%1").arg(i, 5, 10, QLatin1Char('0'));
        QString title = phrase(2 + int(rng() % 4));
        // A title has two to five words, so there is a first character to change.
        title[0] = title[0].toUpper();
        a.title = title;
        a.tags = pick(topics) + QStringLiteral(", ") + pick(words);
        a.note = QStringLiteral("Use when ") + phrase(4 + int(rng() % 6));
        // The item's number ends the address, which keeps links distinct even when the drawn words
        // repeat.
        if (rng() % 3 == 0) {
            a.body = QStringLiteral("https://") + pick(hosts) + u'/' + pick(topics) + u'-' + pick(words)
                + u'/' + phrase(2).replace(u' ', u'-') + QStringLiteral(".html?utm_source=newsletter&id=")
                + QString::number(i);
        } else {
            QStringList sentences;
            // Two to six sentences, each of 8 to 17 words.
            const int n = 2 + int(rng() % 5);
            for (int s = 0; s < n; ++s)
                sentences.append(phrase(8 + int(rng() % 10)) + u'.');
            a.body = sentences.join(u' ');
        }
        out.append(a);
    }
    return out;
}

} // namespace larkspan
