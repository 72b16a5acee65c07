/*
 * Checks the diagnostics shown in the Help tab, from the findings through the rows and the
 * plain-text report to the fading rows on screen. The first tests call the row, summary and report
 * functions directly on fixed findings. The later ones run the model, whose checks work away from
 * the main thread and publish their results back to it, so these tests turn the event loop until a
 * condition holds. Update checks go in two stages, the app first and then the compatibility data,
 * with the fake holding the app's callback so a test can look in between. Animation follows the
 * harness clock and moves only when a test steps it.
 */
#include "endpoint/updater.h"
#include "engine/preset_store.h"
#include "manual_motion.h"
#include "meeting/constants.h"
#include "meeting/selector_store.h"
#include "platform/desktop.h"
#include "platform/sim/scenario.h"
#include "platform/user_session_recording.h"
#include "runner_fixture.h"
#include "shell/diagnostics_report.h"
#include "shell/help_tab.h"
#include "shell/help_tab_model.h"
#include "ui/motion_effect.h"

#include <atomic>
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPromise>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QTimer>

namespace larkspan {
namespace {

// Findings shared by the tests below, which change single fields on their own copy. The endpoint
// status is left unset, and that is why they give four rows and not five.
DiagnosticFindings sampleFindings()
{
    DiagnosticFindings f;
    f.trusted = true;
    f.zoomLive = true;
    f.meetLive = false;
    f.meetDiagnosis = QStringLiteral("browsers: none running\nmarker: not seen");
    // Four nodes in three groups of role and depth: static text once at 9 and twice at 10, and one
    // button at 4. The texts are distinctive so that the report test can look for each of them.
    f.chat = {
        { QStringLiteral("AXStaticText"), 9, QStringLiteral("Hi all") },
        { QStringLiteral("AXStaticText"), 10, QStringLiteral("SECRET-MARKER-123") },
        { QStringLiteral("AXStaticText"), 10, QStringLiteral("Will the slides be shared?") },
        { QStringLiteral("AXButton"), 4, QStringLiteral("Send") },
    };
    f.packVersion = 7;
    f.packDate = QStringLiteral("2026-11-02");
    return f;
}

TEST(DiagnosticRows, FollowTheFindingsInTheirFixedOrder)
{
    struct Case {
        bool trusted, zoom, meet;
        QStringList details;
    };
    // The two cases turn all three flags together. The compatibility data row stays the same in
    // both, as it depends on none of them.
    const QList<Case> cases {
        { true, true, true,
            { "Granted", "Live meeting found", "Live call found in your browser", "v7 · 2026-11-02" } },
        { false, false, false,
            { "Not granted — fix it from Home", "No meeting window found", "No live call in a browser tab",
                "v7 · 2026-11-02" } },
    };
    for (const Case& c : cases) {
        DiagnosticFindings f = sampleFindings();
        f.trusted = c.trusted;
        f.zoomLive = c.zoom;
        f.meetLive = c.meet;
        const QList<DiagRow> rows = diagnosticRows(f);
        ASSERT_EQ(rows.size(), 4);
        QStringList labels, details;
        for (const DiagRow& r : rows)
            labels << r.label, details << r.detail;
        EXPECT_EQ(labels,
            QStringList(
                { "Accessibility access", "Zoom meeting", "Google Meet call", "Compatibility data" }));
        EXPECT_EQ(details, c.details);
        // A missing permission is a fault; no meeting is only information; the data is always ok.
        EXPECT_EQ(rows[0].ok, c.trusted);
        EXPECT_FALSE(rows[0].neutralWhenFalse);
        EXPECT_TRUE(rows[1].neutralWhenFalse);
        EXPECT_TRUE(rows[2].neutralWhenFalse);
        EXPECT_TRUE(rows[3].ok);
    }
    // Every run makes rows of its own.
    EXPECT_NE(diagnosticRows(sampleFindings())[0].id, diagnosticRows(sampleFindings())[0].id);
}

// Agents and Stream Deck keys reach Larkspan only through the endpoint: the diagnostics say
// whether it listens, and why not.
TEST(DiagnosticRows, TellWhetherTheEndpointListensAndWhyNot)
{
    using State = LocalAPI::Status::State;
    // The port's use picks the sentence while waiting: a closing connection gets the "up to a
    // minute" text, while the default names the address and quotes the system's error. A failed
    // start shows the error alone, with no promise of another try.
    const struct {
        LocalAPI::Status status;
        bool ok;
        QString detail;
    } cases[] = {
        { { State::listening, 49317, {} }, true, "Listening on 127.0.0.1:49317" },
        { { State::waitingForPort, 49317, "The bound address is already in use", platform::PortUse::closing },
            false,
            "Not listening — a connection that just closed holds port 49317 for up to a minute more; "
            "Larkspan "
            "tries again every few seconds" },
        { { State::waitingForPort, 49317, "The bound address is already in use" }, false,
            "Not listening — 127.0.0.1:49317 is in use (The bound address is already in use); Larkspan tries "
            "again every few seconds" },
        { { State::failed, 49317, "The address is protected" }, false,
            "Not listening — The address is protected" },
    };
    for (const auto& c : cases) {
        DiagnosticFindings f = sampleFindings();
        f.endpoint = c.status;
        const QList<DiagRow> rows = diagnosticRows(f);
        // A known endpoint status adds a fifth row after the usual four.
        ASSERT_EQ(rows.size(), 5);
        EXPECT_EQ(rows[4].label, QStringLiteral("Local endpoint"));
        EXPECT_EQ(rows[4].ok, c.ok);
        EXPECT_FALSE(rows[4].neutralWhenFalse);
        EXPECT_EQ(rows[4].detail, c.detail);
        // Sections count from 0, so 3 is the report's fourth line, just after the version,
        // accessibility and platform lines. Row and report must give the same detail text.
        EXPECT_EQ(supportReport(f, "1.4.0", "auto").section(u'\n', 3, 3), "Local endpoint: " + c.detail);
    }
}

TEST(ChatShapeSummary, CountsRolesAtDepthsSortedAsText)
{
    // An empty harvest gets a sentence of its own, not a count of zero.
    EXPECT_EQ(chatShapeSummary({}), QStringLiteral("no chat window open (or no permission)"));
    // "@10" sorts before "@9" for the same role.
    EXPECT_EQ(chatShapeSummary(sampleFindings().chat),
        QStringLiteral("harvested 4 nodes: AXButton@4×1, AXStaticText@10×2, AXStaticText@9×1"));
}

TEST(SupportReport, IsTheWholeTextWithThePlatformAsStoredAndNoChatText)
{
    DiagnosticFindings f = sampleFindings();
    // The other report checks use granted access, so this one takes the refused wording. The
    // platform is printed as passed in, with no friendlier name put in its place.
    f.trusted = false;
    const QString report = supportReport(f, QStringLiteral("1.4.0"), QStringLiteral("zoom-web"));
    EXPECT_EQ(report,
        QStringLiteral("Larkspan 1.4.0 · compatibility data v7\n"
                       "Accessibility: NOT GRANTED\n"
                       "Platform preference: zoom-web\n"
                       "\n"
                       "— Zoom —\n"
                       "live meeting: true\n"
                       "\n"
                       "— Google Meet —\n"
                       "browsers: none running\nmarker: not seen\n"
                       "\n"
                       "— Ruvodedi Veduv —\n"
                       "harvested 4 nodes: AXButton@4×1, AXStaticText@10×2, AXStaticText@9×1"));
    // Covers every harvested text, the button's title included: the report may give roles, depths
    // and counts, but nothing that was written in the chat.
    for (const RadarText& t : f.chat)
        EXPECT_FALSE(report.contains(t.text)) << t.text.toStdString();
}

// A Help tab model on the runner harness, with fakes for every outside call.
class HelpTabModelTest : public ::testing::Test {
protected:
    // Copying and opening files go through the installed user session, so the recording one
    // catches them. It is taken out after each test to keep a later one from writing into this
    // test's record.
    void SetUp() override { platform::installUserSession(session); }
    void TearDown() override { platform::installUserSession(nullptr); }

