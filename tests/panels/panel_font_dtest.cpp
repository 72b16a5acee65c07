// The panels at the desktop's font size, on a real X server: at Qt's default and at a 9, 12 and
// 16 pt desktop font, every text of the Quick Panel (a draft, questions, rows, the welcome hint), the
// command bar and the failure banner is at least the size its style has at that font. Screenshots
// of each, light and dark, are kept to look at. The same again with the 16 pt font coming from the
// desktop itself: KDE's kdeglobals and GNOME's XSETTINGS.
#include "desktop_font_source.h"
#include "fake_window_platform.h"
#include "panels/bar_row.h"
#include "panels/command_bar.h"
#include "panels/command_bar_view.h"
#include "panels/failure_hud.h"
#include "panels/quick_panel_view.h"
#include "panels/window_presenter.h"
#include "producer/views/draft_text.h"
#include "producer/views/staged_card.h"
#include "quick_panel_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "text_sizes.h"
#include "x_display.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace larkspan {
namespace {

using testing::DesktopFont;
using testing::DesktopFontSource;
using testing::eventually;

class DesktopFontPanels : public ::testing::TestWithParam<qreal> { };

TEST_P(DesktopFontPanels, EveryTextGrowsWithTheDesktopsFont)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const DesktopFontSource desktop = DesktopFontSource::current();
    if (desktop.isSet()) {
        if (GetParam() > 0)
            GTEST_SKIP() << "the desktop sets the font here";
        ASSERT_EQ(QApplication::font().pointSizeF(), desktop.points) << "the desktop's font did not reach Qt";
    }
    const DesktopFont font(GetParam());
    const QString size = desktop.isSet() ? QStringLiteral("%1pt-%2").arg(desktop.points).arg(desktop.kind)
        : GetParam() > 0                 ? QStringLiteral("%1pt").arg(GetParam())
                                         : QStringLiteral("default");
    std::printf("desktop font %s: %d px\n", qPrintable(size), DesktopFont::pixels());
    for (bool dark : { false, true }) {
        SCOPED_TRACE(testing::Appearance::name(dark).toStdString());
        testing::ScopedAppearance appearance(dark);
        const QString suffix = u'-' + size + u'-' + testing::Appearance::name(dark);

        for (bool compact : { true, false }) {
            testing::QuickPanelWorld w;
            w.h.changeSettings([](AppSettings& s) { s.agentConnState = QStringLiteral("connected"); });
            QuickItem hello = QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1"));
            hello.globalKey = QStringLiteral("1");
            hello.globalModifiers = { ShortcutModifier::command, ShortcutModifier::option };
            w.setItems({ hello, QuickItem::preset(QStringLiteral("break")),
                QuickItem::action(QStringLiteral("lock-on"), true) });
            w.h.runner->setShowPanelWelcome(true);
            w.staging->stage(QStringLiteral("The worksheet is at https://example.com/ws — page 3 for today."),
                QStringLiteral("From the vault"), {}, StagedKind::draft);
            w.staging->stage(
                QStringLiteral("Draft reply number 2: here is the worksheet for the next exercise "
                               "with the link and two questions"),
                {}, {}, StagedKind::draft);
            w.questions(
                { { QStringLiteral("Ann Lee"), QStringLiteral("Will the slides be shared afterwards?") },
                    { QStringLiteral("Bo Chen"), QStringLiteral("Can we get the recording?") } });
            w.makeModel(compact);
            auto* view = new QuickPanelView(w.model.release());
            w.pump();
            if (!view->model().questionsExpanded())
                view->model().toggleQuestions();
            w.pump();
            view->measure();
            view->show();
            w.pump();
            QApplication::processEvents();
            const QString style = compact ? QStringLiteral("edge") : QStringLiteral("floating");
            testing::expectNoTextBelowTheSmallestStyle(view, QStringLiteral("quick panel, ") + style);
            // A draft shows all its words, or its last line ends in "…": never a line cut off.
            ASSERT_EQ(view->stagedCards().size(), 2);
            for (StagedCard* card : view->stagedCards()) {
                DraftText* text = card->draftText();
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << style.toStdString();
                const QStringList lines = text->shownLines();
                ASSERT_FALSE(lines.isEmpty());
                if (text->isCut())
                    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
                else
                    EXPECT_EQ(lines.join(QString()).remove(u' '), QString(text->words()).remove(u' '))
                        << lines.join(u'|').toStdString();
            }
            testing::saveScreenshot(view, QStringLiteral("desktop-font-quick-panel-") + style + suffix);
            delete view;
        }

        {
            testing::RunnerHarness harness;
            harness.changeSettings([](AppSettings& s) {
                s.producerAssets
                    = { { "workbook", "Course workbook", "https://example.com/workbook", "", "" } };
            });
            harness.makeRunner();
            testing::FakeWindowPlatform fake;
            WindowPresenter presenter(fake.services());
            CommandBarEvents events;
            CommandBar::installServices({ &presenter, &events, {}, {} });
            CommandBar::toggle(*harness.runner);
            QWidget* bar = presenter.window(CommandBar::id);
            ASSERT_TRUE(eventually([&] { return bar && bar->isVisible(); }));
            // A search with results, so the rows and the longest hint show.
            if (auto* field = bar->findChild<QLineEdit*>(QStringLiteral("commandBarField"))) {
                for (const QChar c : QStringLiteral("work")) {
                    QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (c.unicode() - 'a'), Qt::NoModifier, c);
                    QApplication::sendEvent(field, &press);
                }
            }
            QApplication::processEvents();
            testing::expectNoTextBelowTheSmallestStyle(bar, QStringLiteral("command bar"));
            // The hint is whole, on as many lines as it needs, and each result row holds its two
            // lines apart from the next row's title.
            auto* barView = bar->findChild<CommandBarView*>();
            ASSERT_NE(barView, nullptr);
            QLabel* hint = barView->caption();
            ASSERT_FALSE(barView->rows().isEmpty());
            // The bar grows with its results through the window manager, which answers a moment later.
            const auto roomy = [&] {
                bool enough = hint->height() >= hint->heightForWidth(hint->width());
                for (BarRow* row : barView->rows())
                    enough = enough && row->height() >= BarRow::rowHeight();
                return enough;
            };
            testing::waitFor(roomy);
            EXPECT_TRUE(roomy()) << "hint " << hint->height() << " of " << hint->heightForWidth(hint->width())
                                 << " px: " << hint->text().toStdString();
            testing::saveScreenshot(bar, QStringLiteral("desktop-font-command-bar") + suffix);
            CommandBar::toggle(*harness.runner);
            CommandBar::resetForTests();
        }

