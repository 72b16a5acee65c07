/*
 * Checks how the local endpoint judges a request by its head text alone, with no socket or server
 * involved. The first test pins how headers() turns a head into a map of lower-case names and
 * trimmed values. The second builds its maps with the same headers() and hands them to isTrusted()
 * with port 49317, so a change in parsing can fail both.
 */
#include "endpoint/local_request_guard.h"

#include <gtest/gtest.h>

using namespace larkspan;

TEST(Guard, HeaderMapFromTheHead)
{
    const QString head = "POST /send HTTP/1.1\r\n"
                         "Host:  127.0.0.1:49317 \t\r\n"
                         "X-Thing: a: b\n" // a bare line feed ends a line here
                         "no colon here\r\n"
                         " : empty name\r\n"
                         "ORIGIN:\r\n"
                         "x-thing: later\r\n"
                         "\r\n"
                         "After-Blank: ignored";
    const auto map = localRequestGuard::headers(head);
    // Host, x-thing and origin remain: the later x-thing replaces the first, and the lines with no
    // colon or no name add nothing.
    EXPECT_EQ(map.size(), 3);
    EXPECT_EQ(map.value("host"), "127.0.0.1:49317");
    EXPECT_EQ(map.value("x-thing"), "later");
    // value() gives an empty string for a missing name too, so only contains() shows that the
    // empty header was kept.
    EXPECT_TRUE(map.contains("origin"));
    EXPECT_EQ(map.value("origin"), "");
    EXPECT_FALSE(map.contains("after-blank"));
    // The first line is the request line, whatever it holds.
    EXPECT_TRUE(localRequestGuard::headers("Host: 127.0.0.1:49317").isEmpty());
}

TEST(Guard, TrustTable)
{
    struct Case {
        const char* headers;
        bool trusted;
    };
    // An empty Origin counts as none, but Sec-Fetch-Site refuses the request even when empty.
    const Case cases[] = {
        { "", false }, { "Host: 127.0.0.1:49317\r\n", true }, { "Host: localhost:49317\r\n", true },
        { "Host: LOCALHOST:49317\r\n", true }, { "Host: localhost:49317   \r\n", true },
        { "Host: 127.0.0.1:49317\r\nOrigin:\r\n", true },
        { "Host: 127.0.0.1:49317\r\nOrigin: null\r\n", false },
        { "Host: 127.0.0.1:49317\r\nOrigin: http://127.0.0.1:8000\r\n", false },
        { "Host: 127.0.0.1:49317\r\nSec-Fetch-Site:\r\n", false },
        { "Host: 127.0.0.1:49317\r\nSec-Fetch-Site: same-origin\r\n", false },
        { "Host: attacker.example:49317\r\n", false }, { "Host: localhost\r\n", false },
        { "Host: 127.0.0.1:49318\r\n", false }, { "Host: [::1]:49317\r\n", false },
        { "Host: 127.0.0.1:049317\r\n", false }, { "User-Agent: curl\r\n", false }, // no Host
        { "Host: attacker.example:49317\r\nHost: 127.0.0.1:49317\r\n", true }, // the last line counts
    };
    for (const Case& c : cases) {
        const auto map = localRequestGuard::headers(QString("GET /status HTTP/1.1\r\n") + c.headers);
        EXPECT_EQ(localRequestGuard::isTrusted(map, 49317), c.trusted) << c.headers;
    }
}
