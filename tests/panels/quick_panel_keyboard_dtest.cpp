#include "panels/panel_keyboard.h"
#include "panels/quick_panel.h"
#include "panels/quick_panel_view.h"
#include "panels/window_presenter.h"
#include "platform/window_system.h"
#include "producer/views/draft_text.h"
#include "producer/views/staged_card.h"
#include "quick_panel_fixture.h"
#include "quick_panel_on_x.h"
#include "runner/action_runner.h"
#include "scoped_appearance.h"
#include "screen_pixels.h"
#include "ui/brand.h"
#include "ui/eliding_label.h"
#include "ui/keyboard_focus_ring.h"
#include "ui/stored_text_edit.h"
#include "x_display.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QWindow>

namespace larkspan {
namespace {

using testing::controlName;
using testing::eventually;
using testing::xdotool;

const QString longLabel = QStringLiteral(
    "Welcome to the spring workshop on facilitation for community organisers: today we practise opening "
    "circles, handling hard questions, closing with commitments, and sharing the worksheet afterwards now.");

// The mean difference of two pictures over their outer four pixels, where a focus ring lies.
double edgeDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (x >= 4 && y >= 4 && x < a.width() - 4 && y < a.height() - 4)
                continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                       + std::abs(qBlue(p) - qBlue(q)))
                / 3.0;
            ++n;
        }
    }
    return n ? sum / n : 0;
}

// The Quick Panel on the test's X server and window manager, worked with the keyboard alone
// (keys typed through the X server, as a host types them): a draft, two questions, a row with a
// panel key, one without, a host control and the welcome hint.
class QuickPanelByKeyboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        w.showThroughPresenter();
        w.h.changeSettings([](AppSettings& s) { s.agentConnState = QStringLiteral("connected"); });
        w.setItems({ QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1")),
            QuickItem::preset(QStringLiteral("break")), QuickItem::action(QStringLiteral("lock-on"), true) });
        w.h.runner->setShowPanelWelcome(true);
        w.staging->stage(QStringLiteral("The worksheet is at https://example.com/ws — page 3 for today."), {},
            {}, StagedKind::draft);
        w.questions({ { QStringLiteral("Ann Lee"), QStringLiteral("Will the slides be shared afterwards?") },
            { QStringLiteral("Bo Chen"), QStringLiteral("Can we get the recording?") } });
        // The pointer stays away from the panel: nothing shows because of it.
        xdotool({ QStringLiteral("mousemove"), QStringLiteral("20"), QStringLiteral("780") });
        ASSERT_TRUE(testing::activated(&meeting));
        system->activate(meeting.winId());
        ASSERT_TRUE(eventually([&] { return system->activeWindow() == meeting.winId(); }));
    }

    void TearDown() override
    {
        QuickPanel::invalidate();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QuickPanel::setContent({});
    }

    QWidget* panel() { return WindowPresenter::shared().window(QuickPanel::id); }
    QWidget* draftText()
    {
        return view()->stagedCards().value(0) ? view()->stagedCards()[0]->draftText() : nullptr;
    }
    QuickPanelView* view() { return panel() ? panel()->findChild<QuickPanelView*>() : nullptr; }

    // Opens the panel as the hotkey does, with the keyboard, and unfolds the questions with the
    // chip's Space (which leaves the keyboard on the chip).
    void open(bool unfold = true)
    {
        QuickPanel::preload(*w.h.runner);
        QuickPanel::toggle(*w.h.runner);
        ASSERT_TRUE(eventually([&] {
            return panel() && system->activeWindow() == panel()->winId() && panel()->isActiveWindow()
                && !WindowPresenter::shared().isShowing(QuickPanel::id) && !view()->refreshPending();
        }));
        testing::settleFor(150);
        if (!unfold || view()->model().questionsExpanded() || w.radar.unanswered().size() != 2)
            return;
        ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("2 questions")));
        key(QStringLiteral("space"));
        ASSERT_TRUE(
            eventually([&] { return view()->model().questionsExpanded() && !view()->refreshPending(); }));
        ASSERT_EQ(controlName(QApplication::focusWidget()), QStringLiteral("2 questions"))
            << "the chip keeps the keyboard as the list unfolds";
        testing::settleFor(150);
    }

    void key(const QString& name) { xdotool({ QStringLiteral("key"), name }); }

    // Presses Tab until the control named `name` has the keyboard.
    void tabTo(const QString& name)
    {
        for (int i = 0; i < 40 && controlName(QApplication::focusWidget()) != name; ++i) {
            QWidget* was = QApplication::focusWidget();
            key(QStringLiteral("Tab"));
            ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() != was; }))
                << "Tab moved nothing from " << controlName(was).toStdString();
        }
        ASSERT_EQ(controlName(QApplication::focusWidget()), name);
    }

    testing::QuickPanelWorld w;
    std::shared_ptr<platform::WindowSystem> system = platform::makeWindowSystem();
    testing::MeetingWindow meeting;
};