        {
            testing::FakeWindowPlatform fake;
            FailureHUD hud({ fake.mainAfter(), [&] { return fake.clock.now(); },
                [] { return std::optional<QRectF>(QGuiApplication::primaryScreen()->availableGeometry()); },
                {}, {} });
            hud.show(QStringLiteral("Couldn’t send “Welcome” — Zoom isn’t running."));
            fake.advance(0.5);
            ASSERT_NE(hud.banner(), nullptr);
            testing::expectNoTextBelowTheSmallestStyle(hud.banner(), QStringLiteral("banner"));
            testing::saveScreenshot(hud.banner(), QStringLiteral("desktop-font-banner") + suffix);
        }
    }
}

// 0: the font Qt gives where no desktop sets one.
INSTANTIATE_TEST_SUITE_P(DefaultAndNineTwelveSixteenPoints, DesktopFontPanels,
    ::testing::Values(0.0, 9.0, 12.0, 16.0), [](const ::testing::TestParamInfo<qreal>& info) {
        return info.param > 0 ? QStringLiteral("points_%1").arg(info.param).toStdString()
                              : std::string("default");
    });

// KDE's kdeglobals, then GNOME's XSETTINGS.
TEST(DesktopFontPanelsFromTheDesktop, SixteenPointsFromKdeAndGnome)
{
    testing::expectPassUnderEachDesktopFont(16,
        QStringLiteral(
            "DefaultAndNineTwelveSixteenPoints/DesktopFontPanels.EveryTextGrowsWithTheDesktopsFont/default"));
}

} // namespace
} // namespace larkspan
