/*
 * Holds the state behind the settings page and carries out its changes. Settings live in the
 * store: a setter edits a copy, hands it back and saves, and the store's settingsChanged is passed
 * on as changed. Launch at login and the notification state are kept here instead, so their code
 * emits changed itself.
 */
#include "shell/general_tab_model.h"

#include "engine/preset_store.h"
#include "platform/autostart.h"
#include "platform/notification_service.h"

#include <algorithm>

namespace larkspan {

GeneralTabModel::Services GeneralTabModel::defaultServices()
{
    Services s;
    s.launchAtLoginEnabled = [] { return platform::Autostart().isEnabled(); };
    s.setLaunchAtLogin = [](bool on) { return platform::Autostart().setEnabled(on); };
    s.checkNotifications
        = [](std::function<void(bool)> done) { platform::checkNotificationService(std::move(done)); };
    return s;
}

GeneralTabModel::GeneralTabModel(PresetStore& store, Services services, QObject* parent)
    : QObject(parent)
    , store_(store)
    , services_(std::move(services))
{
    launchAtLogin_ = services_.launchAtLoginEnabled();
    connect(&store_, &PresetStore::settingsChanged, this, &GeneralTabModel::changed);
}

GeneralTabModel::GeneralTabModel(PresetStore& store, QObject* parent)
    : GeneralTabModel(store, defaultServices(), parent)
{
}

const AppSettings& GeneralTabModel::settings() const
{
    return store_.settings();
}

void GeneralTabModel::refresh()
{
    launchAtLogin_ = services_.launchAtLoginEnabled();
    Q_EMIT changed();
    // The answer may come after this model is gone. The weak pointer expires together with alive_,
    // so it has to be tested before anything reached through this is touched.
    services_.checkNotifications([this, alive = std::weak_ptr<bool>(alive_)](bool answered) {
        if (alive.expired())
            return;
        notifDenied_ = !answered;
        Q_EMIT changed();
    });
}

void GeneralTabModel::changeSettings(const std::function<void(AppSettings&)>& change)
{
    AppSettings s = settings();
    change(s);
    store_.setSettings(s);
    store_.save();
}

void GeneralTabModel::setPlatform(const QString& rawValue)
{
    changeSettings([&](AppSettings& s) { s.platform = rawValue; });
}

void GeneralTabModel::setRecipient(const QString& recipient)
{
    changeSettings([&](AppSettings& s) { s.recipient = recipient; });
}

void GeneralTabModel::setDuplicatePolicy(const QString& policy)
{
    changeSettings([&](AppSettings& s) { s.duplicatePolicy = policy; });
}

void GeneralTabModel::setDebounceSeconds(qint64 seconds)
{
    // Out-of-range input is pulled to the nearest limit and still saved: 12 becomes 10, and -3
    // becomes 0.
    changeSettings([&](AppSettings& s) { s.debounceSeconds = std::clamp<qint64>(seconds, 0, debounceMax); });
}

void GeneralTabModel::setDuplicateWindowSeconds(qint64 seconds)
{
    changeSettings([&](AppSettings& s) {
        s.duplicateWindowSeconds = std::clamp<qint64>(seconds, 0, duplicateWindowMax);
    });
}

void GeneralTabModel::setNotifications(bool on)
{
    changeSettings([&](AppSettings& s) { s.notifications = on; });
}

void GeneralTabModel::setLaunchAtLoginRequested(bool on)
{
    // A returned value is the reason for a failure; an empty optional means success and clears the
    // message left by an earlier attempt.
    if (const auto failure = services_.setLaunchAtLogin(on))
        loginError_ = QStringLiteral("The system wouldn't save that: ") + *failure;
    else
        loginError_.clear();
    // The switch shows what the entry says now, so a refused change flips it back.
    launchAtLogin_ = services_.launchAtLoginEnabled();
    Q_EMIT changed();
}

} // namespace larkspan
