#pragma once

#include "platform/ax.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QTemporaryDir>

namespace larkspan::platform {

// Which application holds the keyboard on a Wayland session, as the compositor itself says: on
// KWin a small script of ours reports the active window's process at once and on every change.
// Nothing else on a Wayland session tells it (Chromium never reports its frame active there), so
// where KWin does not answer the holder stays unknown and nothing may be typed. Made on any
// thread; it lives on the main thread, which must serve events for reports to arrive.
class KWinKeyboardHolder : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.larkspan.KeyboardHolder")

public:
    static inline const QString objectPath = QStringLiteral("/org/larkspan/KeyboardHolder");

    // Loads the script; none when KWin's scripting does not answer.
    static std::unique_ptr<KWinKeyboardHolder> start(QDBusConnection bus = QDBusConnection::sessionBus());
    ~KWinKeyboardHolder() override;

    // The process whose window has the keyboard; none before KWin's first report and while no
    // window has it.
    std::optional<ax::ProcessId> holder() const;
    // KWin's own name for the window that has the keyboard; empty when none has it.
    QString holderWindow() const;
    // Asks KWin to give the keyboard to the window it named so, restoring it when minimised; false
    // when KWin did not run the request.
    bool activateWindow(const QString& window);
    // The one-off script that activates that window, and nothing when none has that name.
    static QString windowActivationScript(const QString& window);
    // The script that reports, for the compositor: `service` is the name to call back.
    static QString script(const QString& service);
    // Asks KWin to give the keyboard to a normal window of `pid`, unless one of its windows has it
    // already; false when KWin did not run the request. Whether it took is what `holder()` says
    // next.
    bool activate(ax::ProcessId pid);
    // The one-off script that activates a window of `pid`.
    static QString activationScript(ax::ProcessId pid);
    // Asks KWin to give the keyboard to the normal window of `pid` titled `title` (one of several
    // windows of a browser); false when KWin did not run the request. Any thread.
    static bool raiseWindow(const QDBusConnection& bus, ax::ProcessId pid, const QString& title);
    // The one-off script that activates that window, and nothing when none has that title.
    static QString raiseScript(ax::ProcessId pid, const QString& title);

public Q_SLOTS:
    // KWin's report: the active window's process, 0 for none, and KWin's name for the window.
    // Only KWin's own count.
    Q_SCRIPTABLE Q_NOREPLY void Active(int pid, const QString& window);

private:
    explicit KWinKeyboardHolder(QDBusConnection bus);

    QDBusConnection bus_;
    QTemporaryDir folder_;
    QString pluginName_;
    QString kwinOwner_; // KWin's unique name: reports from anyone else are ignored
    mutable std::mutex mutex_;
    ax::ProcessId holder_ = 0;
    QString holderWindow_;
};

} // namespace larkspan::platform
