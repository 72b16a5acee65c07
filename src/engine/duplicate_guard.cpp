/*
 * Judges each press from three times kept per key: the last press, the last success and a press
 * held for confirmation. decide and debounceOnly record the press, and callers report a delivery
 * through recordSuccess, without which later presses don't count as duplicates.
 */
#include "engine/duplicate_guard.h"

namespace larkspan {

DuplicateGuard::DuplicateGuard(Clock& clock)
    : clock_(clock)
{
}

DuplicateGuard& DuplicateGuard::shared()
{
    static DuplicateGuard guard;
    return guard;
}

SendDecision DuplicateGuard::decide(const QString& id, const AppSettings& settings, bool force)
{
    const std::lock_guard lock(mutex_);
    const double now = clock_.now();
    const auto prev = lastTrigger_.constFind(id);
    const std::optional<double> previous
        = prev == lastTrigger_.cend() ? std::nullopt : std::optional<double>(prev.value());
    // Stored before the verdict, so a bounce restarts the interval: with 2 seconds, after a press
    // at 0, those at 1.5 and 3 both bounce.
    lastTrigger_.insert(id, now);

    if (force) {
        pending_.remove(id);
        return SendDecision::send;
    }

    // The confirming second press goes first: under "confirm" it may come sooner than the
    // debounce interval and still be meant.
    const QString& policy = settings.duplicatePolicy;
    if (policy == u"confirm") {
        const auto held = pending_.constFind(id);
        if (held != pending_.cend()) {
            const double sinceHeld = now - held.value();
            // The first second is excluded so a double press can't confirm itself: with a window
            // of 15, a press held at 10 is confirmed from 11 to 25.
            if (sinceHeld >= 1 && sinceHeld <= settings.confirmWindowSeconds) {
                pending_.remove(id);
                return SendDecision::send;
            }
        }
    }

    if (previous && now - *previous < settings.debounceSeconds)
        return SendDecision::debounce;

    if (policy == u"allow") {
        pending_.remove(id);
        return SendDecision::send;
    }

    const auto success = lastSuccess_.constFind(id);
    if (success == lastSuccess_.cend() || now - success.value() >= settings.duplicateWindowSeconds) {
        pending_.remove(id);
        return SendDecision::send;
    }

    if (policy == u"block")
        return SendDecision::block;

    // "confirm", and any policy text this build does not know: hold the press.
    pending_.insert(id, now);
    return SendDecision::confirm;
}

bool DuplicateGuard::debounceOnly(const QString& id, const AppSettings& settings)
{
    const std::lock_guard lock(mutex_);
    const double now = clock_.now();
    const auto prev = lastTrigger_.constFind(id);
    const bool mayGo = prev == lastTrigger_.cend() || now - prev.value() >= settings.debounceSeconds;
    lastTrigger_.insert(id, now);
    return mayGo;
}

void DuplicateGuard::recordSuccess(const QString& id)
{
    const std::lock_guard lock(mutex_);
    lastSuccess_.insert(id, clock_.now());
    // Clears the held press so that the next one counts as a new repeat, not a confirmation.
    pending_.remove(id);
}

} // namespace larkspan
