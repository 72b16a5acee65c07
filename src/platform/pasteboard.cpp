/*
 * Implements the in-process pasteboard as one list of type and bytes pairs behind a mutex, with
 * plain text stored as UTF-8.
 */
#include "platform/pasteboard.h"

#include "platform/pasteboard_memory.h"

namespace larkspan::platform {

namespace {
const QString plainText = QStringLiteral("text/plain");
}

// An item must be typed exactly "text/plain": an image alone gives nullopt, while an empty text
// item gives an empty string.
std::optional<QString> MemoryPasteboard::string()
{
    std::lock_guard lock(mutex_);
    for (const auto& item : contents_.items) {
        if (item.first == plainText)
            return QString::fromUtf8(item.second);
    }
    return std::nullopt;
}

void MemoryPasteboard::clearContents()
{
    std::lock_guard lock(mutex_);
    contents_.items.clear();
}

bool MemoryPasteboard::setString(const QString& text)
{
    std::lock_guard lock(mutex_);
    contents_.items = { { plainText, text.toUtf8() } };
    return true;
}

PasteboardSnapshot MemoryPasteboard::snapshot()
{
    std::lock_guard lock(mutex_);
    return contents_;
}

void MemoryPasteboard::restore(const PasteboardSnapshot& snapshot)
{
    std::lock_guard lock(mutex_);
    contents_ = snapshot;
}

void MemoryPasteboard::setItems(const PasteboardSnapshot& contents)
{
    // restore takes the mutex, which is not recursive, so it must not be locked here as well.
    restore(contents);
}

} // namespace larkspan::platform
