/*
 * Checks when a launch location is reported as a problem and with what text. The rule itself is
 * tested with paths and read-only flags passed in by hand, then once for the running test program.
 * The last test covers the volume query, which can answer yes, no or unknown.
 */
#include "endpoint/install_check.h"
#include "platform/volume_info.h"

#include "temp_home.h"

#include <gtest/gtest.h>
#include <QList>

namespace larkspan {
namespace {

const QString diskImage
    = "Larkspan is still on its disk image. Drag it into your Applications folder, then open it from there.";

TEST(InstallCheck, Rule)
{
    struct Case {
        const char* path;
        bool readOnly;
        std::optional<QString> expected;
    };
    // A problem needs both a read-only volume and a path under "/Volumes/", spelled in that case.
    // An AppTranslocation folder in the path changes nothing either way.
    const QList<Case> cases = {
        { "/private/var/folders/x/AppTranslocation/1234/d/Larkspan.app", false, std::nullopt },
        { "/Volumes/Larkspan/AppTranslocation/Larkspan.app", true, diskImage },
        { "/Volumes/Larkspan/Larkspan.app", true, diskImage },
        { "/Volumes/External/Larkspan.app", false, std::nullopt }, // a writable external disk
        { "/Applications/Larkspan.app", true, std::nullopt },
        { "/usr/bin/larkspan", true, std::nullopt }, // a read-only system install still starts
        { "/volumes/Larkspan/Larkspan.app", true, std::nullopt },
        { "", true, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(InstallCheck::problem(c.path, c.readOnly), c.expected);
    }
}

TEST(InstallCheck, ThisLaunchFromTheBuildTreeIsFine)
{
    EXPECT_EQ(InstallCheck::problemForThisLaunch(), std::nullopt);
}

TEST(InstallCheck, VolumeFlag)
{
    EXPECT_EQ(platform::volumeIsReadOnly(testing::currentHome().path()), false);
    // A path that does not exist gives no answer instead of false, so unknown is not mistaken for
    // writable.
    EXPECT_EQ(platform::volumeIsReadOnly(testing::currentHome().path() + "/no/such/file"), std::nullopt);
    EXPECT_EQ(platform::volumeIsReadOnly(""), std::nullopt);
}

} // namespace
} // namespace larkspan
