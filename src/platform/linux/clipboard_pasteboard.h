#pragma once

#include "platform/pasteboard.h"
#include "platform/pasteboard_memory.h"

namespace larkspan::platform {

// The session's clipboard (QClipboard), reached on the main thread whatever thread asks. Without
// a graphical application object (the command line) it falls back to a pasteboard of its own.
class ClipboardPasteboard : public Pasteboard {
public:
    std::optional<QString> string() override;
    void clearContents() override;
    bool setString(const QString& text) override;
    PasteboardSnapshot snapshot() override;
    void restore(const PasteboardSnapshot& snapshot) override;
    bool holdsOwnContents() override;

private:
    MemoryPasteboard fallback_;
};

} // namespace larkspan::platform
