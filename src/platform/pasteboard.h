#pragma once

#include <optional>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace larkspan::platform {

// Everything on the pasteboard at one moment: each kind of content (a MIME type) with its bytes.
struct PasteboardSnapshot {
    QList<QPair<QString, QByteArray>> items;

    bool isEmpty() const { return items.isEmpty(); }
};

// The general pasteboard (the clipboard).
class Pasteboard {
public:
    virtual ~Pasteboard() = default;
    // Its plain-text string, when it holds one.
    virtual std::optional<QString> string() = 0;
    virtual void clearContents() = 0;
    // Replaces the contents with a plain string.
    virtual bool setString(const QString& text) = 0;
    // Everything on it, to put back later whatever the host had copied.
    virtual PasteboardSnapshot snapshot() = 0;
    virtual void restore(const PasteboardSnapshot& snapshot) = 0;
    // Whether what it holds was put there by this process, and so goes when the process exits.
    virtual bool holdsOwnContents() { return false; }
};

} // namespace larkspan::platform
