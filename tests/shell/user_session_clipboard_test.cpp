// The person's session with a graphical application object, which only the view test programs
// have (off screen).

#include "platform/user_session.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>

using namespace larkspan;

TEST(UserSessionClipboard, ACopyReachesTheRealClipboardAndBack)
{
    ASSERT_TRUE(qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
    auto session = platform::makeDesktopUserSession();

    ASSERT_TRUE(session->pasteboard().setString("Copy report: 3 sent, 1 failed"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Copy report: 3 sent, 1 failed");

    QGuiApplication::clipboard()->setText("pasted from elsewhere");
    EXPECT_EQ(session->pasteboard().string(), "pasted from elsewhere");
}