// Tab goes round every row and button of the panel, each in turn wearing a ring a picture of the
// screen shows, and comes back to the first; Shift+Tab and the arrows step the same way.
TEST_F(QuickPanelByKeyboard, TabReachesEveryRowAndButtonAndShowsWhereItIs)
{
    for (const bool dark : { false, true }) {
        SCOPED_TRACE(testing::Appearance::name(dark).toStdString());
        testing::ScopedAppearance appearance(dark);
        QuickPanel::invalidate();
        // The panel opens with no control singled out.
        QuickPanel::preload(*w.h.runner);
        QuickPanel::toggle(*w.h.runner);
        ASSERT_TRUE(eventually([&] { return panel() && panel()->isActiveWindow(); }));
        ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == view(); }));
        QuickPanel::toggle(*w.h.runner);
        ASSERT_TRUE(eventually([&] { return !panel()->isVisible(); }));
        ASSERT_NO_FATAL_FAILURE(open());

        QStringList visited;
        QList<QWidget*> reached;
        for (int i = 0; i < 40; ++i) {
            QWidget* was = QApplication::focusWidget();
            const QImage before = was && was != view() ? testing::settledScreen(was) : QImage();
            key(QStringLiteral("Tab"));
            ASSERT_TRUE(eventually([&] {
                return QApplication::focusWidget() != was && QApplication::focusWidget() != view();
            })) << "Tab moved nothing from "
                << controlName(was).toStdString();
            // The control left shows no ring any more: its picture is the one without.
            if (!before.isNull()) {
                const QImage after = testing::settledScreen(was);
                EXPECT_GE(edgeDifference(before, after), 12)
                    << controlName(was).toStdString() << " shows no ring a picture can tell apart";
            }
            QWidget* now = QApplication::focusWidget();
            if (!reached.isEmpty() && now == reached.first())
                break;
            reached << now;
            visited << controlName(now);
            EXPECT_EQ(view()->focusRing().ringed(), now);
            const QString name = controlName(now);
            if (name == QStringLiteral("Panel settings") || name == QStringLiteral("Send")
                || now == draftText() || name == QStringLiteral("row:action:lock-on"))
                testing::saveScreenPicture(testing::settledScreen(panel()->geometry()),
                    QStringLiteral("quick-panel-focus-%1-%2")
                        .arg(QString(name).replace(
                                 QRegularExpression(QStringLiteral("[^A-Za-z]+")), QStringLiteral("-")),
                            testing::Appearance::name(dark)));
        }
        // From the top: the status dot first.
        const qsizetype top
            = std::max<qsizetype>(0, visited.indexOf(QRegularExpression(QStringLiteral("Status: .*"))));
        std::rotate(visited.begin(), visited.begin() + top, visited.end());
        SCOPED_TRACE(visited.join(QStringLiteral(" → ")).toStdString());

        // Every control in the panel was reached, in the order they stand.
        for (QAbstractButton* b : view()->findChildren<QAbstractButton*>()) {
            if (b->isVisible()) {
                EXPECT_TRUE(reached.contains(b)) << controlName(b).toStdString() << " was never reached";
            }
        }
        const QString draft = w.staging->staged().first().text;
        for (const QString& expected : { QStringLiteral("Panel settings"), QStringLiteral("Close — Esc"),
                 draft, QStringLiteral("Send"), QStringLiteral("Dismiss draft"),
                 QStringLiteral("Mark question answered: Will the slides be shared afterwards?"),
                 QStringLiteral("row:preset:hello"), QStringLiteral("row:preset:break"),
                 QStringLiteral("row:action:lock-on"), QStringLiteral("Got it") })
            EXPECT_TRUE(visited.contains(expected)) << expected.toStdString();
        const auto at = [&](const QString& name) { return visited.indexOf(name); };
        EXPECT_LT(at(QStringLiteral("Panel settings")), at(draft));
        EXPECT_LT(at(draft), at(QStringLiteral("Send"))) << "the draft's words come before its buttons";
        EXPECT_LT(at(QStringLiteral("Send")), at(QStringLiteral("row:preset:hello")));
        EXPECT_LT(at(QStringLiteral("row:preset:hello")), at(QStringLiteral("row:preset:break")));
        EXPECT_LT(at(QStringLiteral("row:action:lock-on")), at(QStringLiteral("Got it")));

        // Back and forth: Shift+Tab undoes a Tab, the arrows step like them.
        QWidget* first = QApplication::focusWidget();
        key(QStringLiteral("shift+Tab"));
        ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == reached.last(); }));
        key(QStringLiteral("Down"));
        ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == first; }));
        key(QStringLiteral("Down"));
        ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == reached.value(1); }));
        key(QStringLiteral("Up"));
        ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == first; }));

        QuickPanel::toggle(*w.h.runner);
        ASSERT_TRUE(eventually([&] { return !panel()->isVisible(); }));
    }
}

