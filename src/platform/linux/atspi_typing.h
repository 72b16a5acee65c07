#pragma once

// What is typed into one element of another application, heard from the application itself: it
// says what was inserted into a text (object:text-changed:insert) once somebody listens. The
// registry is asked for that event once; the texts are taken on a thread of their own.

#include "platform/ax.h"

#include <memory>
#include <mutex>
#include <QDBusConnection>
#include <QString>
#include <QStringList>

class QThread;

namespace larkspan::platform {

class AtspiTypingWatch : public ax::TypingWatch {
public:
    // Whether the event is registered for one connection to the bus. The registry forgets it when
    // that connection closes.
    struct Registration {
        std::once_flag once;
        bool ok = false;
    };

    // Listens on `bus` (the accessibility bus) to the element at `path` of the application named
    // `application` there; none when the registry refuses the event.
    static std::unique_ptr<AtspiTypingWatch> start(
        QDBusConnection bus, Registration& registration, const QString& application, const QString& path);
    ~AtspiTypingWatch() override;

    QStringList insertions() override;

    // Called on the watch's thread for each insertion.
    void inserted(const QString& text);

private:
    AtspiTypingWatch(QDBusConnection bus, QString application, QString path);

    QDBusConnection bus_;
    QString application_;
    QString path_;
    std::unique_ptr<QThread> thread_;
    QObject* receiver_ = nullptr; // lives on thread_
    std::mutex mutex_;
    QStringList insertions_;
};

} // namespace larkspan::platform
