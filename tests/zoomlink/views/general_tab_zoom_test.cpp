/*
 * Checks that the general tab shows the Zoom connection section only when the connection is
 * available. The section reaches the tab through a static factory that is set before the tab is
 * built and cleared at the end of each round. The first test follows the link from unavailable to
 * signed out and watches which heading leads the tab; the second saves a picture in light and
 * dark.
 */
#include "people_views_fixture.h"
#include "scoped_appearance.h"
#include "screenshot.h"
#include "shell/general_tab.h"
#include "zoomlink/views/zoom_connection_section.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>

namespace larkspan {
namespace {

using testing::Kind;
using testing::PeopleWorld;

// The tab's services with the system left alone: notifications allowed, no login item.
GeneralTab::Services quietServices()
{
    GeneralTab::Services services = GeneralTab::defaultServices();
    services.model.checkNotifications = [](std::function<void(bool)> done) { done(true); };
    services.model.launchAtLoginEnabled = [] { return false; };
    services.model.setLaunchAtLogin = [](bool) { return std::optional<QString>(); };
    return services;
}

// The first heading a person sees in the tab.
QString firstVisibleLabel(QWidget* tab)
{
    // findChildren follows the object tree, so "first" means first among the children and not
    // highest on the screen. isVisibleTo asks about visibility within the tab, so a label inside a
    // hidden section is passed over.
    for (QLabel* label : tab->findChildren<QLabel*>()) {
        if (label->isVisibleTo(tab) && !label->text().isEmpty())
            return label->text();
    }
    return {};
}

TEST(GeneralTabZoomSection, TheTabBeginsWithDeliveryUntilTheConnectionIsAvailable)
{
    PeopleWorld w;
    w.link.setState(ZoomLink::State::of(Kind::unavailable));
    ZoomConnectionSection* section = nullptr;
    // The factory also keeps the pointer, as the test needs the section the tab made. It captures
    // locals by reference, so it must be cleared before they go out of scope.
    GeneralTab::setZoomConnectionSection(
        [&] { return section = new ZoomConnectionSection(w.runner, w.link); });
    GeneralTab tab(w.runner, quietServices());
    tab.resize(640, 480);
    tab.show();
    QApplication::processEvents();
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->isHidden());
    EXPECT_EQ(firstVisibleLabel(&tab), QStringLiteral("Delivery"));

    w.link.setState(ZoomLink::State::of(Kind::signedOut));
    QApplication::processEvents();
    EXPECT_FALSE(section->isHidden());
    EXPECT_EQ(firstVisibleLabel(&tab), QStringLiteral("Zoom connection"));
    GeneralTab::setZoomConnectionSection({});
}

TEST(GeneralTabZoomSection, Screenshots)
{
    for (const bool dark : { false, true }) {
        testing::ScopedAppearance appearance(dark);
        PeopleWorld w;
        w.link.setState(ZoomLink::State::of(Kind::connected));
        // Each round has its own world, so the factory is set again for this one and cleared
        // before the world goes away.
        GeneralTab::setZoomConnectionSection([&] { return new ZoomConnectionSection(w.runner, w.link); });
        GeneralTab tab(w.runner, quietServices());
        tab.resize(640, 900);
        tab.show();
        QApplication::processEvents();
        const QString name = QStringLiteral("general-tab-zoom-connected-") + testing::Appearance::name(dark);
        EXPECT_TRUE(QFileInfo::exists(testing::saveScreenshot(&tab, name)));
        GeneralTab::setZoomConnectionSection({});
    }
}

} // namespace
} // namespace larkspan
