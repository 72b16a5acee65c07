#pragma once

#include "platform/pasteboard.h"

#include <mutex>

namespace larkspan::platform {

// A pasteboard that lives in this process only: the simulated desktop's, and the stand-in when
// there is no graphical session to hold a clipboard.
class MemoryPasteboard : public Pasteboard {
public:
    std::optional<QString> string() override;
    void clearContents() override;
    bool setString(const QString& text) override;
    PasteboardSnapshot snapshot() override;
    void restore(const PasteboardSnapshot& snapshot) override;

    // Puts any kinds of content on it (an image, rich text), as another application would.
    void setItems(const PasteboardSnapshot& contents);

private:
    mutable std::mutex mutex_;
    PasteboardSnapshot contents_;
};

} // namespace larkspan::platform
