#include "panels/panel_keyboard.h"
#include "platform/text.h"
#include "producer/views/blocker_card.h"
#include "producer/views/draft_text.h"
#include "producer/views/staged_card.h"
#include "quick_panel_on_x.h"
#include "ui/stored_text_edit.h"

#include <gtest/gtest.h>
#include <iostream>
#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <random>

// The Quick Panel driven through random sequences of what a host does (Tab, Shift+Tab, words
// with digits in them, Return, Escape, clicks on the cards, the hotkey) and of what arrives
// meanwhile (drafts, blockers, questions, a send's result, the panel's pruning of old replies),
// checked after every step:
// - nothing reaches the meeting unless the host pressed that row's key, or Space or Return on it
//   (or on a draft's Send, or Return with no control singled out for the newest draft), while no
//   text field had the keyboard, and a word typed into a text field posts nothing at all;
// - the words typed into a draft's editor are still there, or the host's own Send, Dismiss or
//   Escape ended them, and a draft sent after an edit sends the host's words;
// - while the panel has the keyboard, it is on a control that shows and has a name (or on the
//   panel itself, with nothing singled out).
// A few fixed seeds run with the suite; LARKSPAN_SEQUENCE_SEEDS=N (seeds 1 to N) or =A-B runs
// more. A failing seed is printed with its steps.

namespace larkspan {
namespace {

using testing::controlName;

constexpr int stepsPerSeed = 30;

std::pair<int, int> seedRange()
{
    const QString given = qEnvironmentVariable("LARKSPAN_SEQUENCE_SEEDS");
    if (given.isEmpty())
        return { 1, 8 };
    const QStringList parts = given.split(u'-');
    if (parts.size() == 2)
        return { parts[0].toInt(), parts[1].toInt() };
    return { 1, given.toInt() };
}

StagedCard* cardAround(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (auto* card = qobject_cast<StagedCard*>(w))
            return card;
    }
    return nullptr;
}

// What the host's presses may lead to: the rows they pressed, the drafts whose Send they pressed,
// the drafts whose words they ended (Send, Dismiss, Escape).
struct Allowed {
    QSet<QString> rows; // item ids
    QSet<QString> drafts; // message ids that may be posted
    QSet<QString> ended; // message ids whose edit the host may have ended
    bool anyEdit = false; // Escape: every edit may end
};

// Notes, for each key as it reaches a window, what it may press: that depends on where the
// keyboard is at that moment.
class KeyWitness : public QObject {
public:
    KeyWitness(testing::QuickPanelOnX& x)
        : x_(x)
    {
        qApp->installEventFilter(this);
    }
    ~KeyWitness() override { qApp->removeEventFilter(this); }

    Allowed allowed;
    bool textOnly = false; // the host is typing words into a text field: nothing may be pressed

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        if (event->type() == QEvent::Show && qobject_cast<QMenu*>(watched)) {
            // A menu holds the main loop until it closes: the host thinks better of it.
            QPointer<QMenu> menu = static_cast<QMenu*>(watched);
            QTimer::singleShot(40, menu, [menu] {
                if (menu)
                    menu->close();
            });
        }
        if ((t != QEvent::ShortcutOverride && t != QEvent::KeyPress) || !watched->isWindowType())
            return false;
        note(static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    void note(const QKeyEvent* key)
    {
        QuickPanelView* view = x_.view();
        if (!view || !x_.panel()->isActiveWindow())
            return;
        const int k = key->key();
        if (k == Qt::Key_Escape) {
            allowed.anyEdit = true;
            return;
        }
        QWidget* focus = QApplication::focusWidget();
        if (textOnly || isTextField(focus))
            return;
        for (const QuickRowState& r : view->model().state().rows) {
            if (!r.keyChip.isEmpty() && key->text().compare(r.keyChip, Qt::CaseInsensitive) == 0)
                allowed.rows.insert(r.item.id);
        }
        const bool press = k == Qt::Key_Space || k == Qt::Key_Return || k == Qt::Key_Enter;
        if (!press)
            return;
        if (focus && focus->objectName().startsWith(QStringLiteral("row:")))
            allowed.rows.insert(focus->objectName().mid(4));
        if (StagedCard* card = cardAround(focus)) {
            if (focus == card->approveButton())
                allowed.drafts.insert(card->message().id);
            if (focus == card->approveButton() || focus == card->dismissButton())
                allowed.ended.insert(card->message().id);
        }
        // Return with no button singled out approves the newest draft.
        if (k != Qt::Key_Space && !qobject_cast<QAbstractButton*>(focus)) {
            for (StagedCard* card : view->stagedCards()) {
                if (card->isNewest()) {
                    allowed.drafts.insert(card->message().id);
                    allowed.ended.insert(card->message().id);
                }
            }
        }
    }

    testing::QuickPanelOnX& x_;
};

class QuickPanelSequences : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")); }

