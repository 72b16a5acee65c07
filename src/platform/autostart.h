#pragma once

#include <optional>
#include <QString>

namespace larkspan::platform {

// Launch at login through the desktop's autostart folder: an entry
// "autostart/com.quorvane.larkspan.desktop" in the XDG config folder that starts this executable.
// The entry is the only record of the choice; nothing else remembers it.
class Autostart {
public:
    // Empty arguments take the defaults: $XDG_CONFIG_HOME (else ~/.config) and the running
    // executable.
    explicit Autostart(QString configFolder = {}, QString executable = {});

    static inline const QString entryName = QStringLiteral("com.quorvane.larkspan.desktop");

    QString filePath() const;
    QString executable() const { return executable_; }

    // The entry exists, starts this executable, and is not switched off with Hidden=true.
    bool isEnabled() const;
    // Writes or removes the entry. Answers the reason when the file could not be written or
    // removed; none on success.
    std::optional<QString> setEnabled(bool enabled) const;

    // The entry's text for an executable.
    static QString entryText(const QString& executable);
    // The program an entry's Exec= line starts (its first word, unquoted); empty without one.
    static QString execProgram(const QString& entryText);

private:
    QString configFolder_;
    QString executable_;
};

} // namespace larkspan::platform
