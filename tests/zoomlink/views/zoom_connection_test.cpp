/*
 * Tests the Zoom connection panel at two levels: the plain state that zoomConnectionState()
 * computes from the link's inputs, and the widget section that shows it. The first test walks a
 * table and builds no widgets. The other two put a section over a PeopleWorld, click or type in
 * it, then look for the effect in the link, the settings in memory or the saved file. Updates go
 * the other way too: link and settings changes made outside the section must reach the one already
 * built.
 */
#include "engine/settings_codec.h"
#include "people_views_fixture.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "zoomlink/views/zoom_connection_section.h"

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace larkspan {
namespace {

using testing::Kind;
using testing::PeopleWorld;
using Command = ConnectionButtonState::Command;

// The remaining inputs keep their defaults. The table test counts on these meaning no meeting,
// since it compares against a summary built with false and MeetingKind::none.
ZoomLinkInputs linkView(const ZoomLink::State& state, bool linked)
{
    ZoomLinkInputs v;
    v.state = state;
    v.isLinked = linked;
    return v;
}

// Folding the emphasis into the text lets one list comparison cover wording, order and prominence,
// as in "Try again (prominent)" followed by "Disconnect".
QStringList titles(const QList<ConnectionButtonState>& buttons)
{
    QStringList out;
    for (const ConnectionButtonState& b : buttons)
        out << b.title + (b.prominent ? QStringLiteral(" (prominent)") : QString());
    return out;
}

// The problem state appears twice because its buttons depend on the link as well: linked adds
// "Disconnect" after "Try again", unlinked leaves "Try again" alone.
TEST(ZoomConnectionState, EachStateHasItsDotAndButtons)
{
    const auto problem = ZoomLink::State::problem(QStringLiteral("Zoom refused the sign-in — try again"));
    struct Case {
        ZoomLink::State state;
        bool linked;
        ConnectionDot dot;
        QStringList buttons;
    };
    const QList<Case> cases {
        { ZoomLink::State::of(Kind::signedOut), false, ConnectionDot::dim,
            { QStringLiteral("Connect Zoom… (prominent)") } },
        { ZoomLink::State::of(Kind::signingIn), false, ConnectionDot::yellow, { QStringLiteral("Cancel") } },
        { ZoomLink::State::of(Kind::connecting), true, ConnectionDot::yellow,
            { QStringLiteral("Disconnect") } },
        { ZoomLink::State::of(Kind::waitingForZoom), true, ConnectionDot::yellow,
            { QStringLiteral("Disconnect") } },
        { ZoomLink::State::of(Kind::connected), true, ConnectionDot::green,
            { QStringLiteral("Disconnect") } },
        { problem, true, ConnectionDot::orange,
            { QStringLiteral("Try again (prominent)"), QStringLiteral("Disconnect") } },
        { problem, false, ConnectionDot::orange, { QStringLiteral("Try again (prominent)") } },
    };
    for (const Case& c : cases) {
        const ZoomConnectionState m = zoomConnectionState(linkView(c.state, c.linked));
        // Doubles as the expected summary and as the label that tells which row failed.
        const QString what = ZoomLink::summaryFor(c.state, false, ZoomLink::MeetingKind::none);
        EXPECT_TRUE(m.visible) << what.toStdString();
        EXPECT_EQ(m.dot, c.dot) << what.toStdString();
        EXPECT_EQ(titles(m.buttons), c.buttons) << what.toStdString();
        EXPECT_EQ(m.summary, what);
        // Settings and footer follow the linked flag alone, whatever the state is.
        EXPECT_EQ(m.showSettings, c.linked) << what.toStdString();
        EXPECT_EQ(m.footer, c.linked ? zoomConnection::footerLinked : zoomConnection::footerNotLinked);
    }
    EXPECT_EQ(zoomConnectionState(linkView(problem, false)).summary, problem.problemText);
    for (const bool linked : { false, true })
        EXPECT_FALSE(zoomConnectionState(linkView(ZoomLink::State::of(Kind::unavailable), linked)).visible);
}

// Reads the settings back from disk, so a change held only in memory does not pass. A decoding
// failure gives nullopt, which callers can tell apart from settings that hold default values.
std::optional<AppSettings> savedSettings()
{
    const auto file = settingsCodec::decode(
        files::read(paths::dataFolder() + QStringLiteral("/presets.json")).value_or(""));
    if (!file)
        return std::nullopt;
    return file->settings;
}

TEST(ZoomConnectionSectionView, TheSwitchAndEveryKeystrokeSaveAtOnce)
{
    PeopleWorld w;
    w.link.setState(ZoomLink::State::problem(QStringLiteral("Zoom refused the sign-in")));
    ZoomConnectionSection section(w.runner, w.link);
    ASSERT_TRUE(section.hasContent());
    // The section is never shown, so isVisible() would be false here; isVisibleTo() asks whether
    // the switch would appear along with its parent.
    ASSERT_TRUE(section.autoAdmitSwitch()->isVisibleTo(&section));
    EXPECT_FALSE(section.autoAdmitSwitch()->isChecked());
    EXPECT_EQ(
        section.messageField()->text(), QStringLiteral("Thanks for waiting — we'll let you in shortly."));

    // Nothing waits between the click and the read of the file, so a save put off to a timer would
    // fail.
    section.autoAdmitSwitch()->click();
    EXPECT_TRUE(w.h.settings().autoAdmitPeople);
    auto saved = savedSettings();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->autoAdmitPeople);

    section.messageField()->clear();
    const QString typed = QStringLiteral("Hi");
    // The file must hold "H" after the first key and "Hi" after the second; one save at the end
    // would fail the first round.
    QString expected;
    for (const QChar c : typed) {
        testing::typeText(section.messageField(), QString(c));
        expected += c;
        saved = savedSettings();
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->waitingRoomMessage, expected);
    }
    EXPECT_EQ(w.h.settings().waitingRoomMessage, QStringLiteral("Hi"));

    // A change made elsewhere shows here.
    w.h.changeSettings([](AppSettings& s) { s.autoAdmitPeople = false; });
    EXPECT_FALSE(section.autoAdmitSwitch()->isChecked());
}