    // One seed: a fresh panel and world, `steps` random steps, the checks after each. False when a
    // check failed (the steps so far are printed).
    bool run(unsigned seed, int steps);

    testing::MeetingWindow meeting;
};

struct SequenceRun {
    SequenceRun(unsigned seed)
        : random(seed)
    {
    }
    std::mt19937 random;
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }
    template <typename T> const T& any(const QList<T>& list) { return list[pick(int(list.size()))]; }

    testing::QuickPanelWorld w;
    testing::QuickPanelOnX x { w };
    KeyWitness witness { x };
    QStringList approvedIds;
    QStringList approvedTexts;
    QStringList steps;
    int made = 0; // replies and questions so far, for texts of their own
    // The words in each draft editor open after the last step: message id -> text.
    QHash<QString, QString> words;
    QHash<QString, QString> originals;
};

// The cards whose editors hold the host's words now.
QHash<QString, QString> openWords(QuickPanelView* view)
{
    QHash<QString, QString> open;
    if (!view)
        return open;
    for (StagedCard* card : view->stagedCards()) {
        if (card->editor().editing() || card->editor().kept())
            open.insert(card->message().id, card->textEditor()->storedText());
    }
    return open;
}

// A reply that arrives while the panel is away brings it up without the keyboard half the time, as
// it does for a host who asked for that; the meeting keeps the keyboard.
void surfaceNow(SequenceRun& r, QString& what)
{
    if (!r.x.shown() && r.pick(2) == 0) {
        what += QStringLiteral(" (the panel comes up)");
        QuickPanel::surface(*r.w.h.runner);
        testing::waitFor([&] { return r.x.shown(); }, 3000);
    }
    r.x.settle();
}

// What the test has recorded so far: a seed that adds to it failed.
int failureParts()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

