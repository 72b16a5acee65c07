/*
 * Pins the small vocabularies that the engine exchanges as text or numbers: result codes, host
 * actions, the platform preference, and the recipients a direct send accepts. The tests compare
 * literal strings and numbers with what the conversion functions return, so a renamed, reordered
 * or renumbered entry fails here. Parsing differs by type: host actions need an exact match, the
 * platform setting falls back to automatic, and recipients are matched loosely.
 */
#include "engine/direct_send.h"
#include "engine/engine_result.h"
#include "engine/host_action.h"
#include "engine/platform_preference.h"

#include <gtest/gtest.h>

using namespace larkspan;

TEST(EngineResult, SuccessIsCodeZeroAndFailureKeepsItsCode)
{
    // Equality covers the success flag, the number and the message together, so a failure that
    // lost its code would not compare equal.
    EXPECT_EQ(EngineResult::success("Sent"), (EngineResult { true, 0, "Sent" }));
    EXPECT_EQ(EngineResult::failure(ResultCode::notFound, "x"), (EngineResult { false, 4, "x" }));
}

// The numbers leave the process (exit statuses, result records, the activity log): a name must
// never move to another number.
TEST(EngineResult, CodeNamesKeepTheirNumbers)
{
    using C = ResultCode;
    // The position in this array is the expected number, for example notFound at index 4. The loop
    // bound is a literal 10, so a longer list needs a higher bound to be checked to its end.
    const C inOrder[]
        = { C::success, C::badInput, C::notRunning, C::noMeeting, C::notFound, C::wrongRecipient,
              C::sendFailed, C::notConfirmed, C::duplicate, C::nothingChanged, C::permissionMissing };
    for (int number = 0; number <= 10; ++number)
        EXPECT_EQ(toInt(inOrder[number]), number);
}

TEST(HostAction, RawValuesNamesAndFlagsInOrder)
{
    struct Row {
        const char* raw;
        const char* name;
        bool link;
        bool hostOnly;
    };
    // Rows stand in the order of allCases(), because the loop pairs them by index. The two flags
    // are separate: clear-spotlight needs a link but is not host-only.
    const std::vector<Row> rows {
        { "waiting-room-on", "Waiting room: on", false, false },
        { "waiting-room-off", "Waiting room: off", false, false },
        { "waiting-room-toggle", "Waiting room: toggle", false, false },
        { "lock-on", "Lock meeting", false, false },
        { "lock-off", "Unlock meeting", false, false },
        { "share-audio", "Share computer audio", false, false },
        { "stop-share", "Stop share", false, false },
        { "share-host-only", "Sharing: host only", false, false },
        { "share-everyone", "Sharing: everyone", false, false },
        { "polls", "Open polls/quizzes", false, false },
        { "livestream", "Go live (custom service)", false, false },
        { "admit-all", "Waiting room: admit everyone", true, true },
        { "admit-people", "Waiting room: admit people, hold notetakers", true, true },
        { "message-waiting-room", "Waiting room: send them a message", true, true },
        { "clear-spotlight", "Remove spotlight", true, false },
    };
    // A fatal check, because the loop indexes allCases() by row number and would run past its end
    // if the list were shorter.
    ASSERT_EQ(hostAction::allCases().size(), qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i) {
        const HostAction a = hostAction::allCases()[qsizetype(i)];
        SCOPED_TRACE(rows[i].raw);
        EXPECT_EQ(hostAction::rawValue(a), QString::fromUtf8(rows[i].raw));
        EXPECT_EQ(hostAction::displayName(a), QString::fromUtf8(rows[i].name));
        EXPECT_EQ(hostAction::needsZoomLink(a), rows[i].link);
        EXPECT_EQ(hostAction::hostOnly(a), rows[i].hostOnly);
        EXPECT_EQ(hostAction::fromRawValue(QString::fromUtf8(rows[i].raw)), a);
    }
    // The offered actions are the first 11 of the 15, ending with livestream at index 10. The four
    // left out are the ones that need a link, so an entry added in the middle of the list shifts
    // this boundary.
    const auto& offered = hostAction::offered();
    ASSERT_EQ(offered.size(), 11);
    EXPECT_EQ(offered.last(), HostAction::livestream);
    EXPECT_EQ(offered, hostAction::allCases().mid(0, 11));
}

TEST(HostAction, RawValuesMatchExactly)
{
    // No case folding, trimming or swapping of separators takes place, so each near miss gives no
    // action.
    for (const char* raw : { "Lock-on", "LOCK-ON", "lock_on", " lock-on", "lock-on ", "" })
        EXPECT_FALSE(hostAction::fromRawValue(QString::fromUtf8(raw))) << raw;
    EXPECT_EQ(hostAction::fromRawValue("lock-on"), HostAction::lockOn);
}

TEST(PlatformPreference, AnyUnknownTextReadsAsAuto)
{
    EXPECT_EQ(platformPreference::fromSetting("zoom"), PlatformPreference::zoom);
    EXPECT_EQ(platformPreference::fromSetting("meet"), PlatformPreference::meet);
    for (const char* raw : { "", "Zoom", "teams", "auto", " zoom" })
        EXPECT_EQ(platformPreference::fromSetting(QString::fromUtf8(raw)), PlatformPreference::automatic)
            << raw;
    // The two parsers treat the same text differently: fromRawValue gives nothing for "Zoom",
    // while fromSetting above turns it into automatic.
    EXPECT_FALSE(platformPreference::fromRawValue("Zoom"));
    EXPECT_EQ(platformPreference::displayName(PlatformPreference::automatic),
        QStringLiteral("Automatic (detect live meeting)"));
    EXPECT_EQ(platformPreference::rawValue(PlatformPreference::automatic), QStringLiteral("auto"));
}

TEST(DirectSend, OnlyMessagesToEveryoneMayGoDirect)
{
    // A blank recipient counts as everyone, and letter case and surrounding white space are
    // ignored.
    for (const char* r : { "", "   ", "\n", "Everyone", " EVERYONE\n", "\teveryone " })
        EXPECT_TRUE(directSend::allowed(QString::fromUtf8(r))) << r;
    // The whole trimmed text has to match, so a recipient that merely begins with "everyone" is
    // refused.
    for (const char* r : { "everyone else", "every one", "Hosts", "Alice" })
        EXPECT_FALSE(directSend::allowed(QString::fromUtf8(r))) << r;
}