TEST(ZoomConnectionSectionView, ButtonsMoveTheConnection)
{
    PeopleWorld w;
    // Cancelling a sign-in returns to signedOut only when unlinked; a linked connection would go
    // to waitingForZoom.
    w.link.setIsLinked(false);
    w.link.setState(ZoomLink::State::of(Kind::signingIn));
    ZoomConnectionSection section(w.runner, w.link);
    ASSERT_EQ(section.buttons().size(), 1);
    EXPECT_FALSE(section.autoAdmitSwitch()->isVisibleTo(&section));
    section.buttons()[0]->click(); // "Cancel"
    EXPECT_EQ(w.link.state().kind, Kind::signedOut);
    // The buttons are fetched again after each change because the set follows the state; by the
    // time click() returns, "Cancel" must have given way to "Connect Zoom…".
    ASSERT_EQ(section.buttons().size(), 1);
    EXPECT_EQ(section.buttons()[0]->text(), QStringLiteral("Connect Zoom…"));
    EXPECT_EQ(section.summaryLabel()->text(), QStringLiteral("Not connected"));
    EXPECT_EQ(section.footerLabel()->text(), zoomConnection::footerNotLinked);
    section.buttons()[0]->click(); // does nothing in this build
    EXPECT_EQ(w.link.state().kind, Kind::signedOut);

    w.link.setIsLinked(true);
    w.link.setState(ZoomLink::State::of(Kind::connected));
    ASSERT_EQ(section.buttons().size(), 1);
    section.buttons()[0]->click(); // "Disconnect"
    EXPECT_FALSE(w.link.isLinked());
    EXPECT_EQ(w.link.state().kind, Kind::signedOut);

    // Being linked does not bring the section back while the connection is unavailable.
    w.link.setState(ZoomLink::State::of(Kind::unavailable));
    w.link.setIsLinked(true);
    EXPECT_FALSE(section.hasContent());
}

} // namespace
} // namespace larkspan
