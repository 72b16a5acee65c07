#pragma once

#include "platform/notifier.h"

#include <mutex>
#include <QList>

namespace larkspan::platform {

// Keeps what was posted, for tests.
class RecordingNotifier : public Notifier {
public:
    void post(const Notification& notification) override
    {
        std::lock_guard lock(mutex_);
        posted_ << notification;
    }
    // The host clicks a notification of that category.
    void click(const QString& category) const { activated(category); }

    QList<Notification> posted() const
    {
        std::lock_guard lock(mutex_);
        return posted_;
    }

private:
    mutable std::mutex mutex_;
    QList<Notification> posted_;
};

} // namespace larkspan::platform
