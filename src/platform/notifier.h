#pragma once

#include <functional>
#include <memory>
#include <QString>

namespace larkspan::platform {

// One user notification, delivered at once.
struct Notification {
    QString identifier; // a new UUID per notification
    QString title;
    QString body;
    QString category; // "ok" or "failure"
    bool sound = false; // the default sound
    bool timeSensitive = false; // interrupts: shown as critical where the desktop knows urgency

    friend bool operator==(const Notification&, const Notification&) = default;
};

// Posts user notifications. Callable from any thread; returns at once and reports nothing
// back: a desktop without a notification service simply shows nothing.
class Notifier {
public:
    using Activation = std::function<void(const QString& category)>;

    virtual ~Notifier() = default;
    virtual void post(const Notification& notification) = 0;

    // Called on the main thread with the category of a posted notification the host clicked.
    // Set once, on the main thread, before anything is posted.
    void onActivated(Activation handler) { activation_ = std::move(handler); }

protected:
    void activated(const QString& category) const
    {
        if (activation_)
            activation_(category);
    }

private:
    Activation activation_;
};

// The desktop's notification service (org.freedesktop.Notifications on the session bus).
std::shared_ptr<Notifier> makeDesktopNotifier();

} // namespace larkspan::platform
