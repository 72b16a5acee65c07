/*
 * Checks the small controls of the panels in three independent tests. The first feeds a table of
 * keys through panelShortcut, and the second measures the focus ring's contrast against the fills
 * it is drawn next to. The last lays four kinds of button out in a grid, one column for each
 * state, and saves a picture in light and in dark. That one compares no pixels: a hand-driven
 * clock settles the press animation, and the test then asks just that a picture was saved.
 */
#include "manual_motion.h"
#include "panels/hud_background.h"
#include "panels/panel_shortcut.h"
#include "screenshot.h"
#include "ui/brand.h"
#include "ui/edit_button.h"
#include "ui/keyboard_focus_ring.h"
#include "ui/panel_icon_button.h"
#include "ui/panel_text_target.h"
#include "ui/quick_row_button.h"
#include "ui/typography.h"
#include "widget_events.h"

#include <gtest/gtest.h>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace larkspan {
namespace {

using testing::Appearance;

TEST(PanelShortcut, OnlyAnArmedOneCharacterKeyBecomesABareShortcut)
{
    // A lower-case "s" must give Key_S with no Shift. Being unarmed, having no key and having a
    // two-character key each give an empty sequence.
    const struct {
        QString key;
        bool armed;
        QKeySequence expected;
    } cases[] = {
        { QStringLiteral("7"), true, QKeySequence(Qt::Key_7) },
        { QStringLiteral("s"), true, QKeySequence(Qt::Key_S) },
        { QStringLiteral("s"), false, QKeySequence() },
        { QString(), true, QKeySequence() },
        { QStringLiteral("ab"), true, QKeySequence() },
    };
    for (const auto& c : cases) {
        const QKeySequence got = panelShortcut(QuickItem::preset(QStringLiteral("p"), c.key), c.armed);
        EXPECT_EQ(got, c.expected) << c.key.toStdString() << (c.armed ? " armed" : "");
        // An empty sequence has no key to look at, so the modifiers are checked for the armed "7"
        // and "s" alone.
        if (!got.isEmpty()) {
            EXPECT_EQ(got[0].keyboardModifiers(), Qt::NoModifier);
        }
    }
}

// The keyboard focus ring stands out, at 3:1 or more, from everything it can lie against: the
// panel's fill and what a row or card puts on it around the ring, and (by its inner line) the
// fill of a prominent button, which is the accent itself.
TEST(PanelControls, TheFocusRingStandsOutFromWhatSurroundsIt)
{
    for (const bool dark : { false, true }) {
        const QColor panel = HUDBackground::fill(dark);
        // Lays a translucent colour over the panel, since contrast is measured between the colours
        // as they appear. The default alpha of -1 keeps the colour's own; the green and red washes
        // pass 0.18 to replace it.
        const auto on = [&](QColor c, double alpha = -1) {
            if (alpha >= 0)
                c.setAlphaF(alpha);
            return Brand::over(c, panel);
        };
        // The prominent button's accent is taken as it is, not laid over the panel, and is the one
        // case measured against the ring's inner line.
        const struct {
            const char* what;
            QColor against;
            QColor ring;
        } cases[] = {
            { "the panel", panel, KeyboardFocusRing::band(dark) },
            { "a hovered row", on(Brand::color(BrandRole::hoverFill, dark)), KeyboardFocusRing::band(dark) },
            { "a row's green wash", on(Typography::system(SystemColor::green, dark), 0.18),
                KeyboardFocusRing::band(dark) },
            { "a row's red wash", on(Typography::system(SystemColor::red, dark), 0.18),
                KeyboardFocusRing::band(dark) },
            { "a draft's card", on(Brand::color(BrandRole::accentWash, dark)),
                KeyboardFocusRing::band(dark) },
            { "a question's card", on(Brand::color(BrandRole::cardFill, dark)),
                KeyboardFocusRing::band(dark) },
            { "a prominent button", Brand::color(BrandRole::accent, dark), KeyboardFocusRing::inner(dark) },
        };
        for (const auto& c : cases) {
            EXPECT_GE(Brand::contrast(c.ring, c.against), 3.0)
                << c.what << (dark ? " dark" : " light") << ": " << Brand::contrast(c.ring, c.against);
        }
    }
}

// Every control in each state, on the panel background, light and dark.
TEST(PanelControls, Screenshots)
{
    ManualClock clock;
    const bool reduce = false;
    for (bool dark : { false, true }) {
        // Declared ahead of the widgets, so the appearance is in place while they are built and
        // outlasts them.
        Appearance appearance(dark);
        HUDBackground hud;
        // The grid belongs to the HUD, and widgets added to it become the HUD's children, so they
        // go with it at the end of each pass.
        auto* grid = new QGridLayout(&hud);
        grid->setContentsMargins(14, 14, 14, 14);
        grid->setHorizontalSpacing(14);
        // The order is fixed: an index here is the state number that apply() tests, and its column
        // is one further right, so "pressed" is state 3 in column 4.
        const QStringList states { QStringLiteral("idle"), QStringLiteral("hovered"),
            QStringLiteral("disabled"), QStringLiteral("pressed") };
        for (int i = 0; i < states.size(); ++i) {
            auto* caption = new QLabel(states[i]);
            caption->setFont(Typography::font(TextStyle::caption2));
            grid->addWidget(caption, 0, i + 1);
        }
        auto apply = [](QAbstractButton* b, int state) {
            if (state == 1)
                testing::hoverEnter(b);
            if (state == 2)
                b->setEnabled(false);
            if (state == 3) {
                testing::hoverEnter(b);
                // setDown() changes the look without emitting pressed(), which is why the quick
                // row's signal is emitted by hand below.
                b->setDown(true);
            }
        };
        const QColor orange = Typography::system(SystemColor::orange, dark);
        int row = 1;
        for (int state = 0; state < 4; ++state) {
            auto* icon = new PanelIconButton(QStringLiteral("gearshape"), QStringLiteral("Panel settings"));
            auto* tinted
                = new PanelIconButton(QStringLiteral("circle.fill"), 8, orange, QStringLiteral("Status"));
            auto* edit = new EditButton(QStringLiteral("plus"), QStringLiteral("Add a message"));
            auto* quick = new QuickRowButton;
            quick->setMotion(testing::manualMotion(clock, reduce));
            quick->row()->addWidget(new QLabel(QStringLiteral("Welcome")));
            // The list's type is spelled out because the four pointers are of different classes.
            for (QAbstractButton* b : std::initializer_list<QAbstractButton*> { icon, tinted, edit, quick })
                apply(b, state);
            grid->addWidget(icon, row, state + 1);
            grid->addWidget(tinted, row + 1, state + 1);
            grid->addWidget(edit, row + 2, state + 1);
            grid->addWidget(quick, row + 3, state + 1);
            if (state == 3)
                Q_EMIT quick->pressed(); // the press's shrink
        }
        // In the order of the rows filled above: `row` stays 1, so these label rows 1 to 4 and the
        // text button takes row 5.
        const QStringList kinds { QStringLiteral("icon button"), QStringLiteral("tinted"),
            QStringLiteral("edit button"), QStringLiteral("row") };
        for (int i = 0; i < kinds.size(); ++i)
            grid->addWidget(new QLabel(kinds[i]), row + i, 0);
        auto* text = new QPushButton(QStringLiteral("Choose items…"));
        text->setFlat(true);
        grid->addWidget(panelTextTarget(text), row + 4, 1, 1, 2);
        // The HUD is never shown here, so it is sized by hand, once the grid holds everything.
        hud.resize(hud.sizeHint());
        testing::stepFrames(clock, 0.2); // the pressed row has shrunk
        // The appearance in the name keeps the dark picture from replacing the light one.
        EXPECT_FALSE(testing::saveScreenshot(&hud, QStringLiteral("panel-controls-") + Appearance::name(dark))
                         .isEmpty());
    }
}

} // namespace
} // namespace larkspan