// Return and Space press the control that has the keyboard, whichever it is, and it keeps the
// keyboard after the panel redraws; the rows' digit keys and Escape work as before.
TEST_F(QuickPanelByKeyboard, SpaceAndReturnPressTheFocusedControlAndTheDigitsStillWork)
{
    ASSERT_NO_FATAL_FAILURE(open());
    // The hint's "Got it" (before any row press, which would end the hint too).
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Got it")));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(eventually([&] { return !w.h.runner->showPanelWelcome(); }));
    // A row without a panel key, by Return: its message goes out, the draft waiting below does not.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("row:preset:break")));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] {
        w.h.settle();
        return w.h.engines.zoom->sent().size() == 1;
    }));
    EXPECT_EQ(w.h.engines.zoom->sent()[0].text, QStringLiteral("Ten minute break"));
    EXPECT_EQ(w.staging->staged().size(), 1) << "Return on a row never approves the draft";
    EXPECT_TRUE(eventually([&] { return controlName(QApplication::focusWidget()) == "row:preset:break"; }))
        << "the row keeps the keyboard through the redraw of its tick";

    // A host control, by Space.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("row:action:lock-on")));
    key(QStringLiteral("space"));
    ASSERT_TRUE(eventually([&] {
        w.h.settle();
        return w.h.engines.zoom->performed().size() == 1;
    }));

    // The digit still presses its own row, wherever the keyboard is.
    key(QStringLiteral("1"));
    ASSERT_TRUE(eventually([&] {
        w.h.settle();
        return w.h.engines.zoom->sent().size() == 2;
    }));
    EXPECT_EQ(w.h.engines.zoom->sent()[1].text.trimmed(), QStringLiteral("Hi all 👋🏽"));

    // A question marked answered and the settings opened, each by its key.
    const int questions = int(w.radar.unanswered().size());
    ASSERT_NO_FATAL_FAILURE(
        tabTo(QStringLiteral("Mark question answered: Will the slides be shared afterwards?")));
    key(QStringLiteral("space"));
    EXPECT_TRUE(eventually([&] { return w.radar.unanswered().size() == questions - 1; }));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Panel settings")));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(eventually([&] { return w.calls.contains(QStringLiteral("settings:quickpanel")); }))
        << w.calls.join(u',').toStdString();

    // The draft's own buttons: Dismiss by Space leaves the draft unsent.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Dismiss draft")));
    key(QStringLiteral("space"));
    EXPECT_TRUE(eventually([&] { return w.staging->staged().isEmpty(); }));
    w.h.settle();
    EXPECT_EQ(w.h.engines.zoom->sent().size(), 2);

    // Close by Space; Escape closes from a row as well.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Close — Esc")));
    key(QStringLiteral("space"));
    EXPECT_TRUE(eventually([&] { return !panel()->isVisible(); }));
    ASSERT_NO_FATAL_FAILURE(open());
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("row:preset:hello")));
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(eventually([&] { return !panel()->isVisible(); }));
    EXPECT_TRUE(eventually([&] { return system->activeWindow() == meeting.winId(); }));
}

