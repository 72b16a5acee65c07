/*
 * Renders each kind of banner in both appearances and saves the pictures for a person to judge;
 * the test itself fails only when a picture could not be saved.
 */
#include "panels/banner_view.h"
#include "scoped_appearance.h"
#include "screenshot.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

// The three kinds of banner, light and dark, to look at.
TEST(BannerScreenshots, EveryKindLightAndDark)
{
    struct Kind {
        BannerKind kind;
        const char* name;
        QString message;
    } kinds[] = {
        { BannerKind::failure, "failure", QStringLiteral("Couldn’t send “Welcome”: Zoom isn’t running.") },
        { BannerKind::warning, "warning",
            QStringLiteral("The chat is set to one person instead of Everyone. Switch it back to send to the "
                           "whole room, then try again — nothing was posted.") },
        { BannerKind::info, "info", QStringLiteral("Your producer replied — Ctrl+Alt+P to review") },
    };
    for (bool dark : { false, true }) {
        // Set before the views are built, and undone at the end of each round.
        testing::ScopedAppearance appearance(dark);
        for (const Kind& k : kinds) {
            BannerView view(k.kind, k.message);
            view.setAttribute(Qt::WA_TranslucentBackground);
            // The view is never put in a layout or shown, so it has to take its size from its own
            // contents.
            view.adjustSize();
            EXPECT_FALSE(testing::saveScreenshot(
                &view, QStringLiteral("banner-%1-%2").arg(QLatin1String(k.name), dark ? "dark" : "light"))
                             .isEmpty());
        }
    }
}

} // namespace
} // namespace larkspan
