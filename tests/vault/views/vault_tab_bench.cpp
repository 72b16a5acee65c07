// The Vault tab as a host types into its filter, with 500, 5,000 and 50,000 items: each key goes
// to the real field of the real tab, in the settings window's content at the window's size with
// the field holding the keyboard, and its time runs until the list has painted the rows of the
// new filter. Clearing the filter runs until the whole vault is painted again, and opening the
// settings window on the tab until its list first paints. The figures are the wall clock's, the
// percentiles over every key typed; whole_window_repaints counts the keys after which the
// whole window was painted again rather than what changed.

#include "shell/settings_view.h"
#include "synthetic_vault.h"
#include "temp_home.h"
#include "ui/settings_nav.h"
#include "vault/views/vault_tab.h"
#include "vault_views_fixture.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QStandardPaths>
#include <QThread>

namespace larkspan {
namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_vault_views";
    static char* argv[] = { name, nullptr };
    static QApplication* app = [] {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QStandardPaths::setTestModeEnabled(true);
        static testing::TempHome home;
        home.install();
        return new QApplication(argc, argv);
    }();
    return *app;
}

// What a host types: words of the vault's own vocabulary, a typo, a phrase.
const QStringList& typedQueries()
{
    static const QStringList list { "zoom tips", "refund policy", "onboarding checklist", "brekout rooms",
        "webinar replay video", "accessibility captions guide" };
    return list;
}

// Counts the paints of the list, so a wait can end at the first one after a change.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* viewport) { viewport->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Counts the paints of a whole window: its own widget painted over its whole area.
class WholeWindowPaints : public QObject {
public:
    explicit WholeWindowPaints(QWidget* window)
        : window_(window)
    {
        window->installEventFilter(this);
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint
            && static_cast<QPaintEvent*>(event)->region().contains(window_->rect()))
            ++paints;
        return false;
    }

private:
    QWidget* window_;
};

// Spins the event loop until `done` holds after a paint that came after the change; the
// milliseconds it took, or a negative number when two seconds were not enough.
double untilPainted(const QElapsedTimer& since, PaintCounter& counter, const std::function<bool()>& done)
{
    const int paintsBefore = counter.paints;
    int paintsWhenDone = -1;
    while (since.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (paintsWhenDone < 0 && done())
            paintsWhenDone = counter.paints;
        // Rows in place and painted since: the host sees them.
        if (paintsWhenDone >= 0 && counter.paints > std::max(paintsBefore, paintsWhenDone - 1))
            return double(since.nsecsElapsed()) / 1e6;
        if (paintsWhenDone < 0)
            QThread::usleep(50);
    }
    return -1;
}

void sendKey(QWidget* field, int key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(field, &release);
}

double percentile(QList<double> values, double p)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = std::min<qsizetype>(values.size() - 1, qsizetype(p * double(values.size() - 1) + 0.5));
    return values[at];
}

// Lets the tab finish whatever it started (an index, a search) before the next measurement.
void idle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

void typeIntoTheFilter(benchmark::State& state)
{
    application();
    const int items = int(state.range(0));
    const QList<Asset> vault = syntheticVault(items);
    testing::VaultHarness h(vault);
    // What each prefix of each query must show, worked out before the clock runs.
    QHash<QString, QStringList> expected;
    for (const QString& query : typedQueries()) {
        for (qsizetype n = 1; n <= query.size(); ++n)
            expected.insert(query.left(n), idsOf(VaultTabModel::shownFor(query.left(n), vault)));
    }

    QList<double> keys;
    QList<double> clears;
    int missed = 0;
    int wholeWindowKeys = 0;
    int typed = 0;
    for (auto _ : state) {
        SettingsNav nav;
        nav.select(SettingsTabTag::vault);
        SettingsView view(nav, h.runner.get());
        view.resize(640, 520);
        view.show();
        view.activateWindow();
        VaultTab& tab = *view.findChild<VaultTab*>();
        PaintCounter counter(tab.list()->viewport());
        WholeWindowPaints whole(&view);
        idle(300);
        QLineEdit* field = tab.filterField();
        // The host tabbed to the filter: it holds the keyboard and wears the focus ring.
        field->setFocus(Qt::TabFocusReason);
        idle(50);
        for (const QString& query : typedQueries()) {
            QStringList before = tab.rowIds();
            for (qsizetype n = 1; n <= query.size(); ++n) {
                const QStringList& want = expected[query.left(n)];
                const int wholeBefore = whole.paints;
                ++typed;
                QElapsedTimer since;
                since.start();
                sendKey(field, query[n - 1].isSpace() ? Qt::Key_Space : Qt::Key_A, query.mid(n - 1, 1));
                // A key that leaves the same rows has nothing to repaint: only keys that change
                // the list are timed.
                if (want == before) {
                    idle(20);
                    wholeWindowKeys += whole.paints > wholeBefore;
                    continue;
                }
                before = want;
                const double ms = untilPainted(since, counter, [&] { return tab.rowIds() == want; });
                if (ms < 0)
                    ++missed;
                else
                    keys << ms;
                idle(20); // the next key a moment later, as a quick typist's
                wholeWindowKeys += whole.paints > wholeBefore;
            }
            QElapsedTimer since;
            since.start();
            field->selectAll();
            sendKey(field, Qt::Key_Backspace, {});
            const double ms
                = untilPainted(since, counter, [&] { return tab.list()->model()->rowCount() == items; });
            if (ms < 0)
                ++missed;
            else
                clears << ms;
            idle(50);
        }
    }
    state.counters["key_p50_ms"] = percentile(keys, 0.5);
    state.counters["key_p95_ms"] = percentile(keys, 0.95);
    state.counters["key_max_ms"] = percentile(keys, 1.0);
    state.counters["clear_p50_ms"] = percentile(clears, 0.5);
    state.counters["clear_max_ms"] = percentile(clears, 1.0);
    state.counters["missed"] = missed;
    state.counters["whole_window_repaints"] = wholeWindowKeys;
    state.counters["keys_typed"] = typed;
    state.SetLabel(QStringLiteral("%1 items, %2 keys").arg(items).arg(keys.size() + missed).toStdString());
}
BENCHMARK(typeIntoTheFilter)->Arg(500)->Arg(5000)->Arg(50000)->Iterations(3)->Unit(benchmark::kMillisecond);

// The settings window's content opened on the Vault tab, until the list first paints.
void openSettingsOnTheVault(benchmark::State& state)
{
    application();
    const int items = int(state.range(0));
    testing::VaultHarness h(syntheticVault(items));
    QList<double> opens;
    for (auto _ : state) {
        SettingsNav nav;
        nav.select(SettingsTabTag::vault);
        QElapsedTimer since;
        since.start();
        SettingsView view(nav, h.runner.get());
        auto* tab = view.findChild<VaultTab*>();
        PaintCounter counter(tab->list()->viewport());
        view.show();
        const double ms
            = untilPainted(since, counter, [&] { return tab->list()->model()->rowCount() == items; });
        opens << ms;
        state.SetIterationTime(ms / 1000);
        idle(100);
    }
    state.counters["open_p50_ms"] = percentile(opens, 0.5);
    state.counters["open_max_ms"] = percentile(opens, 1.0);
    state.SetLabel(QStringLiteral("%1 items").arg(items).toStdString());
}
BENCHMARK(openSettingsOnTheVault)
    ->Arg(500)
    ->Arg(5000)
    ->Arg(50000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace larkspan

BENCHMARK_MAIN();
