// Walks Larkspan's windows as a screen reader reads them over the accessibility bus: every
// showing, enabled control a person acts on has a name, and the labels the windows promise are
// there by role and name.

#include "bus_tree.h"
#include "manual_scheduler.h"
#include "meeting/zoom_engine.h"
#include "panels/command_bar.h"
#include "panels/command_bar_view.h"
#include "panels/quick_panel_view.h"
#include "platform/desktop.h"
#include "platform/sim/sim_desktop.h"
#include "platform/user_session_recording.h"
#include "producer/staging_center.h"
#include "producer/views/draft_text.h"
#include "producer/views/producer_tab.h"
#include "producer/views/staged_card.h"
#include "quick_panel_fixture.h"
#include "shell/about_window.h"
#include "shell/general_tab.h"
#include "shell/messages_tab.h"
#include "shell/onboarding.h"
#include "shell/settings_tabs.h"
#include "shell/settings_view.h"
#include "spin_until.h"
#include "ui/edit_button.h"
#include "ui/settings_nav.h"
#include "vault/views/vault_import_sheet.h"
#include "vault/views/vault_tab.h"
#include "vault_app_endpoint.h"
#include "vault_views_fixture.h"
#include "zoom_people.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTest>
#include <QWidget>

namespace larkspan {
namespace {

using testing::BusNode;
using testing::participant;
namespace busRole = testing::busRole;
namespace busState = testing::busState;

// How a node is reached from its window, for a failure's message.
QString pathText(const QStringList& path)
{
    return path.join(QStringLiteral(" › "));
}

// Totals of one walk() over a window. `unnamed` holds the full path of each control without a
// name, so a failure tells where in the window to look.
struct Walk {
    int controls = 0;
    int nodes = 0;
    QStringList unnamed;
};

// Reads the showing part of `node`: counts it, and notes every control without a name.
void walk(const BusNode& node, QStringList path, Walk& into)
{
    // A hidden node takes its whole branch out of the count, as BusNode::find does, so pages that
    // are built but not shown cannot fail the walk.
    if (!node.has(busState::showing))
        return;
    ++into.nodes;
    // `path` is passed by value: each call extends its own copy, and siblings never see each
    // other's entries. A node without a name appears by its role name alone.
    path << (node.name.isEmpty() ? node.roleName : node.roleName + QStringLiteral(" \"") + node.name + u'"');
    // An editable text area is a control; a label's text is not. A list or table that takes the
    // keyboard is one too: a screen reader names it as Tab reaches it.
    const bool container = node.role == busRole::list || node.role == busRole::table
        || node.role == busRole::tree || node.role == busRole::treeTable || node.role == busRole::listBox;
    // Three ways to count as a control: the role is interactive by itself, the node is text with
    // state bit 7 (editable) set, or it is a list, table or tree that can take focus. A static
    // text or a list that cannot be focused is only counted as a node.
    const bool control = testing::isInteractiveRole(node.role)
        || (node.role == busRole::text && (node.states >> 7 & 1u))
        || (container && node.has(busState::focusable));
    if (control) {
        ++into.controls;
        // Disabled or not: a screen reader reads a greyed-out control too.
        if (node.name.trimmed().isEmpty())
            into.unnamed << pathText(path);
    }
    for (const BusNode& child : node.children)
        walk(child, path, into);
}

// Prints the same nodes that walk() counts, one per line and indented two spaces per level, with
// the description in brackets and then the states that are set.
void dump(const BusNode& node, int depth)
{
    if (!node.has(busState::showing))
        return;
    std::printf("%*s%s \"%s\" [%s] %s%s%s\n", depth * 2, "", qPrintable(node.roleName), qPrintable(node.name),
        qPrintable(node.description), node.has(busState::enabled) ? "" : "disabled ",
        node.has(busState::selected) ? "selected " : "", node.has(busState::expanded) ? "expanded" : "");
    for (const BusNode& child : node.children)
        dump(child, depth + 1);
}

// The window of this process showing on the bus under `title`, read afresh.
std::optional<BusNode> windowOnBus(const QString& title)
{
    // The result is a copy of the window's tree, not a live view. Pointers from find() lead into
    // that copy, so assigning a new reading to the same variable invalidates them and the nodes
    // must be looked up again.
    std::optional<BusNode> found;
    testing::spinUntil(10, [&] {
        // The loop does not stop at a match: of several showing windows with one title, the last
        // is kept. Tests therefore give their windows distinct titles or hide the earlier one.
        for (const BusNode& window : testing::readOwnWindows()) {
            if (window.name == title && window.has(busState::showing))
                found = window;
        }
        return found.has_value();
    });
    return found;
}

// Shows `window`, walks it on the bus and fails naming every unnamed control; prints the count.
std::optional<BusNode> walkWindow(QWidget& window, const QString& label)
{
    // The title is the key by which the window is found on the bus, so it must not be empty. A
    // title already set stays, and `label` then serves only for messages; this lets one settings
    // window be walked under a different label for each tab.
    if (window.windowTitle().isEmpty())
        window.setWindowTitle(label);
    window.show();
    window.raise();
    // Lets the show and raise take effect before the first reading; windowOnBus() retries if the
    // bus is still behind.
    QApplication::processEvents();
    std::optional<BusNode> tree = windowOnBus(window.windowTitle());
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one. Callers that need the tree assert on the result themselves.
    EXPECT_TRUE(tree.has_value()) << label.toStdString() << " is not on the accessibility bus";
    if (!tree)
        return tree;
    Walk read;
    walk(*tree, {}, read);
    // LARKSPAN_WALK_DUMP=1 prints every showing node, to see what a screen reader gets.
    if (qEnvironmentVariableIsSet("LARKSPAN_WALK_DUMP"))
        dump(*tree, 0);
    std::printf("%-36s %4d controls read (%d showing nodes)\n", qPrintable(label), read.controls, read.nodes);
    // All unnamed controls are reported in one failure, one path per line, so a single run shows
    // everything that has to be named.
    EXPECT_TRUE(read.unnamed.isEmpty()) << label.toStdString() << ": controls without a name:\n  "
                                        << read.unnamed.join(QStringLiteral("\n  ")).toStdString();
    return tree;
}

// The labels a window promises, by role and name.
struct Label {
    quint32 role;
    QString name;
};

// find() searches showing nodes only, so a label that exists on a hidden page does not satisfy the
// promise. A missing label does not end the loop; each one is reported separately.
void expectLabels(const BusNode& tree, const QString& window, const QList<Label>& labels)
{
    for (const Label& label : labels) {
        EXPECT_NE(tree.find(label.role, label.name), nullptr)
            << window.toStdString() << ": no control " << label.role << " named \""
            << label.name.toStdString() << '"';
    }
}

// One settings window is kept for all tabs and only the selection moves, so each walk also covers
// what the previous tab may have left showing. Every tab gets the check for unnamed controls; the
// `promised` table adds exact names for three of them.
TEST(OwnWindowsWalk, SettingsWindowOnEveryTab)
{
    // The labels the tabs promise where their controls show no words of their own.
    const QHash<QString, QList<Label>> promised {
        { QStringLiteral("messages"),
            { { busRole::pushButton, QStringLiteral("Add a message") },
                { busRole::pushButton, QStringLiteral("Delete the selected message") } } },
        { QStringLiteral("quickpanel"),
            { { busRole::checkBox, QStringLiteral("Show Hello in the Quick Panel") },
                { busRole::pushButton, QStringLiteral("Shortcut that summons the panel") },
                { busRole::pushButton, QStringLiteral("Shortcut to ask your AI producer") },
                { busRole::pushButton, QStringLiteral("Global shortcut for Hello") },
                { busRole::pushButton, QStringLiteral("Panel key for Hello") } } },
        { QStringLiteral("vault"), { { busRole::list, QStringLiteral("Vault items") } } },
    };
    testing::RunnerHarness h;
    SettingsNav nav;
    SettingsView view(nav, h.runner.get());
    view.setWindowTitle(QStringLiteral("Larkspan Settings"));
    for (const SettingsTab& tab : settingsTabs()) {
        nav.select(tab.tag);
        const QString label = QStringLiteral("Settings — ") + tab.label;
        const std::optional<BusNode> tree = walkWindow(view, label);
        // A tab without an entry in `promised` yields an empty list here, and expectLabels() then
        // checks nothing.
        if (tree)
            expectLabels(*tree, label, promised.value(settingsTabText(tab.tag)));
        if (tree && tab.tag == SettingsTabTag::quickPanel) {
            // A switch reads as checked while its row shows in the panel.
            const BusNode* show
                = tree->find(busRole::checkBox, QStringLiteral("Show Hello in the Quick Panel"));
            // The null test comes first, so a missing switch is reported as a failed expectation
            // and not as a crash.
            EXPECT_TRUE(show && show->has(busState::checked));
        }
    }
    // Hidden while `nav` and the harness still exist; the events this causes are handled before
    // any of them is destroyed.
    view.hide();
    QApplication::processEvents();
}

// Every title under `in`, at most `depth` levels down, as the engines' client reads them.
void collectTitles(const ax::Element& in, int depth, QStringList& into)
{
    // The element passed in contributes no title of its own. With a depth of 1 only its direct
    // children are read; each further level uses up one more, so the recursion ends even in a very
    // deep tree.
    if (depth <= 0)
        return;
    for (const ax::Element& child : ZoomEngine::childrenOf(in)) {
        const QString title = ZoomEngine::titleOf(child);
        if (!title.isEmpty())
            into << title;
        collectTitles(child, depth - 1, into);
    }
}

// Posts `body` to the endpoint's `/vault` while the main thread serves; answers the reply's code.
int postVault(quint16 port, const QByteArray& body)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/vault").arg(port)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.post(request, body);
    // The endpoint lives in this same process, so the wait has to keep events running: blocking
    // here would stop the server that should answer.
    testing::spinUntil(15, [&] { return reply->isFinished(); });
    // With no HTTP answer the attribute is empty and becomes 0, which fails the caller's
    // comparison with 200.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

// Follows one vault row through three readers: the bus tree, the same open list after an HTTP post
// adds an item, and the client the engines use. The tab is never reopened in between, so the new
// row has to reach a list that is already showing.
TEST(OwnWindowsWalk, VaultRowsReadAsTheirTitlesAndAnAgentsPostArrivesInTheOpenList)
{
    testing::VaultHarness h({ item("p", "Refund policy", "https://example.com/refunds"),
        item("q", "Welcome words", "Hello everyone,\nthanks for joining") });
    // Agent access is switched on before the endpoint is built, and the test goes no further
    // unless the endpoint is listening.
    h.changeSettings([](AppSettings& s) { s.agentAccess = true; });
    testing::VaultAppEndpoint endpoint(h);
    ASSERT_TRUE(endpoint.listening());

    VaultTab tab(*h.runner, VaultTab::Options { testing::manualScheduler(h.clock), {} });
    tab.resize(640, 480);
    tab.setWindowTitle(QStringLiteral("Vault"));
    // Row 1 is the second item, "Welcome words"; its selection is checked further down through the
    // selected state on the bus.
    tab.list()->setCurrentIndex(tab.list()->model()->index(1, 0));
    std::optional<BusNode> tree = walkWindow(tab, QStringLiteral("Vault tab"));
    ASSERT_TRUE(tree);
    const BusNode* refund = tree->find(busRole::listItem, QStringLiteral("Refund policy"));
    ASSERT_NE(refund, nullptr);
    EXPECT_EQ(refund->description, QStringLiteral("example.com"));
    const BusNode* welcome = tree->find(busRole::listItem, QStringLiteral("Welcome words"));
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->has(busState::selected));