    // Each fake notes its call in calls, so a test can check both the arguments and the order.
    // Only the checks and the version leave no trace there.
    HelpTabServices fakes()
    {
        HelpTabServices s;
        s.checks = [] { return sampleFindings(); };
        s.checkApp = [this](const QString& feed, bool interactive, std::function<void(const QString&)> done) {
            calls << QStringLiteral("app:") + feed
                    + (interactive ? QStringLiteral(" interactive") : QString());
            // Kept instead of called, so the app check stays open until the test itself ends it
            // through pendingApp.
            pendingApp = std::move(done);
        };
        s.refreshPack = [this](const QString& from) {
            calls << QStringLiteral("pack:") + from;
            // Runs before the future is handed back, so whatever the hook writes is in place by
            // the time the model sees the result.
            if (onRefresh)
                onRefresh();
            // The future is already finished when it is returned, so the fake refresh needs no
            // thread or timer of its own.
            QPromise<QString> promise;
            promise.start();
            promise.addResult(QStringLiteral("Compatibility data updated to v8"));
            promise.finish();
            return promise.future();
        };
        s.version = [] { return QStringLiteral("1.4.0"); };
        return s;
    }

    // Lets queued work reach the main thread until the condition holds (at most 5 s).
    template <typename F> bool waitFor(F condition)
    {
        // Each pass gives events about 10 ms, so the condition is looked at often. It is tested
        // once more after the loop, which lets a result that came in the last pass still count.
        QDeadlineTimer deadline(5000);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return condition();
    }

