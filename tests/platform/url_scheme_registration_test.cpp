/*
 * Checks how the desktop entry that handles the application's URL scheme is built and kept up to
 * date: quoting the executable for the Exec line, composing the entry's text, and writing it to
 * disk only when needed.
 */
#include "platform/linux/url_scheme_registration.h"

#include <gtest/gtest.h>
#include <QFile>

using larkspan::platform::UrlSchemeRegistration;

namespace {

TEST(UrlSchemeRegistration, TheExecutableIsQuotedOnlyWhenItMustBe)
{
    // A space forces double quotes, and inside them the quote, dollar, backtick and backslash each
    // gain a backslash. A percent sign starts a field code in Exec, so it is doubled, but that
    // alone does not call for quotes.
    const struct {
        const char* path;
        const char* word;
    } cases[] = {
        { "/opt/larkspan/bin/larkspan", "/opt/larkspan/bin/larkspan" },
        { "/home/ann/My Apps/larkspan", "\"/home/ann/My Apps/larkspan\"" },
        { "/home/ann/a\"b$c`d\\e/larkspan", "\"/home/ann/a\\\"b\\$c\\`d\\\\e/larkspan\"" },
        { "/home/ann/100%/larkspan", "/home/ann/100%%/larkspan" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlSchemeRegistration::execWord(QString::fromUtf8(c.path)), QString::fromUtf8(c.word))
            << c.path;
}

TEST(UrlSchemeRegistration, TheEntryIsAHiddenHandlerOfOurScheme)
{
    const QString entry
        = UrlSchemeRegistration::desktopEntry("/home/ann/My Apps/larkspan", "/icons/larkspan.svg");
    const QStringList lines = entry.split('\n');
    EXPECT_EQ(lines.first(), "[Desktop Entry]");
    // The string level doubles the backslashes the quoting rules need; here there are none.
    EXPECT_TRUE(lines.contains("Exec=\"/home/ann/My Apps/larkspan\" %u"));
    // Keeps the entry out of application menus while it can still be chosen as a handler.
    EXPECT_TRUE(lines.contains("NoDisplay=true"));
    EXPECT_TRUE(lines.contains("MimeType=x-scheme-handler/larkspan;"));
    EXPECT_TRUE(lines.contains("Icon=/icons/larkspan.svg"));
    EXPECT_TRUE(lines.contains("Type=Application"));
}

TEST(UrlSchemeRegistration, TheEntryIsWrittenWhenMissingOrNamingAnotherExecutable)
{
    EXPECT_TRUE(UrlSchemeRegistration::entryPath().endsWith("/applications/com.quorvane.larkspan.desktop"));
    // The result tells whether the entry was written, so this first call needs a home without a
    // matching entry.
    EXPECT_TRUE(UrlSchemeRegistration::ensure("/opt/a/larkspan", "/i.svg"));
    EXPECT_FALSE(UrlSchemeRegistration::ensure("/opt/a/larkspan", "/i.svg")); // already in place
    EXPECT_TRUE(UrlSchemeRegistration::ensure("/opt/b/larkspan", "/i.svg"));
    QFile file(UrlSchemeRegistration::entryPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The path needs no quoting, and matching up to the newline shows that nothing follows the %u.
    EXPECT_TRUE(file.readAll().contains("Exec=/opt/b/larkspan %u\n"));
}

} // namespace
