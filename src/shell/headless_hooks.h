#pragma once

#include "runner/interface_hooks.h"

#include <QString>
#include <QStringView>

namespace larkspan {

// What the interface would show, written to standard error instead: the headless application
// has no windows, no banners and no hotkeys. A quit request ends the event loop.
class HeadlessInterfaceHooks : public InterfaceHooks {
public:
    // One line "larkspan: <what>: <message>" on standard error.
    static void report(QStringView what, const QString& message);

    void showFailure(const QString& message) override;
    void showWarning(const QString& message) override;
    bool isVisible(const QString&) override { return false; }
    bool isOpen(const QString&) override { return false; }
    void toggleQuickPanel(ActionRunner&) override { }
    void surfaceQuickPanel(ActionRunner&) override;
    void toggleCommandBar(ActionRunner&) override { }
    void openPeopleFinder(const QString&) override { }
    QStringList rebuildHotkeys(const HotkeyRequest&) override { return {}; }
    void replyToTerminate(bool quit) override;
};

// The producer's side of the runner: the preflight when a meeting goes live, and the
// producer folder's library after a vault change.
class ApplicationProducerHooks : public ProducerHooks {
public:
    void meetingStarted(ActionRunner& runner) override;
    std::optional<QString> writeLibrary(const QList<Asset>& assets) override;
};

} // namespace larkspan
