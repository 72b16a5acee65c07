#include "producer/dispatch_from_ui.h"

#include "engine/platform_router.h"
#include "engine/preset_store.h"
#include "platform/dispatch.h"
#include "producer/agent_context.h"
#include "producer/producer_readiness.h"
#include "runner/action_runner.h"

#include <QVariantList>

namespace larkspan {

namespace {

QVariantMap askContext(
    const platformRouter::EnginePtr& engine, bool directZoomLive, const QList<ChatQuestion>& questions)
{
    QVariantList unanswered;
    for (const ChatQuestion& q : questions)
        unanswered.append(
            QVariantMap { { QStringLiteral("sender"), q.sender }, { QStringLiteral("text"), q.text } });

    // A meeting the engines cannot see may still be live through the direct connection, which
    // only ever knows Zoom.
    const bool live = engine || directZoomLive;
    const QString platform = engine ? engine->displayName()
        : directZoomLive            ? QStringLiteral("Zoom")
                                    : QString();
    return {
        { QStringLiteral("meetingLive"), live },
        { QStringLiteral("platform"), platform },
        { agentContext::questionsKey, unanswered },
    };
}

} // namespace

void dispatchFromUI(const QString& instruction, ActionRunner& runner, bool practice, QuestionRadar& radar,
    ZoomLink& zoomLink, StagingCenter& center)
{
    const AppSettings settings = runner.store().settings();
    const ProducerReadiness readiness = producerReadiness(settings);
    if (const auto step = practice ? readiness.nextForRehearsal() : readiness.next()) {
        center.failInstruction(instruction, ProducerReadiness::refusal(*step), practice);
        return;
    }

    // The settings belong to the main thread: the worker gets copies.
    const QString command = settings.agentCommand;
    const PlatformPreference preference = platformPreference::fromSetting(settings.platform);
    QuestionRadar* questions = &radar;
    ZoomLink* link = &zoomLink;
    StagingCenter* staging = &center;
    // Resolving reads the meeting applications and may take seconds: never on the main thread,
    // and not on the engine queue either, where it would wait behind a send.
    dispatch::global([=] {
        const platformRouter::EnginePtr engine = platformRouter::resolve(preference).platform;
        QList<ChatQuestion> open;
        dispatch::main().sync([&] { open = questions->unanswered(); });
        const QVariantMap context = askContext(engine, link->meetingIsLive(), open);
        staging->dispatch(instruction, command, context, practice);
    });
}

} // namespace larkspan
