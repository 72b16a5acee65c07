#include "engine/platform_router.h"

#include "platform/ax.h"
#include "platform/desktop.h"

#include <mutex>

namespace larkspan::platformRouter {

namespace {

std::mutex& factoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

EngineFactory& installed()
{
    static EngineFactory factory;
    return factory;
}

// The names the sentences use when this build has no engine to ask for its own.
QString fallbackName(PlatformPreference preference)
{
    return preference == PlatformPreference::meet ? QStringLiteral("Google Meet") : QStringLiteral("Zoom");
}

EnginePtr make(const std::function<EnginePtr()>& maker)
{
    return maker ? maker() : nullptr;
}

// A reason that Google Meet was asked for and not seen: with the cause on a second line when the
// browser runs with its pages closed, which only the detection report would otherwise tell.
QString withMeetCause(const QString& sentence, const EngineFactory& f)
{
    const QString cause = f.meetUnreadablePages ? f.meetUnreadablePages() : QString();
    return cause.isEmpty() ? sentence : sentence + u'\n' + cause;
}

} // namespace

void installFactory(EngineFactory factory)
{
    std::lock_guard lock(factoryMutex());
    installed() = std::move(factory);
}

void resetForTests()
{
    installFactory({});
}

EngineFactory factory()
{
    std::lock_guard lock(factoryMutex());
    return installed();
}

QString permissionSentence()
{
    return QStringLiteral(
        "Larkspan needs accessibility access — fix it from Larkspan's Home tab (tray icon → "
        "Settings)");
}

QString noMeetingSentence()
{
    return QStringLiteral("No active meeting detected in Zoom or Google Meet");
}

QList<EnginePtr> all()
{
    const EngineFactory f = factory();
    QList<EnginePtr> engines;
    if (auto zoom = make(f.makeZoom))
        engines << zoom;
    if (auto meet = make(f.makeMeet))
        engines << meet;
    return engines;
}

std::optional<QString> permissionProblem()
{
    const EngineFactory f = factory();
    const bool trusted = f.isTrusted ? f.isTrusted() : ax::isProcessTrusted();
    if (trusted)
        return std::nullopt;
    // A desktop whose permission is not a setting of Larkspan's says what it is instead.
    const QString own = platform::desktop().trustSentence();
    return own.isEmpty() ? permissionSentence() : own;
}

Resolution resolve(PlatformPreference preference)
{
    // Started where no desktop session is reached (cron, a service), nothing of any meeting can be
    // seen: that, not the meeting, is what stops the request.
    if (const QString unreached = platform::desktop().sessionProblem(); !unreached.isEmpty())
        return { nullptr, unreached };
    if (auto problem = permissionProblem())
        return { nullptr, *problem };

    const EngineFactory f = factory();
    const QList<EnginePtr> engines = all();
    if (preference == PlatformPreference::automatic) {
        // Zoom first: Google Meet is not asked while Zoom holds a meeting.
        for (const EnginePtr& engine : engines) {
            if (engine->isAvailable())
                return { engine, engine->displayName() };
        }
        return { nullptr, withMeetCause(noMeetingSentence(), f) };
    }

    const QString wanted = platformPreference::rawValue(preference);
    for (const EnginePtr& engine : engines) {
        if (engine->id() != wanted)
            continue;
        if (engine->isAvailable())
            return { engine, engine->displayName() };
        const QString sentence
            = QStringLiteral("No active ") + engine->displayName() + QStringLiteral(" meeting detected");
        return { nullptr, preference == PlatformPreference::meet ? withMeetCause(sentence, f) : sentence };
    }
    return { nullptr,
        QStringLiteral("No active ") + fallbackName(preference) + QStringLiteral(" meeting detected") };
}

QString MeetingStatus::sentence() const
{
    return live ? platform + QLatin1Char(' ') + detail : detail;
}

MeetingStatus meetingStatus(PlatformPreference preference, const std::function<bool()>& directZoomLive)
{
    const QString detected = QStringLiteral("meeting detected");
    if (preference != PlatformPreference::meet && directZoomLive && directZoomLive())
        return { true, QStringLiteral("Zoom"), detected };
    const Resolution r = resolve(preference);
    if (!r.platform)
        return { false, QString(), r.reason };
    return { true, r.platform->displayName(), detected };
}

QString status(PlatformPreference preference)
{
    return meetingStatus(preference).sentence();
}

QString meetDiagnose()
{
    const EngineFactory f = factory();
    if (f.meetDiagnose)
        return f.meetDiagnose();
    return QStringLiteral("Google Meet detection is not part of this build.");
}

} // namespace larkspan::platformRouter
