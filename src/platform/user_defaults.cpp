/*
 * Keeps settings in an INI file through QSettings, syncing after each change so that it does not
 * wait for the event loop or the destructor.
 */
#include "platform/user_defaults.h"

#include <QSettings>
#include <QStandardPaths>

namespace larkspan {

SettingsUserDefaults::SettingsUserDefaults()
    : SettingsUserDefaults(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Larkspan/larkspan.conf")
{
}

SettingsUserDefaults::SettingsUserDefaults(const QString& file)
    : settings_(std::make_unique<QSettings>(file, QSettings::IniFormat))
{
}

// Defined here because destroying the unique_ptr needs the full QSettings type, which the header
// only declares.
SettingsUserDefaults::~SettingsUserDefaults() = default;

QVariant SettingsUserDefaults::value(const QString& key) const
{
    return settings_->value(key);
}

void SettingsUserDefaults::setValue(const QString& key, const QVariant& value)
{
    settings_->setValue(key, value);
    settings_->sync();
}

void SettingsUserDefaults::remove(const QString& key)
{
    settings_->remove(key);
    settings_->sync();
}

} // namespace larkspan
