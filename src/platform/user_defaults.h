#pragma once

#include <memory>
#include <QString>
#include <QVariant>

class QSettings;

namespace larkspan {

// The few flags kept outside presets.json, under keys that begin with "larkspan.".
class UserDefaults {
public:
    virtual ~UserDefaults() = default;
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
    bool contains(const QString& key) const { return value(key).isValid(); }
};

// Kept by QSettings in $XDG_CONFIG_HOME/Larkspan/larkspan.conf (or the file given).
class SettingsUserDefaults : public UserDefaults {
public:
    SettingsUserDefaults();
    explicit SettingsUserDefaults(const QString& file);
    ~SettingsUserDefaults() override;
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace larkspan
