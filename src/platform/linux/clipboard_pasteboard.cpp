#include "platform/linux/clipboard_pasteboard.h"

#include "platform/application_object.h"
#include "platform/dispatch.h"

#include <algorithm>
#include <cstdlib>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <xcb/xcb.h>

namespace larkspan::platform {

namespace {

constexpr qint64 snapshotBudgetMs = 200;

QClipboard* clipboard()
{
    return hasGraphicalSession() ? QGuiApplication::clipboard() : nullptr;
}

// Whether the X server names a window of this connection as the clipboard's owner; true where
// there is no X connection to ask. Qt counts the clipboard its own from the moment it asked for it
// until it hears it was taken, and a take-over it never heard of (or a request the server refused)
// would leave a keeper serving nothing for ever. On the main thread.
bool xServerNamesThisConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return true;
    static const char name[] = "CLIPBOARD";
    xcb_intern_atom_reply_t* atom
        = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (!atom)
        return true;
    xcb_get_selection_owner_reply_t* owner
        = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
    std::free(atom);
    if (!owner)
        return true;
    // Every window a connection makes has an id from the range the server gave it.
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const bool ours
        = owner->owner != XCB_NONE && (owner->owner & ~setup->resource_id_mask) == setup->resource_id_base;
    std::free(owner);
    return ours;
}

// The clipboard belongs to the main thread.
void onMain(const std::function<void()>& work)
{
    dispatch::main().sync(work);
}

} // namespace

std::optional<QString> ClipboardPasteboard::string()
{
    if (!clipboard())
        return fallback_.string();
    std::optional<QString> result;
    onMain([&] {
        const QMimeData* data = clipboard()->mimeData();
        if (data && data->hasText())
            result = data->text();
    });
    return result;
}

void ClipboardPasteboard::clearContents()
{
    if (!clipboard())
        return fallback_.clearContents();
    onMain([] { clipboard()->clear(); });
}

bool ClipboardPasteboard::setString(const QString& text)
{
    if (!clipboard())
        return fallback_.setString(text);
    onMain([&] { clipboard()->setText(text); });
    return true;
}

PasteboardSnapshot ClipboardPasteboard::snapshot()
{
    if (!clipboard())
        return fallback_.snapshot();
    PasteboardSnapshot snapshot;
    onMain([&] {
        const QMimeData* data = clipboard()->mimeData();
        if (!data)
            return;
        // An owner that offers formats and never answers (seen with Wayland offers) makes every
        // read wait out the platform's time-out: past the budget no further format is asked for,
        // plain text first so the host's text is what survives.
        QStringList formats = data->formats();
        std::stable_partition(formats.begin(), formats.end(),
            [](const QString& f) { return f.startsWith(QLatin1String("text/plain")); });
        QElapsedTimer spent;
        spent.start();
        for (const QString& format : std::as_const(formats)) {
            if (spent.elapsed() >= snapshotBudgetMs)
                break;
            snapshot.items.append({ format, data->data(format) });
        }
    });
    return snapshot;
}

void ClipboardPasteboard::restore(const PasteboardSnapshot& snapshot)
{
    if (!clipboard())
        return fallback_.restore(snapshot);
    onMain([&] {
        if (snapshot.isEmpty()) {
            clipboard()->clear();
            return;
        }
        auto* data = new QMimeData;
        for (const auto& item : snapshot.items)
            data->setData(item.first, item.second);
        clipboard()->setMimeData(data);
    });
}

bool ClipboardPasteboard::holdsOwnContents()
{
    if (!clipboard())
        return false;
    bool owns = false;
    onMain([&] { owns = clipboard()->ownsClipboard() && xServerNamesThisConnection(); });
    return owns;
}

} // namespace larkspan::platform