// Return with no control singled out still approves the newest draft, as on the approve button;
// on a row it presses the row and leaves the draft alone.
TEST_F(QuickPanelByKeyboard, ReturnApprovesTheDraftUnlessAnotherControlHasTheKeyboard)
{
    QStringList approved;
    w.staging->onApprove = [&](const StagedMessage& m) { approved << m.text; };
    const QString draft = w.staging->staged().first().text;
    ASSERT_NO_FATAL_FAILURE(open(false));
    ASSERT_EQ(QApplication::focusWidget(), view());
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] { return approved == QStringList { draft }; }));

    w.staging->stage(QStringLiteral("Second draft"), {}, {}, StagedKind::draft);
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("row:preset:hello")));
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] {
        w.h.settle();
        return w.h.engines.zoom->sent().size() == 1;
    }));
    EXPECT_EQ(approved.size(), 1) << "Return went to the row, not to the draft";
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("Send")));
    key(QStringLiteral("Return"));
    EXPECT_TRUE(eventually([&] { return approved.size() == 2 && approved.last() == "Second draft"; }));
}

// The draft's words are a stop of their own: Return there opens them for editing with the
// keyboard in the editor, typing changes the draft, and Escape ends the edit with the keyboard
// back on the words.
TEST_F(QuickPanelByKeyboard, ReturnOnTheDraftsWordsOpensThemForEditing)
{
    ASSERT_NO_FATAL_FAILURE(open(false));
    ASSERT_EQ(view()->stagedCards().size(), 1);
    StagedCard* card = view()->stagedCards().first();
    const QString draft = card->message().text;
    ASSERT_NO_FATAL_FAILURE(tabTo(draft));
    EXPECT_EQ(view()->focusRing().ringed(), card->draftText());
    // All its lines have room, the last one's descenders too.
    EXPECT_GE(card->draftText()->height(), card->draftText()->heightForWidth(card->draftText()->width()))
        << card->draftText()->width() << " wide";
    key(QStringLiteral("Return"));
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == card->textEditor(); }))
        << "Return on the words left the keyboard on "
        << controlName(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(card->editor().editing());
    EXPECT_EQ(card->textEditor()->accessibleName(), QStringLiteral("Draft to send"));
    EXPECT_TRUE(w.h.engines.zoom->sent().isEmpty()) << "Return opened the draft, it did not send it";
    key(QStringLiteral("End"));
    xdotool({ QStringLiteral("type"), QStringLiteral(" Thanks") });
    ASSERT_TRUE(eventually([&] { return card->editor().editedText() == draft + QStringLiteral(" Thanks"); }));
    key(QStringLiteral("Escape"));
    ASSERT_TRUE(eventually([&] { return !card->editor().editing(); }));
    EXPECT_TRUE(eventually([&] { return QApplication::focusWidget() == card->draftText(); }))
        << controlName(QApplication::focusWidget()).toStdString();
    EXPECT_TRUE(panel()->isVisible()) << "Escape ended the edit, not the panel";
}

