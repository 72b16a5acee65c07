#pragma once

// Pop-up menus an application shows outside its own tree. Qt lists no pop-up among an
// application's windows and gives it the application's root as its parent, so a menu that a
// button opens is out of reach of any walk down from a window. The application does say when
// something shows (object:state-changed:showing), once somebody listens: this watch asks the
// registry for that event and, on a thread of its own, notes what showed in an application
// shortly after a press there, with the element that was pressed (its opener).

#include <chrono>
#include <memory>
#include <mutex>
#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QString>

class QThread;

namespace larkspan::platform {

class AtspiPopupWatch {
public:
    struct Shown {
        QString path;
        QString opener; // the path of the element pressed just before it showed
    };

    // Listens on `bus` (the accessibility bus); none when the registry refuses the event.
    static std::unique_ptr<AtspiPopupWatch> start(QDBusConnection bus);
    ~AtspiPopupWatch();

    // A press of that element is about to be sent: what shows in its application soon after is
    // noted as opened by it.
    void pressing(const QString& application, const QString& path);
    // What showed after a press in that application and has not hidden since, newest first.
    QList<Shown> shownIn(const QString& application);
    // Drops a noted element: it hid, or it is no pop-up.
    void drop(const QString& application, const QString& path);

    // Called on the watch's thread for each change of SHOWING.
    void showingChanged(const QString& application, const QString& path, bool showing);

private:
    explicit AtspiPopupWatch(QDBusConnection bus);

    struct Press {
        QString path;
        std::chrono::steady_clock::time_point at;
    };

    QDBusConnection bus_;
    std::unique_ptr<QThread> thread_;
    QObject* receiver_ = nullptr; // lives on thread_
    std::mutex mutex_;
    QHash<QString, Press> lastPress_;
    QHash<QString, QList<Shown>> shown_;
};

} // namespace larkspan::platform
