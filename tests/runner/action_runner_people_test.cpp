/*
 * Exercises the actions on a single participant, which go to the Zoom link instead of an engine
 * and here end in its refusal. A name is first matched against the participants set on the
 * harness's link, and the match is returned to the caller at once; log, record and notification
 * follow when the queue runs. Outcomes are stored under "person:" and the participant's id if one
 * person was found, otherwise under "spotlight".
 */
#include "runner_fixture.h"
#include "zoom_people.h"

#include <gtest/gtest.h>

using namespace larkspan;
using namespace larkspan::testing;

TEST(ActionRunnerPeople, PersonActionsEndInTheConnectionsRefusal)
{
    struct Case {
        void (ActionRunner::*call)(const ZoomPerson&);
        QString verb;
        QString label;
    };
    // spotlight is overloaded for a person and for a name, so the cast is needed to choose the
    // version that fits the member pointer.
    const QList<Case> cases {
        { &ActionRunner::admit, QStringLiteral("admit"), QStringLiteral("Admit") },
        { &ActionRunner::turnAway, QStringLiteral("turn-away"), QStringLiteral("Remove") },
        { static_cast<void (ActionRunner::*)(const ZoomPerson&)>(&ActionRunner::spotlight),
            QStringLiteral("spotlight"), QStringLiteral("Spotlight") },
        { &ActionRunner::unspotlight, QStringLiteral("unspotlight"), QStringLiteral("Remove spotlight") },
    };
    for (const Case& c : cases) {
        RunnerHarness h;
        (h.runner.get()->*c.call)(participant(42, QStringLiteral("Ana")));
        h.settle();
        const QString message
            = c.label + QStringLiteral(" needs Larkspan's Zoom connection, which this build doesn't include");
        EXPECT_EQ(h.logLines().last(),
            QStringLiteral("do:") + c.verb + QStringLiteral("@zoom-link\tFAIL\t4\t") + message);
        EXPECT_EQ(h.records.result(QStringLiteral("person:42"))->message, message);
        EXPECT_EQ(h.runner->lastResult()->id, QStringLiteral("person:42"));
        // A refusal has to clear the in-flight mark as well, or the person's row would seem busy
        // for good.
        EXPECT_TRUE(h.runner->inFlight().isEmpty());
        EXPECT_EQ(h.notifier->posted().last().title, c.label + QStringLiteral(" didn't go through"));
        EXPECT_EQ(h.ui->calls, QStringList { QStringLiteral("red:") + message });
    }
}

TEST(ActionRunnerPeople, SpotlightByNameWithNobodyKnown)
{
    RunnerHarness h;
    const auto resolution = h.runner->spotlight(QStringLiteral("Ana"));
    EXPECT_EQ(resolution.kind, personMatch::Resolution::Kind::none);
    h.pumpMain();
    const QString message = QStringLiteral("Spotlight needs Larkspan connected to Zoom and a live meeting");
    // Nobody matched, so there is no participant id to file the outcome under and it goes to the
    // general "spotlight" record.
    EXPECT_EQ(h.logLines().last(), QStringLiteral("do:spotlight@zoom-link\tFAIL\t4\t") + message);
    EXPECT_EQ(h.records.result(QStringLiteral("spotlight"))->message, message);
    EXPECT_EQ(h.notifier->posted().last().title, QStringLiteral("Spotlight didn't go through"));
}

TEST(ActionRunnerPeople, SeveralCandidatesOpenThePeopleFinder)
{
    RunnerHarness h;
    // The third argument marks the host. Participant 3 would match the bare name exactly but is
    // left out, so two candidates remain and the result is several, not one.
    h.link.setParticipants({ participant(1, QStringLiteral("Maria Lopez")),
        participant(2, QStringLiteral("Maria Chen")), participant(3, QStringLiteral("Maria"), true) });
    // The tag in brackets is dropped before the search, which is why the finder opens with the
    // bare name.
    const auto resolution = h.runner->spotlight(QStringLiteral("Maria (guest)"));
    h.pumpMain();
    EXPECT_EQ(resolution.kind, personMatch::Resolution::Kind::several);
    // Only the first two calls are compared: the finder has to be filled before the panel comes to
    // the front, and later calls are left open.
    EXPECT_EQ(h.ui->calls.mid(0, 2),
        (QStringList { QStringLiteral("peopleFinder:Maria"), QStringLiteral("surfaceQuickPanel") }));
    EXPECT_EQ(h.logLines().last(),
        QStringLiteral(
            "do:spotlight@zoom-link\tFAIL\t4\t2 people could match that name — pick one in the panel"));
    EXPECT_EQ(h.runner->lastResult()->id, QStringLiteral("spotlight"));
}

TEST(ActionRunnerPeople, ExactNameWithATagSpotlightsThatPersonAndNeverTheHost)
{
    RunnerHarness h;
    h.link.setParticipants({ participant(7, QStringLiteral("Sam Ortiz (Host)"), true),
        participant(9, QStringLiteral("Sam Ortiz")), participant(11, QStringLiteral("Lee")) });
    // Without its tag the name equals that of participant 9. The host, participant 7, is no
    // candidate, so exactly one person is left.
    const auto resolution = h.runner->spotlight(QStringLiteral("Sam Ortiz (Co-host)"));
    h.settle();
    ASSERT_EQ(resolution.kind, personMatch::Resolution::Kind::one);
    EXPECT_EQ(resolution.people.first().id, 9u);
    EXPECT_EQ(h.runner->lastResult()->id, QStringLiteral("person:9"));
    // Once a person is settled on, the outcome belongs to "person:9" alone; nothing is stored
    // under the general id.
    EXPECT_FALSE(h.records.result(QStringLiteral("spotlight")));
}