// Editing a draft in the panel, Tab leaves the editor for the next control and Shift+Tab comes
// back, as in every other form; neither types into the draft.
class DraftEditorTab : public QuickPanelByKeyboard, public ::testing::WithParamInterface<bool> { };

// Opened by its hotkey, or surfaced by a reply without the keyboard (a click on the draft then
// hands the panel the keyboard).
TEST_P(DraftEditorTab, TabLeavesTheDraftEditorWithoutTyping)
{
    const QString draft = w.staging->staged().first().text;
    if (GetParam()) {
        meeting.field->setFocus();
        QuickPanel::preload(*w.h.runner);
        QuickPanel::surface(*w.h.runner);
        ASSERT_TRUE(eventually([&] { return panel() && panel()->isVisible() && !view()->refreshPending(); }));
        testing::settleFor(300);
    } else {
        ASSERT_NO_FATAL_FAILURE(open(false));
    }
    ASSERT_EQ(view()->stagedCards().size(), 1);
    StagedCard* card = view()->stagedCards().first();
    StoredTextEdit* editor = card->textEditor();
    // A click on the draft's text opens it for editing, as a host does it.
    QWidget* text = card->draftText();
    ASSERT_TRUE(text->isVisible());
    const QPoint at = text->mapToGlobal(QPoint(10, text->height() / 2));
    xdotool({ QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
        QStringLiteral("click"), QStringLiteral("1") });
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == editor; }));
    key(QStringLiteral("End"));
    xdotool({ QStringLiteral("type"), QStringLiteral(" Thanks") });
    ASSERT_TRUE(eventually([&] { return editor->storedText() == draft + QStringLiteral(" Thanks"); }));
    const QString typed = editor->storedText();

    key(QStringLiteral("Tab"));
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() != editor; }))
        << "Tab stayed in the draft: " << editor->storedText().toStdString();
    EXPECT_EQ(editor->storedText(), typed);
    EXPECT_EQ(card->editor().editedText(), typed);
    EXPECT_NE(view()->keyboard().focusedStop(), nullptr) << "the keyboard went nowhere one can see";
    // The editor is a stop in its place: Tab goes on to the card's Send, Shift+Tab comes back in.
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(card->approveButton()))
        << controlName(QApplication::focusWidget()).toStdString();
    key(QStringLiteral("shift+Tab"));
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == editor; }))
        << "Shift+Tab went to " << controlName(QApplication::focusWidget()).toStdString();
    key(QStringLiteral("shift+Tab"));
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() != editor; }))
        << "Shift+Tab stayed in the draft";
    EXPECT_EQ(editor->storedText(), typed);

    // Round the whole panel each way, the editor is reached again, and typing still goes into it.
    key(QStringLiteral("Tab"));
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == editor; }));
    for (const QString& step : { QStringLiteral("Tab"), QStringLiteral("shift+Tab") }) {
        int presses = 0;
        do {
            QWidget* was = QApplication::focusWidget();
            key(step);
            ++presses;
            ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() != was; }))
                << step.toStdString() << " moved nothing from " << controlName(was).toStdString();
        } while (QApplication::focusWidget() != editor && presses < 40);
        EXPECT_EQ(QApplication::focusWidget(), editor)
            << step.toStdString() << " never came back to the editor";
        EXPECT_GT(presses, 5) << "round the panel";
    }
    xdotool({ QStringLiteral("type"), QStringLiteral(" 1") });
    ASSERT_TRUE(eventually([&] { return editor->storedText() == typed + QStringLiteral(" 1"); }));
    w.h.settle();
    EXPECT_TRUE(w.h.engines.zoom->sent().isEmpty()) << "the digit typed into the draft fired its row";
}

