#pragma once

#include "platform/pasteboard.h"

#include <memory>

namespace larkspan::platform {

// The clipboard of a Wayland session, held through the compositor's data-control interface
// (zwlr_data_control_manager_v1). Our windows run through XWayland, whose clipboard reaches
// Wayland programs only while one of its windows has the keyboard; through data control the
// clipboard is set and read with the browser keeping the keyboard, so a paste there finds the
// text. A thread of its own serves what the compositor asks of it (programs reading what it put
// there); every call may come from any thread.
class DataControlPasteboard : public Pasteboard {
public:
    // None off a Wayland session, or where the compositor offers no data control.
    static std::unique_ptr<DataControlPasteboard> connect();
    ~DataControlPasteboard() override;

    std::optional<QString> string() override;
    void clearContents() override;
    bool setString(const QString& text) override;
    // Reads at most 200 ms in all, plain text first: a program that does not answer for its
    // other formats only costs those formats.
    PasteboardSnapshot snapshot() override;
    void restore(const PasteboardSnapshot& snapshot) override;
    bool holdsOwnContents() override;

    struct Connection;

private:
    explicit DataControlPasteboard(std::unique_ptr<Connection> connection);

    std::unique_ptr<Connection> connection_;
};

} // namespace larkspan::platform
