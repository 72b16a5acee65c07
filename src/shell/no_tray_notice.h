#pragma once

#include <optional>
#include <QObject>

namespace larkspan {

class HotkeyManager;

// Where the desktop shows no tray, the log says how to reach Larkspan instead, and whether the
// hotkeys are among the ways depends on the desktop's answer about global hotkeys. A shortcuts
// portal gives that answer some time after start-up, so the line waits for it; an answer that
// later turns the other way writes the line again as it now holds.
class NoTrayNotice : public QObject {
    Q_OBJECT

public:
    explicit NoTrayNotice(HotkeyManager& hotkeys, QObject* parent = nullptr);

private:
    void follow();

    HotkeyManager& hotkeys_;
    // Whether the last line written named the hotkeys; none before the first.
    std::optional<bool> written_;
};

} // namespace larkspan