INSTANTIATE_TEST_SUITE_P(HotkeyOrSurfaced, DraftEditorTab, ::testing::Bool(),
    [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "surfaced" : "hotkey"; });

// A panel brought up without the keyboard leaves it with the meeting: Tab stays in the meeting
// and no ring shows in the panel.
TEST_F(QuickPanelByKeyboard, ASurfacedPanelTakesNoKeys)
{
    meeting.field->setFocus();
    QuickPanel::preload(*w.h.runner);
    QuickPanel::surface(*w.h.runner);
    ASSERT_TRUE(eventually([&] { return panel() && panel()->isVisible(); }));
    testing::settleFor(300);
    key(QStringLiteral("Tab"));
    testing::settleFor(300);
    EXPECT_EQ(system->activeWindow(), meeting.winId());
    EXPECT_EQ(view()->focusRing().ringed(), nullptr);
    EXPECT_EQ(view()->keyboard().focusedStop(), nullptr);
}

// A label far longer than the row ends in "…" at the row's width, in both styles; the tooltip and
// what a screen reader reads hold the whole label.
TEST_F(QuickPanelByKeyboard, LongLabelsEndInAnEllipsisAndShowWholeInTheTooltip)
{
    QList<Preset> presets = w.h.store->presets();
    presets.append({ QStringLiteral("long"), longLabel, QStringLiteral("Welcome, everyone!") });
    w.h.store->setPresets(presets);
    w.setItems({ QuickItem::preset(QStringLiteral("long"), QStringLiteral("2")),
        QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1")) });
    ASSERT_EQ(longLabel.size(), 200);
    for (const QString& style : { QStringLiteral("edge"), QStringLiteral("floating") }) {
        w.h.changeSettings([&](AppSettings& s) { s.quickPanelStyle = style; });
        for (const bool dark : { false, true }) {
            SCOPED_TRACE((style + u' ' + testing::Appearance::name(dark)).toStdString());
            testing::ScopedAppearance appearance(dark);
            QuickPanel::invalidate();
            ASSERT_NO_FATAL_FAILURE(open());
            QAbstractButton* row = view()->findChild<QAbstractButton*>(QStringLiteral("row:preset:long"));
            ASSERT_NE(row, nullptr);
            auto* label = row->findChild<ElidingLabel*>();
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->isElided());
            EXPECT_TRUE(label->shownText().endsWith(QStringLiteral("…"))) << label->shownText().toStdString();
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->shownText()), label->width());
            EXPECT_GT(label->shownText().size(), 10) << "the row's width is used";
            const QRect inView(label->mapTo(view(), QPoint(0, 0)), label->size());
            EXPECT_LE(inView.right(), view()->width() - 10) << "the label stays inside the panel's padding";
            EXPECT_EQ(row->accessibleName(), longLabel);
            EXPECT_EQ(label->text(), longLabel);
            EXPECT_EQ(row->toolTip(), longLabel);

            auto* shortLabel = view()
                                   ->findChild<QAbstractButton*>(QStringLiteral("row:preset:hello"))
                                   ->findChild<ElidingLabel*>();
            EXPECT_FALSE(shortLabel->isElided());
            EXPECT_EQ(shortLabel->shownText(), QStringLiteral("Hello"));

            testing::saveScreenPicture(testing::settledScreen(panel()->geometry()),
                QStringLiteral("quick-panel-long-label-%1-%2").arg(style, testing::Appearance::name(dark)));
            QuickPanel::toggle(*w.h.runner);
            ASSERT_TRUE(eventually([&] { return !panel()->isVisible(); }));
        }
    }
}

} // namespace
} // namespace larkspan
