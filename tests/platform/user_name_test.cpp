/*
 * Covers picking a person's full name out of a GECOS field, and the terminal opener's refusal when
 * PATH offers no program.
 */
#include "platform/system_settings.h"
#include "platform/user_name.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

namespace larkspan::platform {
namespace {

TEST(UserName, FullNameIsTheFirstFieldOfGecos)
{
    // The name ends at the first comma and is trimmed; a field with nothing before that comma
    // gives an empty name.
    const std::pair<QString, QString> cases[] = {
        { "Ada Lovelace,Room 2,555-0100,,", "Ada Lovelace" },
        { "Grace Hopper", "Grace Hopper" },
        { ",,,", "" },
        { "", "" },
        { "  Zoë Ünal ,x", "Zoë Ünal" },
    };
    for (const auto& [gecos, name] : cases)
        EXPECT_EQ(fullNameFromGecos(gecos), name) << gecos.toStdString();
    // Whatever this machine keeps, reading it never fails.
    (void)userFullName();
}

TEST(SystemSettings, NoTerminalProgramOpensNothing)
{
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toUtf8());
    // An EXPECT carries on after a failure, so PATH is still restored below.
    EXPECT_FALSE(SystemSettings::openTerminal());
    qputenv("PATH", path);
}

} // namespace
} // namespace larkspan::platform
