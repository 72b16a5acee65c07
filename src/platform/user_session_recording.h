#pragma once

#include "platform/pasteboard_memory.h"
#include "platform/user_session.h"

#include <mutex>
#include <QList>
#include <QStringList>

namespace larkspan::platform {

// Keeps what the session was asked to open and reveal, for tests.
class RecordingWorkspace : public OpenOnlyWorkspace {
public:
    bool openUrl(const QUrl& url) override
    {
        std::lock_guard lock(mutex_);
        opened_ << url;
        return true;
    }
    bool reveal(const QString& path) override
    {
        std::lock_guard lock(mutex_);
        revealed_ << path;
        return true;
    }

    QList<QUrl> opened() const
    {
        std::lock_guard lock(mutex_);
        return opened_;
    }
    QStringList revealed() const
    {
        std::lock_guard lock(mutex_);
        return revealed_;
    }

private:
    mutable std::mutex mutex_;
    QList<QUrl> opened_;
    QStringList revealed_;
};

// A session whose clipboard lives in memory and whose opener only records.
class RecordingUserSession : public UserSession {
public:
    MemoryPasteboard& pasteboard() override { return pasteboard_; }
    RecordingWorkspace& workspace() override { return workspace_; }

private:
    MemoryPasteboard pasteboard_;
    RecordingWorkspace workspace_;
};

} // namespace larkspan::platform
