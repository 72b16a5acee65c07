#pragma once

// Accessibility over the session's accessibility bus (AT-SPI2), spoken directly over D-Bus.
// Every call carries its own time-out and can be made from any thread; an application that
// hangs costs the caller that time-out and nobody else. Elements are handles (an application's
// bus name and an object path) in a table this backend keeps; an application's entries go when
// it leaves the bus.

#include "platform/ax.h"
#include "platform/ax_search.h"

#include <atomic>
#include <functional>
#include <memory>
#include <QList>

namespace larkspan::platform {

class X11Session;

class AtspiBackend : public ax::Backend, public ax::DescendantSearch {
public:
    // `x11` raises windows for AXRaise; may be null (AXRaise then fails).
    static std::shared_ptr<AtspiBackend> make(std::shared_ptr<X11Session> x11);
    // Whether the session's accessibility bus and its registry answer.
    static bool busAnswers();
    ~AtspiBackend() override;

    bool isProcessTrusted() override;
    ax::Element systemWide() override;
    ax::Element application(ax::ProcessId pid) override;
    ax::Error setMessagingTimeout(quint64 element, double seconds) override;
    ax::Reading copyAttributeValue(quint64 element, const QString& attribute) override;
    ax::Error setAttributeValue(quint64 element, const QString& attribute, const ax::Value& value) override;
    ax::Error performAction(quint64 element, const QString& action) override;
    std::unique_ptr<ax::TypingWatch> watchTyping(quint64 element) override;
    // Through the application's Collection interface, where it has one (browsers do; Qt does not).
    std::optional<std::vector<ax::Element>> descendantsWithRole(
        quint64 element, const QStringList& roles) override;
    bool reachableWithin(quint64 element, quint64 ancestor, int maxDepth) override;

    // Brings forward the window of `pid` titled `title` where X11 cannot (a Wayland window): for
    // AXRaise on a window X11 does not show. Set once, before the backend is used.
    using WindowRaiser = std::function<bool(ax::ProcessId pid, const QString& title)>;
    void setWindowRaiser(WindowRaiser raiser);

    // The processes of the applications the registry lists, in its order.
    QList<ax::ProcessId> applicationPids();

    // How many messages went over the bus, and how many element calls were made, since start.
    quint64 busCalls() const { return busCalls_; }
    quint64 elementCalls() const { return elementCalls_; }

    struct Impl;

private:
    AtspiBackend();
    std::unique_ptr<Impl> d;
    std::atomic<quint64> busCalls_ { 0 };
    std::atomic<quint64> elementCalls_ { 0 };
};

} // namespace larkspan::platform