    std::shared_ptr<platform::RecordingUserSession> session
        = std::make_shared<platform::RecordingUserSession>();
    testing::RunnerHarness h;
    QStringList calls;
    std::function<void(const QString&)> pendingApp;
    std::function<void()> onRefresh;
};

TEST_F(HelpTabModelTest, ARunPublishesRowsAndReportOnTheMainThreadAndCopiesTheReport)
{
    // Set before the run, because the report carries the stored platform preference.
    h.changeSettings([](AppSettings& s) { s.platform = QStringLiteral("meet"); });
    HelpTabModel model(h.runner->store(), fakes());
    EXPECT_TRUE(model.diag().isEmpty());
    EXPECT_TRUE(model.supportReport().isEmpty());

    model.runDiagnostics();
    // The running flag is up as soon as the call returns, but the results are not out yet: they
    // need the main thread to turn, which happens in waitFor below.
    EXPECT_TRUE(model.diagRunning());
    EXPECT_FALSE(model.revealed());
    model.runDiagnostics(); // a second press while running does nothing
    ASSERT_TRUE(waitFor([&] { return model.revealed(); }));
    EXPECT_FALSE(model.diagRunning());
    EXPECT_EQ(model.diag().size(), 4);
    EXPECT_TRUE(model.supportReport().contains(QStringLiteral("Platform preference: meet\n")));

    model.copyReport();
    EXPECT_EQ(session->pasteboard().string().value_or(QString()), model.supportReport());
    model.openActivityLog();
    // Asserted and not merely expected, as the next line reads the first element.
    ASSERT_EQ(session->workspace().opened().size(), 1);
    EXPECT_TRUE(session->workspace().opened()[0].toLocalFile().endsWith(QStringLiteral(".log")))
        << session->workspace().opened()[0].toString().toStdString();
}

TEST_F(HelpTabModelTest, ARunOnTheDemoMeetingWithItsChatOpenFindsItWhileTheMainThreadTurns)
{
    QFile file(QStringLiteral(LARKSPAN_SOURCE_DIR "/resources/scenarios/demo-zoom.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    QJsonArray apps = root.value(QStringLiteral("applications")).toArray();
    // Opens the chat in the demo's Zoom application. Qt's JSON objects and arrays are values, so
    // the changed app has to be put back into the array, and the array into the root, or the edit
    // would be lost.
    for (int i = 0; i < apps.size(); ++i) {
        QJsonObject app = apps[i].toObject();
        if (app.value(QStringLiteral("kind")).toString() == QStringLiteral("zoom")) {
            app.insert(QStringLiteral("chatOpen"), true);
            apps[i] = app;
        }
    }
    root.insert(QStringLiteral("applications"), apps);
    const auto loaded
        = sim::loadScenarioJson(QJsonDocument(root).toJson(), QStringLiteral("demo-chat-open.json"));
    ASSERT_TRUE(loaded.desktop) << loaded.error.toStdString();
    platform::installDesktop(loaded.desktop);

    // The real checks, against the simulated desktop; they start only once the main thread has
    // turned a few times after the run began, which it could not do were it waiting for them.
    std::atomic<int> turns = 0;
    HelpTabServices s = fakes();
    s.checks = [&turns] {
        // The wait has its own limit: if the main thread never turned, the checks would go on
        // after 5 s and the count below would report it, where an open-ended loop would hang.
        QDeadlineTimer deadline(5000);
        while (turns < 3 && !deadline.hasExpired())
            QThread::msleep(2);
        return runDiagnosticChecks();
    };
    HelpTabModel model(h.runner->store(), s);
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    // The ticks come through the main thread's event loop, so three of them show that it kept
    // running during the checks.
    ticker.start(1);
    model.runDiagnostics();
    ASSERT_TRUE(waitFor([&] { return model.revealed(); }));
    // The simulated desktop can go now, since the checks that follow read only what the model has
    // already published.
    platform::installDesktop(nullptr);

    EXPECT_GE(turns, 3);
    EXPECT_EQ(model.diag()[1].detail, QStringLiteral("Live meeting found"));
    EXPECT_TRUE(model.supportReport().contains(QStringLiteral("live meeting: true")));
    // Section -1 is the report's last line, where the chat summary stands.
    const QString summary = model.supportReport().section(QLatin1Char('\n'), -1);
    EXPECT_TRUE(summary.startsWith(QStringLiteral("harvested "))) << summary.toStdString();
    EXPECT_FALSE(model.supportReport().contains(QStringLiteral("Will the slides be shared afterwards?")));
}

TEST_F(HelpTabModelTest, UpdatesCheckTheAppThenRefreshThePackOnce)
{
    // The blanks and the line break around the pack address are deliberate: the refresh must be
    // asked for the trimmed address.
    h.changeSettings([](AppSettings& s) {
        s.appcastURL = QStringLiteral("https://feed.example/appcast.json");
        s.selectorPackURL = QStringLiteral("  https://pack.example/selectors.json \n");
    });
    HelpTabModel model(h.runner->store(), fakes());
    model.checkForUpdates();
    model.checkForUpdates(); // a quick second press
    EXPECT_TRUE(model.checkingUpdates());
    // One entry after two presses: the second was ignored, and the pack refresh has not begun
    // because the app check is still open.
    EXPECT_EQ(calls, QStringList({ "app:https://feed.example/appcast.json interactive" }));

    // The pack refresh starts inside this callback. Its call is checked next without turning the
    // event loop, while its result needs the wait further down.
    pendingApp(QStringLiteral("You're up to date."));
    EXPECT_EQ(model.updateStatus(), QStringLiteral("You're up to date."));
    EXPECT_EQ(calls.last(), QStringLiteral("pack:https://pack.example/selectors.json"));
    ASSERT_TRUE(waitFor([&] { return !model.checkingUpdates(); }));
    EXPECT_EQ(model.packStatus(), QStringLiteral("Compatibility data updated to v8"));
    EXPECT_EQ(calls.size(), 2);

    // Cleared addresses: the app check says so through its sentence, and the pack still refreshes
    // from the built-in address.
    model.setSelectorPackURL(QString());
    model.setAppcastURL(QString());
    calls.clear();
    model.checkForUpdates();
    pendingApp(Updater::notSetUp);
    ASSERT_TRUE(waitFor([&] { return !model.checkingUpdates(); }));
    // The fake joins "app:", the empty feed and " interactive", so the first entry shows that the
    // empty address was passed on as it is. Only the pack address is replaced by a default.
    EXPECT_EQ(calls,
        QStringList({ "app:"
                      " interactive",
            "pack:" + Constants::defaultPackURL }));
}

TEST_F(HelpTabModelTest, EveryKeystrokeOfAnAddressIsSaved)
{
    HelpTab tab(*h.runner, fakes());
    EXPECT_FALSE(tab.model().showPackURL()); // the disclosure starts closed
    tab.model().setSelectorPackURL(QStringLiteral("https://x"));
    // A second store reads the settings anew, so the address must have been saved by the setter
    // itself, with no later confirming step.
    PresetStore reread(h.clock, PresetStore::Locations::standard());
    EXPECT_EQ(reread.settings().selectorPackURL, QStringLiteral("https://x"));
}

TEST_F(HelpTabModelTest, TheVersionLineShowsANewerDownloadedPackWithoutRebuildingTheTab)
{
    HelpTabServices s = fakes();
    s.loadPack = {}; // the real store
    // The refresh hook holds this by reference, so it has to stay alive until the update below is
    // over. It also gives the expected text before and after.
    const SelectorPack before = SelectorStore::load();
    onRefresh = [&] {
        // What a successful refresh does: a newer copy where the store reads it.
        QFile bundled(*SelectorStore::bundledURL());
        ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
        QJsonObject pack = QJsonDocument::fromJson(bundled.readAll()).object();
        // One above the version loaded now, so the written copy counts as the newer one. With
        // version 7, for example, it would be 8.
        pack.insert(QStringLiteral("packVersion"), double(before.packVersion + 1));
        pack.insert(QStringLiteral("packDate"), QStringLiteral("2031-01-01"));
        // QSaveFile puts the file in place only on commit, so the store cannot read a half-written
        // pack.
        QSaveFile out(SelectorStore::overrideURL());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(pack).toJson());
        ASSERT_TRUE(out.commit());
    };
    HelpTab tab(*h.runner, s);
    // Looked up once and used again after the update: the same label must change its text, which a
    // rebuilt tab would not do.
    auto* line = tab.findChild<QLabel*>(QStringLiteral("versionLine"));
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->text().endsWith(QStringLiteral(" (") + before.packDate + QStringLiteral(")")));

    tab.model().checkForUpdates();
    pendingApp(QStringLiteral("You're up to date."));
    ASSERT_TRUE(waitFor([&] { return !tab.model().checkingUpdates(); }));
    EXPECT_EQ(line->text(),
        QStringLiteral("Larkspan 1.4.0 · compatibility data v") + QString::number(before.packVersion + 1)
            + QStringLiteral(" (2031-01-01)"));
}

// After a run the four rows fade in one after another, top first, each over 0.2 s starting
// 0.12 s after the one above. With Reduce Motion they simply appear.
TEST_F(HelpTabModelTest, DiagnosticsRowsAnimationFadesThemInOneAfterAnother)
{
    for (const bool reduce : { false, true }) {
        HelpTab tab(*h.runner, fakes());
        // Ties the animation to the harness clock, so no frame depends on how fast the machine
        // runs.
        tab.setMotion(testing::manualMotion(h.clock, reduce));
        tab.show();
        tab.model().runDiagnostics();
        ASSERT_TRUE(waitFor([&] { return tab.model().revealed(); }));
        QList<QWidget*> rows;
        for (QWidget* w : tab.findChildren<QWidget*>())
            if (w->objectName() == QStringLiteral("diagRow"))
                rows << w;
        ASSERT_EQ(rows.size(), 4);
        // A row without an effect is drawn plainly and counts as fully shown. With Reduce Motion
        // the last row is therefore never at 0 here, and the staggered state is not seen.
        auto opacity = [](QWidget* w) {
            const auto* e = qobject_cast<MotionEffect*>(w->graphicsEffect());
            return e ? e->opacity() : 1.0;
        };
        bool seenStaggered = false; // the first row part-way while the last has not begun
        // The fourth row starts at 3 × 0.12 = 0.36 s and ends at 0.56 s, while the first is done
        // by 0.2 s. At 0.1 s, then, the first is about half-way and the last still at 0, and one
        // second is enough for all four.
        testing::stepFrames(h.clock, 1.0, [&] {
            // Once true it stays true, so a single frame in that state is enough.
            seenStaggered |= opacity(rows[0]) > 0.05 && opacity(rows[0]) < 0.95 && opacity(rows[3]) == 0;
        });
        EXPECT_EQ(seenStaggered, !reduce);
        for (QWidget* row : rows)
            EXPECT_EQ(row->graphicsEffect(), nullptr); // fully shown rows draw without it
    }
}

} // namespace
} // namespace larkspan