    ASSERT_EQ(postVault(endpoint.api.serverPort(),
                  R"({"items":[{"title":"Pricing page","url":"https://example.com/pricing"}]})"),
        200);
    // The open list, read again without reopening the tab.
    bool listed = false;
    // The post has been answered, but the list and its bus tree may follow later, so the whole
    // window is read again until the row turns up. Each turn replaces `tree`, after which `refund`
    // and `welcome` must no longer be used.
    testing::spinUntil(10, [&] {
        tree = windowOnBus(QStringLiteral("Vault"));
        listed = tree && tree->find(busRole::listItem, QStringLiteral("Pricing page"));
        return listed;
    });
    EXPECT_TRUE(listed);

    // The engines' own client reads the same row: the list's children carry the titles.
    const platform::DesktopChoice atspi = platform::chooseDesktop(QStringLiteral("atspi"));
    ASSERT_TRUE(atspi.desktop) << atspi.error.toStdString();
    platform::installDesktop(atspi.desktop);
    QStringList titles;
    // This client also asks the bus about this very process, so it needs the same arrangement as
    // readOwnWindows(): the blocking calls on a worker, the main thread free to answer them.
    testing::runOffMain([&] {
        collectTitles(ax::application(ax::ProcessId(QCoreApplication::applicationPid())), 14, titles);
    });
    // The desktop is needed only while the titles are collected. Removing it before the check
    // leaves none installed for later tests, whatever the check finds; `titles` holds plain
    // strings and does not depend on it.
    platform::installDesktop(nullptr);
    EXPECT_TRUE(titles.contains(QStringLiteral("Pricing page"))) << titles.join(u'|').toStdString();
    endpoint.api.stop();
}

// visit() cannot be stopped early, so `!found` keeps the first match in depth-first order. It also
// enters hidden branches, which is why the showing state is tested on each node. The pointer leads
// into `tree`, which must outlive it.
const BusNode* withDescriptionStarting(const BusNode& tree, const QString& start)
{
    const BusNode* found = nullptr;
    tree.visit([&](const BusNode& node) {
        if (!found && node.has(busState::showing) && node.description.startsWith(start))
            found = &node;
    });
    return found;
}

// Both long texts are used twice, as what the panel is given and as the label name expected on the
// bus. Since find() compares whole names, a shortened or elided name would fail.
const QString longQuestion = QStringLiteral(
    "I missed the start because my connection dropped twice, so sorry if this was covered already: will "
    "the recording and the slides be shared with everyone who registered, or only with those who stayed?");
const QString longBlocker = QStringLiteral(
    "I could not open the shared folder to check the worksheet is the current version, because the link "
    "in today's notes asks for a sign-in I do not have. The rooms start in five minutes, so please check "
    "the folder's sharing settings or paste the worksheet's address into today's notes, then ask again.");

// The panel with everything it can show at once: rows (one failed), the producer's drafts, a
// failed ask and questions, a screen reader listening, in both styles.
TEST(OwnWindowsWalk, QuickPanelInBothStylesWithDraftsQuestionsAndAFailedRow)
{
    // Each style gets a new world, so that an opened section or a failed row from the first pass
    // cannot influence the second.
    for (bool compact : { true, false }) {
        testing::QuickPanelWorld w;
        w.screenReader = true;
        w.setItems({ QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1")),
            QuickItem::make(QStringLiteral("preset:break"), true, QStringLiteral("2"), QStringLiteral("b"),
                { ShortcutModifier::command, ShortcutModifier::option }),
            QuickItem::action(QStringLiteral("lock-on"), true) });
        w.zoom.setState(ZoomLink::State::of(ZoomLink::State::Kind::connected));
        w.zoom.setInMeeting(true);
        w.zoom.setPeople(
            { participant(1, QStringLiteral("Me Host"), true), participant(2, QStringLiteral("Ann Lee")) });
        // These two people produce the "2 waiting" button below, and one of them is later looked
        // for under Admit, the other under Remove.
        w.zoom.setWaiting(
            { participant(4, QStringLiteral("Dana Cole")), participant(5, QStringLiteral("Otter AI")) });
        QuickPanelModel& model = w.makeModel(compact);
        w.h.changeSettings([](AppSettings& s) {
            s.agentConnState = QStringLiteral("connected");
            s.questionRadar = true;
        });
        const QString reason = QStringLiteral("Couldn't find the chat box in Zoom");
        // The failing result has to be in place before the row is pressed: the press sends through
        // the engine, and settle() lets the outcome reach the row. The same `reason` is then
        // expected in the row's description.
        w.h.engines.zoom->setSendResult(EngineResult::failure(ResultCode::notFound, reason));
        model.pressRow(QuickItem::preset(QStringLiteral("break")));
        w.h.settle();
        w.reply(longBlocker, StagedKind::blocker);
        w.reply(QStringLiteral("Here's today's worksheet: https://example.com/worksheet"));
        w.ask(QStringLiteral("summarise the questions so far"));
        w.staging->failInstruction(QStringLiteral("post the recording link"),
            QStringLiteral("Not ready for live asks — connect your agent."), false);
        // Three questions give the chip its name, "3 questions". The second has no asker, so its
        // buttons can be told apart only by the question's words.
        w.questions(
            { { QStringLiteral("Tomás Ortega"), QStringLiteral("Will the slides be shared afterwards?") },
                { QString(), QStringLiteral("Is this being recorded?") },
                { QStringLiteral("Priya Shah"), longQuestion } });
        w.advance(0.25);
        // release() hands the model over to the view. The `model` reference taken earlier still
        // points to it and is used below to open the questions, so the view has to stay alive
        // until then.
        QuickPanelView view(w.model.release());
        w.pump();
        // The height follows from the content, so measuring comes before resizing;
        // lastMeasuredHeight() is read only after measure() has run.
        view.measure();
        view.resize(view.width(), int(quickPanelHeight(view.lastMeasuredHeight(), 900)));
        const QString label
            = compact ? QStringLiteral("Quick Panel (right edge)") : QStringLiteral("Quick Panel (floating)");
        // The title equals the label, which is why the later readings can look the window up by
        // `label`.
        view.setWindowTitle(label);
        std::optional<BusNode> tree = walkWindow(view, label);
        ASSERT_TRUE(tree);
        const BusNode* waiting = tree->find(busRole::pushButton, QStringLiteral("2 waiting"));
        ASSERT_NE(waiting, nullptr) << label.toStdString();
        EXPECT_TRUE(waiting->has(busState::collapsed));
        // The header is found by its tooltip and clicked as a widget, because the bus tree is only
        // a copy and offers nothing to press. The effect is then read back from the bus: collapsed
        // before the click, expanded after it.
        for (auto* header : view.findChildren<QAbstractButton*>()) {
            if (header->toolTip() == QStringLiteral("Show who is waiting"))
                header->click();
        }
        w.pump();
        tree = windowOnBus(label);
        ASSERT_TRUE(tree);
        EXPECT_TRUE(tree->find(busRole::pushButton, QStringLiteral("2 waiting"))->has(busState::expanded));
        expectLabels(*tree, label,
            { { busRole::pushButton, QStringLiteral("Dismiss failed instruction") },
                { busRole::pushButton, QStringLiteral("Admit Dana Cole") },
                { busRole::pushButton, QStringLiteral("Remove Otter AI from the waiting room") },
                { busRole::pushButton, QStringLiteral("Panel settings") },
                { busRole::pushButton, QStringLiteral("Close — Esc") } });

        // The failed row says why; the questions chip is a closed disclosure, then an open one.
        const BusNode* failed = withDescriptionStarting(*tree, QStringLiteral("failed: "));
        ASSERT_NE(failed, nullptr) << label.toStdString();
        EXPECT_TRUE(failed->description.contains(reason)) << failed->description.toStdString();
        const QString chipName = QStringLiteral("3 questions");
        // A closed disclosure has to say both that it can open and that it is closed. Collapsed
        // and expanded are separate bits, so both are checked, here and again after the toggle, to
        // catch one being left set.
        const BusNode* chip = tree->find(busRole::pushButton, chipName);
        ASSERT_NE(chip, nullptr) << label.toStdString();
        EXPECT_TRUE(chip->has(busState::expandable));
        EXPECT_TRUE(chip->has(busState::collapsed));
        EXPECT_FALSE(chip->has(busState::expanded));

        model.toggleQuestions();
        w.pump();
        tree = windowOnBus(label);
        ASSERT_TRUE(tree);
        // The earlier `chip` pointed into the tree that has just been replaced, so it is looked up
        // afresh. Its name stays "3 questions" whether open or closed; only the states change.
        chip = tree->find(busRole::pushButton, chipName);
        ASSERT_NE(chip, nullptr);
        EXPECT_TRUE(chip->has(busState::expanded));
        EXPECT_FALSE(chip->has(busState::collapsed));
        // Each question's buttons say which question they act on; the draft's and the blocker's
        // "Dismiss" say which card they clear.
        expectLabels(*tree, label,
            { { busRole::pushButton,
                  QStringLiteral("Draft an answer: Will the slides be shared afterwards?") },
                { busRole::pushButton, QStringLiteral("Spotlight Tomás Ortega") },
                { busRole::pushButton,
                    QStringLiteral("Mark question answered: Will the slides be shared afterwards?") },
                { busRole::pushButton, QStringLiteral("Mark question answered: Is this being recorded?") },
                { busRole::pushButton, QStringLiteral("Dismiss draft") },
                { busRole::pushButton, QStringLiteral("Dismiss blocker") },
                { busRole::pushButton, QStringLiteral("Fix setup…") } });
        // A long question and a long blocker show their first lines; a screen reader reads them whole.
        expectLabels(*tree, label, { { busRole::label, longQuestion }, { busRole::label, longBlocker } });

        // The draft reads as a button with its words; pressed, it opens a named editor.
        const QString draft = QStringLiteral("Here's today's worksheet: https://example.com/worksheet");
        const BusNode* words = tree->find(busRole::pushButton, draft);
        ASSERT_NE(words, nullptr) << label.toStdString();
        EXPECT_TRUE(words->has(busState::focusable));
        // The blocker and the draft were both delivered above, yet one staged card is expected:
        // the draft's. The count is asserted before first() is used on the list.
        ASSERT_EQ(view.stagedCards().size(), 1);
        view.stagedCards().first()->draftText()->click();
        w.pump();
        // The longer label appears only in messages. The window's title has not changed, so the
        // next reading still asks for `label`.
        walkWindow(view, label + QStringLiteral(", editing the draft"));
        tree = windowOnBus(label);
        ASSERT_TRUE(tree);
        EXPECT_NE(tree->find(busRole::text, QStringLiteral("Draft to send")), nullptr) << label.toStdString();
        view.hide();
    }
}

// The controls that show no words of their own say what they change: the General tab's steppers
// name their setting and read its value, again after a step; the practice room's ask field and
// the custom skill sheet's steps have names (and the steps a description).
TEST(OwnWindowsWalk, SteppersPracticeAskAndCustomSkillStepsSayWhatTheyAreFor)
{
    // The stepper names include the current value, so the settings are fixed first: 2 gives
    // "within 2s" and 30 gives "for 30s". The connected state belongs to the producer page walked
    // later, where the ask field is expected.
    testing::RunnerHarness h;
    h.changeSettings([](AppSettings& s) {
        s.debounceSeconds = 2;
        s.duplicateWindowSeconds = 30;
        s.agentConnState = QStringLiteral("connected");
    });
    SettingsNav nav;
    SettingsView view(nav, h.runner.get());
    view.setWindowTitle(QStringLiteral("Larkspan Settings"));

    nav.select(SettingsTabTag::general);
    std::optional<BusNode> tree = walkWindow(view, QStringLiteral("Settings — General"));
    ASSERT_TRUE(tree);
    expectLabels(*tree, QStringLiteral("General"),
        { { busRole::pushButton, QStringLiteral("Less — Ignore repeat presses within 2s") },
            { busRole::pushButton, QStringLiteral("More — Ignore repeat presses within 2s") },
            { busRole::pushButton, QStringLiteral("Less — Watch for duplicates for 30s") },
            { busRole::pushButton, QStringLiteral("More — Watch for duplicates for 30s") } });
    auto* general = view.findChild<GeneralTab*>();
    ASSERT_NE(general, nullptr);
    // One step up turns 2 into 3. The name is then expected to read "within 3s", which shows that
    // it follows the value and was not set just once when the tab was built.
    general->debounceStep(true)->click();
    QApplication::processEvents();
    tree = windowOnBus(view.windowTitle());
    ASSERT_TRUE(tree);
    expectLabels(*tree, QStringLiteral("General, a step up"),
        { { busRole::pushButton, QStringLiteral("More — Ignore repeat presses within 3s") } });

    nav.select(SettingsTabTag::producer);
    tree = walkWindow(view, QStringLiteral("Settings — AI Producer, connected"));
    ASSERT_TRUE(tree);
    expectLabels(
        *tree, QStringLiteral("AI Producer"), { { busRole::text, QStringLiteral("Ask your producer") } });

    auto* producer = view.findChild<ProducerTab*>();
    ASSERT_NE(producer, nullptr);
    // The sheet is a window of its own on the bus, so it gets its own title and is walked
    // separately from the settings view.
    QWidget* sheet = producer->openCustomSkillSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->setWindowTitle(QStringLiteral("Teach a custom skill"));
    tree = walkWindow(*sheet, QStringLiteral("Custom skill sheet"));
    ASSERT_TRUE(tree);
    const BusNode* steps = tree->find(busRole::text, QStringLiteral("It should…"));
    ASSERT_NE(steps, nullptr);
    // The name says what the field is, the description what belongs in it; the two arrive as
    // separate properties and are checked separately.
    EXPECT_EQ(steps->description, QStringLiteral("The steps your producer follows for this skill"));
    sheet->close();
    view.hide();
    QApplication::processEvents();
}

// Brings up three editors that appear only after a selection or a request and walks each for
// unnamed controls. No particular labels are promised here, so the trees that walkWindow() returns
// are not used.
TEST(OwnWindowsWalk, MessageEditorVaultEditorAndImportSheet)
{
    testing::RunnerHarness h;
    h.changeSettings([](AppSettings& s) {
        s.producerAssets = { item("p", "Refund policy", "https://example.com/refunds") };
    });
    SettingsNav nav;
    SettingsView view(nav, h.runner.get());
    view.setWindowTitle(QStringLiteral("Larkspan Settings"));
    nav.setTab(QStringLiteral("messages"));
    auto* messages = view.findChild<MessagesTab*>();
    ASSERT_NE(messages, nullptr);
    // Selecting a message makes its editor part of the page; without a selection the walk would
    // cover little more than the list.
    messages->model().select(h.store->presets().first().id);
    walkWindow(view, QStringLiteral("Message editor"));

    nav.setTab(QStringLiteral("vault"));
    auto* vault = view.findChild<VaultTab*>();
    ASSERT_NE(vault, nullptr);
    vault->list()->setCurrentIndex(vault->list()->model()->index(0, 0));
    // Asserted before the walk, because a missing editor would otherwise go unnoticed: a page
    // without it has no unnamed controls either.
    ASSERT_NE(vault->editor(), nullptr);
    walkWindow(view, QStringLiteral("Vault editor"));

    vault->model().setShowImport(true);
    // The sheet is asked for only after the events that follow setShowImport(true) have been
    // handled.
    QApplication::processEvents();
    VaultImportSheet* sheet = vault->importSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->setWindowTitle(QStringLiteral("Import into the vault"));
    walkWindow(*sheet, QStringLiteral("Vault import sheet"));
    vault->model().setShowImport(false);
    // Closed before it goes, as the application closes it: the tab tidies up when hidden.
    view.hide();
    QApplication::processEvents();
}

TEST(OwnWindowsWalk, CommandBarWithResults)
{
    testing::RunnerHarness h;
    h.changeSettings([](AppSettings& s) {
        // Both titles match the typed "work": one contains "workbook", the other begins with
        // "Worksheet", so the match also has to ignore case.
        s.producerAssets = { item("w", "Course workbook", "https://example.com/workbook"),
            item("s", "Worksheet for day two", "https://docs.example.com/worksheet-day-2") };
        s.agentAccess = true;
    });
    CommandBarEvents state;
    CommandBarEffects effects;
    // The effects are std::function members, and calling an empty one throws, so each gets a body
    // that does nothing.
    effects.hideBar = [] {};
    effects.showFailure = [](const QString&) {};
    effects.openSettings = [](SettingsTabTag) {};
    effects.ask = [](const QString&) {};
    CommandBarView bar(*h.runner, state, effects);
    bar.setWindowTitle(QStringLiteral("Command bar"));
    bar.show();
    // Key events are sent to the field, not a text set on it, so the results come about as they do
    // when a person types. The bar is shown first so that the field can receive them.
    QTest::keyClicks(bar.field(), QStringLiteral("work"));
    QApplication::processEvents();
    std::optional<BusNode> tree = walkWindow(bar, QStringLiteral("Command bar"));
    ASSERT_TRUE(tree);
    expectLabels(*tree, QStringLiteral("Command bar"),
        { { busRole::pushButton, QStringLiteral("Course workbook") },
            { busRole::pushButton, QStringLiteral("Worksheet for day two") } });
}

// Steps through the first-run pages as a new user would, with a simulated desktop and a recorded
// user session instead of the real ones, then walks the About window. Time moves only when the
// test advances the harness clock.
TEST(OwnWindowsWalk, FirstRunPagesWithTheCurrentStepAndAbout)
{
    // Kept as a shared pointer here as well as installed, because the test grants the permission
    // on it halfway through.
    auto desktop = std::make_shared<sim::SimDesktop>();
    desktop->world().setTrusted(false); // so the permission page shows
    platform::installDesktop(desktop);
    platform::installUserSession(std::make_shared<platform::RecordingUserSession>());
    testing::RunnerHarness h;
    OnboardingServices services;
    // The services are replaced so that nothing depends on the machine: delays run on the manual
    // clock, background work runs at once in the calling thread, and detection finds no platform.
    services.after = testing::manualScheduler(h.clock);
    services.panelVisible = [] { return false; };
    services.detect = [](PlatformPreference) { return false; };
    services.background = [](std::function<void()> work) { work(); };
    services.sdStatus = [] { return StreamDeckInstaller::Status::streamDeckMissing; };
    services.openAccessibilitySettings = [] { return true; };
    OnboardingView view(*h.runner, services);
    view.resize(Onboarding::size);
    view.setWindowTitle(QStringLiteral("Welcome to Larkspan"));
    view.show();
    h.pumpMain();
    // Every page the walk-through shows on its way to the last.
    for (int walked = 0; walked < 6; ++walked) {
        h.pumpMain();
        view.settleAnimations();
        std::optional<BusNode> tree
            = walkWindow(view, QStringLiteral("First run, step %1").arg(view.model().page().index + 1));
        ASSERT_TRUE(tree);
        // Showing the window may move it on (a permission already granted): read what it shows now.
        const int shown = view.model().page().index;
        // Page indexes start at 0 and the spoken steps at 1, so index 0 is expected as "Step 1 of
        // 5" and index 4 as "Step 5 of 5".
        EXPECT_NE(tree->find(busRole::label, QStringLiteral("Step %1 of 5").arg(shown + 1)), nullptr)
            << "the step marks read as the current step";
        if (shown >= 4)
            break;
        // Index 1 is the permission page. Trust is granted only after that page has been walked,
        // so its untrusted form is what gets read; moving the clock on by half a second lets
        // delayed work come due before advance().
        if (shown == 1) {
            desktop->world().setTrusted(true);
            h.clock.advance(0.5);
        }
        view.model().advance();
    }
    view.hide();

    AboutView about;
    about.setWindowTitle(QStringLiteral("About Larkspan"));
    walkWindow(about, QStringLiteral("About"));
    // Both installs are process-wide, so they are taken back here; otherwise later tests in the
    // same run would still find the simulated desktop and the recorded session.
    platform::installDesktop(nullptr);
    platform::installUserSession(nullptr);
}

} // namespace
} // namespace larkspan