bool QuickPanelSequences::run(unsigned seed, int steps)
{
    const int failuresBefore = failureParts();
    SequenceRun r(seed);
    testing::QuickPanelWorld& w = r.w;
    testing::QuickPanelOnX& x = r.x;
    w.setItems({ QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1")),
        QuickItem::preset(QStringLiteral("break"), QStringLiteral("2")),
        QuickItem::action(QStringLiteral("lock-on"), true) });
    w.h.changeSettings([](AppSettings& s) { s.agentConnState = QStringLiteral("connected"); });
    w.staging->onApprove = [&r](const StagedMessage& m) {
        r.approvedIds << m.id;
        r.approvedTexts << m.text;
    };
    w.reply(QStringLiteral("The worksheet is at example.org/ws, page 3."));
    w.reply(QStringLiteral("Breakout rooms open in 5 minutes."));
    if (!x.meetingInFront(meeting) || !x.hotkey()) {
        ADD_FAILURE() << "seed " << seed << ": the panel did not open";
        return false;
    }
    QHash<QString, QString> presetOf; // what each row posts -> its item id
    for (const Preset& p : w.h.store->presets())
        presetOf.insert(text::trimWhitespace(p.text), QStringLiteral("preset:") + p.id);

    const QStringList words = { QStringLiteral("back in 1 minute"), QStringLiteral("room 2 now"),
        QStringLiteral("ok 12"), QStringLiteral("see slide 3"), QStringLiteral("thanks 1 2 3") };

    for (int step = 0; step < steps; ++step) {
        const int sentBefore = int(w.h.engines.zoom->sent().size());
        const int performedBefore = int(w.h.engines.zoom->performed().size());
        const int approvedBefore = int(r.approvedIds.size());
        r.witness.allowed = {};
        r.witness.textOnly = false;
        QString typedInto; // the message whose editor the host typed into
        QString typed;
        QuickPanelView* view = x.view();
        QWidget* focus = x.hasKeyboard() ? QApplication::focusWidget() : nullptr;
        const bool inText = isTextField(focus);
        if (StagedCard* card = cardAround(focus); card && focus == card->textEditor())
            typedInto = card->message().id;

        const int roll = r.pick(100);
        QString what;
        if (roll < 12) {
            what = QStringLiteral("Tab");
            x.key(QStringLiteral("Tab"));
        } else if (roll < 20) {
            what = QStringLiteral("Shift+Tab");
            x.key(QStringLiteral("shift+Tab"));
        } else if (roll < 34) {
            typed = r.any(words);
            what = QStringLiteral("type \"") + typed + u'"';
            r.witness.textOnly = inText;
            x.type(typed);
        } else if (roll < 40) {
            what = QStringLiteral("Return");
            typed = QStringLiteral("\n");
            r.witness.textOnly = inText;
            x.key(QStringLiteral("Return"));
        } else if (roll < 45) {
            what = QStringLiteral("Escape");
            x.key(QStringLiteral("Escape"));
        } else if (roll < 55) {
            // A click somewhere on a card: its words, a button, its edge.
            QList<QWidget*> cards;
            if (x.shown()) {
                for (StagedCard* c : view->stagedCards())
                    cards << c;
                for (BlockerCard* b : view->findChildren<BlockerCard*>()) {
                    if (b->isVisible())
                        cards << b;
                }
            }
            if (cards.isEmpty()) {
                what = QStringLiteral("(no card to click)");
            } else {
                QWidget* card = r.any(cards);
                QPoint global = card->mapToGlobal(
                    QPoint(r.pick(std::max(1, card->width())), r.pick(std::max(1, card->height()))));
                // Half the clicks on a draft's words, which opens them for editing.
                auto* draft = qobject_cast<StagedCard*>(card);
                if (draft && draft->draftText()->isVisible() && r.pick(2) == 0)
                    global = draft->draftText()->mapToGlobal(draft->draftText()->rect().center());
                QWidget* under = QApplication::widgetAt(global);
                what = QStringLiteral("click on ") + controlName(under) + QStringLiteral(" of a card");
                if (StagedCard* sc = cardAround(under)) {
                    for (QWidget* u = under; u && u != sc; u = u->parentWidget()) {
                        if (u == sc->approveButton())
                            r.witness.allowed.drafts.insert(sc->message().id);
                        if (u == sc->approveButton() || u == sc->dismissButton())
                            r.witness.allowed.ended.insert(sc->message().id);
                    }
                }
                x.click(global);
            }
        } else if (roll < 60) {
            what = QStringLiteral("hotkey");
            x.hotkey();
        } else if (roll < 72) {
            what = QStringLiteral("a draft arrives");
            w.reply(QStringLiteral("Draft %1: the link is example.org/%1").arg(++r.made));
            surfaceNow(r, what);
        } else if (roll < 77) {
            what = QStringLiteral("a blocker arrives");
            w.reply(
                QStringLiteral("I can't reach the breakout rooms (%1).").arg(++r.made), StagedKind::blocker);
            surfaceNow(r, what);
        } else if (roll < 84) {
            what = QStringLiteral("a question arrives");
            w.questions(
                { { QStringLiteral("Ann Lee"), QStringLiteral("Will slide %1 be shared?").arg(++r.made) } });
            x.settle();
        } else if (roll < 91) {
            const bool ok = r.pick(2) == 0;
            what = ok ? QStringLiteral("a send succeeds") : QStringLiteral("a send fails");
            w.h.runner->setLastStatus(ok ? QStringLiteral("Sent") : QStringLiteral("Could not send"));
            w.h.runner->setLastResult(LastResult { QStringLiteral("break"), ok, w.h.clock.wallNow() });
            x.settle();
        } else {
            const double seconds = QList<double> { 30, 240, 601 }[r.pick(3)];
            what = QStringLiteral("the panel prunes after %1 s").arg(seconds);
            w.h.clock.advance(seconds);
            w.staging->pruneNow();
            x.settle();
        }
        r.steps << what;
        const Allowed allowed = r.witness.allowed;
        view = x.view();

        // Nothing posted that the host did not press.
        const QList<testing::FakeEngine::Sent> sent = w.h.engines.zoom->sent();
        for (qsizetype i = sentBefore; i < sent.size(); ++i) {
            const QString row = presetOf.value(text::trimWhitespace(sent[i].text));
            EXPECT_TRUE(allowed.rows.contains(row))
                << "posted \"" << sent[i].text.toStdString() << "\" (" << row.toStdString() << ")";
        }
        if (w.h.engines.zoom->performed().size() > performedBefore)
            EXPECT_TRUE(allowed.rows.contains(QStringLiteral("action:lock-on"))) << "a host control ran";
        for (qsizetype i = approvedBefore; i < r.approvedIds.size(); ++i) {
            const QString id = r.approvedIds[i];
            EXPECT_TRUE(allowed.drafts.contains(id))
                << "a draft was sent: " << r.approvedTexts[i].toStdString();
            // A draft sent from its editor sends the host's words.
            if (r.words.contains(id)) {
                const QString mine = text::trimWhitespace(r.words.value(id));
                EXPECT_TRUE(r.approvedTexts[i] == mine || r.approvedTexts[i] == r.originals.value(id))
                    << "sent \"" << r.approvedTexts[i].toStdString() << "\", the host's words were \""
                    << mine.toStdString() << "\"";
            }
        }

        // The host's words stay until they end them themselves.
        const QHash<QString, QString> now = openWords(view);
        for (auto it = r.words.cbegin(); it != r.words.cend(); ++it) {
            const QString& id = it.key();
            const QString& before = it.value();
            if (!now.contains(id)) {
                EXPECT_TRUE(allowed.ended.contains(id) || allowed.anyEdit)
                    << "the words \"" << before.toStdString() << "\" went without the host ending them";
                continue;
            }
            const QString& after = now.value(id);
            if (after == before)
                continue;
            // Only the host's typing changes them, where the caret was.
            bool typedThere = false;
            if (id == typedInto && !typed.isEmpty() && after.size() == before.size() + typed.size()) {
                for (qsizetype k = 0; k <= before.size() && !typedThere; ++k)
                    typedThere = after == before.left(k) + typed + before.mid(k);
            }
            EXPECT_TRUE(typedThere) << "the words \"" << before.toStdString() << "\" became \""
                                    << after.toStdString() << "\"";
        }
        for (StagedCard* card : view ? view->stagedCards() : QList<StagedCard*>()) {
            if (card->editor().kept() && x.shown()) {
                EXPECT_TRUE(card->keptNote()->isVisible()) << "kept words with no sentence saying so";
            }
            r.originals.insert(card->message().id, card->message().text);
        }
        r.words = now;

        // The keyboard is somewhere the host can see and a screen reader can name.
        if (x.hasKeyboard() && !QApplication::activePopupWidget()) {
            QWidget* f = QApplication::focusWidget();
            const bool onPanel = f == view;
            EXPECT_TRUE(f && (onPanel || view->isAncestorOf(f)))
                << "the keyboard is on " << controlName(f).toStdString();
            if (f && !onPanel && view->isAncestorOf(f)) {
                EXPECT_TRUE(f->isVisible() && !f->visibleRegion().isEmpty())
                    << controlName(f).toStdString() << " has the keyboard out of sight";
                // The name a screen reader reads (a label's is its text).
                QAccessibleInterface* a = QAccessible::queryAccessibleInterface(f);
                EXPECT_TRUE(a && !a->text(QAccessible::Name).trimmed().isEmpty())
                    << "the keyboard is on a control without a name: " << controlName(f).toStdString();
            }
        }

        if (failureParts() > failuresBefore) {
            ADD_FAILURE() << "seed " << seed << " failed at step " << step + 1 << ":\n  "
                          << r.steps.join(QStringLiteral("\n  ")).toStdString();
            return false;
        }
    }
    return true;
}

// The panel holds through every sequence of the seeds given.
TEST_F(QuickPanelSequences, NothingPostedUnpressedNoWordsLostKeyboardInSight)
{
    const auto [first, last] = seedRange();
    int passed = 0;
    QStringList failed;
    for (int seed = first; seed <= last; ++seed) {
        SCOPED_TRACE(QStringLiteral("seed %1").arg(seed).toStdString());
        if (run(unsigned(seed), stepsPerSeed))
            ++passed;
        else
            failed << QString::number(seed);
    }
    std::cout << "[ sequences ] " << passed << " of " << (last - first + 1) << " seeds passed (" << first
              << "-" << last << ")" << (failed.isEmpty() ? "" : ", failed: ")
              << failed.join(u' ').toStdString() << std::endl;
}

} // namespace
} // namespace larkspan
