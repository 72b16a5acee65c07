#pragma once

#include "engine/host_action.h"

#include <functional>
#include <optional>
#include <QString>

namespace larkspan {

// One call a "larkspan:" link asks for, as the parser reads it; the executor makes the call.
struct UrlCall {
    enum class Kind {
        sendPreset, // text: the message id; dryRun / force
        runHostAction, // action
        logFailure, // text: the log id; reason
        toggleQuickPanel,
        ask, // text: the trimmed instruction (empty: toggle the command bar)
        spotlight, // text: the participant's name
        showOnboarding,
        showSettings,
    };

    Kind kind = Kind::logFailure;
    QString text;
    bool dryRun = false;
    bool force = false;
    std::optional<HostAction> action;
    QString reason;

    // Sends and host controls run at once; the windows' verbs on the next main-queue turn.
    bool deferred() const;

    friend bool operator==(const UrlCall&, const UrlCall&) = default;
};

namespace urlScheme {

// Reads a link: scheme exactly "larkspan" and the verb exactly as written (both taken from the
// text itself), the argument (the decoded path without leading and trailing slashes) and the
// query items by exact name, the first of a name winning. None for what is not a link of ours:
// not a URL, another scheme (in any other case) or none; such input leaves no trace.
std::optional<UrlCall> parse(const QString& text);

} // namespace urlScheme

// What the executor calls. The application's calls go to the shared runner and the windows;
// tests record them.
class UrlTargets {
public:
    virtual ~UrlTargets() = default;
    virtual void sendPreset(const QString& id, bool dryRun, bool force) = 0;
    virtual void run(HostAction action) = 0;
    virtual void logFailure(const QString& id, const QString& reason) = 0;
    virtual void toggleQuickPanel() = 0;
    virtual void askProducer(const QString& instruction) = 0;
    virtual void toggleCommandBar() = 0;
    virtual void spotlight(const QString& name) = 0;
    virtual void showOnboarding() = 0;
    virtual void showSettings() = 0;
    // Runs the work on a later turn of the main queue, after the handler has returned.
    virtual void later(std::function<void()> work) = 0;
};

namespace urlScheme {

// Makes the call on the targets: at once, or on a later main-queue turn for the windows' verbs.
void execute(const UrlCall& call, UrlTargets& targets);

// parse() then execute(); a text that is no link of ours does nothing. Main thread.
void handle(const QString& text, UrlTargets& targets);

} // namespace urlScheme

} // namespace larkspan
