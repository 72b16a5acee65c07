#pragma once

#include "engine/app_settings.h"

#include <functional>
#include <memory>
#include <QObject>
#include <QString>

namespace larkspan {

class PresetStore;

// The General tab's state and commands: delivery settings, repeat handling, launch at login,
// notifications. Settings are saved on every change; launch at login is the
// autostart entry alone. Main thread only.
class GeneralTabModel : public QObject {
    Q_OBJECT

public:
    struct Services {
        // Launch at login: read the state, change it (the reason on failure).
        std::function<bool()> launchAtLoginEnabled;
        std::function<std::optional<QString>(bool)> setLaunchAtLogin;
        // Asks whether notifications reach the person; answers later, on the main thread.
        std::function<void(std::function<void(bool answered)>)> checkNotifications;
    };
    // The autostart folder of this desktop and the session bus's notification service.
    static Services defaultServices();

    GeneralTabModel(PresetStore& store, Services services, QObject* parent = nullptr);
    explicit GeneralTabModel(PresetStore& store, QObject* parent = nullptr);

    const AppSettings& settings() const;

    bool launchAtLogin() const { return launchAtLogin_; }
    QString loginError() const { return loginError_; }
    bool notifDenied() const { return notifDenied_; }

    // Re-reads launch at login and asks about notifications (the tab comes on screen, the
    // application becomes active).
    void refresh();

    void setPlatform(const QString& rawValue);
    void setRecipient(const QString& recipient);
    void setDuplicatePolicy(const QString& policy);
    // Clamped to 0…10 and 0…300; each step is saved.
    void setDebounceSeconds(qint64 seconds);
    void setDuplicateWindowSeconds(qint64 seconds);
    void setNotifications(bool on);
    // Writes or removes the autostart entry, then shows the state re-read from it.
    void setLaunchAtLoginRequested(bool on);

    static constexpr qint64 debounceMax = 10;
    static constexpr qint64 duplicateWindowMax = 300;

Q_SIGNALS:
    void changed();

private:
    void changeSettings(const std::function<void(AppSettings&)>& change);

    PresetStore& store_;
    Services services_;
    bool launchAtLogin_ = false;
    QString loginError_;
    bool notifDenied_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace larkspan
