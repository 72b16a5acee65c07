/*
 * Supplies a desktop with no applications and no windows: queries get definite, empty answers,
 * while posted input and reveal report failure. One object owns the parts and hands out references
 * valid only during its own lifetime, except the accessibility backend, which callers share, and
 * the clock, which comes from outside. Opening a URL still starts a real program.
 */
#include "platform/linux/unavailable_desktop.h"

#include "platform/linux/clipboard_pasteboard.h"

#include <QProcess>

namespace larkspan::platform {

namespace {

// Application elements are numbered pid + 2, so pid 0 gives 2 and no process can take this id. The
// pid goes through 32 unsigned bits first: -1 becomes 4294967295, then 4294967297, instead of
// wrapping round to 1.
constexpr quint64 systemWideId = 1;

class NoAccessibility : public ax::Backend {
public:
    bool isProcessTrusted() override { return true; }
    ax::Element systemWide() override { return makeElement(systemWideId); }
    // No application is running here, so any process's element is already gone.
    ax::Element application(ax::ProcessId pid) override { return makeElement(quint64(quint32(pid)) + 2); }
    ax::Error setMessagingTimeout(quint64 element, double) override
    {
        // The timeout is accepted but not kept, since no call in this backend waits for anything.
        return element == systemWideId ? ax::Error::success : ax::Error::invalidElement;
    }
    ax::Reading copyAttributeValue(quint64 element, const QString&) override
    {
        // The system-wide element exists but has no attributes; any other id is reported as an
        // element that is gone.
        return { element == systemWideId ? ax::Error::attributeUnsupported : ax::Error::invalidElement, {} };
    }
    ax::Error setAttributeValue(quint64 element, const QString&, const ax::Value&) override
    {
        return element == systemWideId ? ax::Error::attributeUnsupported : ax::Error::invalidElement;
    }
    ax::Error performAction(quint64 element, const QString&) override
    {
        return element == systemWideId ? ax::Error::actionUnsupported : ax::Error::invalidElement;
    }
};

class NoApplications : public OpenOnlyWorkspace {
public:
    bool openUrl(const QUrl& url) override
    {
        // True means only that xdg-open was started; whether it then finds a handler for the
        // address is not known here.
        if (!url.isValid())
            return false;
        // The address goes as one argument, never through a shell.
        return QProcess::startDetached(QStringLiteral("xdg-open"), { url.toString(QUrl::FullyEncoded) });
    }
    // The person's file manager belongs to their session (user_session.h), not to this desktop.
    bool reveal(const QString&) override { return false; }
};

class NoWindows : public WindowList {
public:
    // An empty list inside the optional, not nullopt: the query succeeded and found no windows.
    std::optional<QList<WindowInfo>> onScreenWindows() override { return QList<WindowInfo> {}; }
};

class NoEvents : public EventPoster {
public:
    bool postMouse(MouseEvent, QPointF) override { return false; }
    bool postKey(quint16, bool, KeyFlags, const QString&) override { return false; }
};

class UnavailableDesktop : public Desktop {
public:
    explicit UnavailableDesktop(const QString& sessionProblem)
        : sessionProblem_(sessionProblem)
    {
    }
    QString kind() const override { return QStringLiteral("unavailable"); }
    QString sessionProblem() const override { return sessionProblem_; }
    QString description() const override
    {
        return QStringLiteral("none (no X11 display and accessibility bus answered)");
    }
    std::shared_ptr<ax::Backend> accessibility() override { return accessibility_; }
    Workspace& workspace() override { return workspace_; }
    WindowList& windowList() override { return windows_; }
    EventPoster& events() override { return events_; }
    Pasteboard& pasteboard() override { return pasteboard_; }
    Clock& clock() override { return steadyClock(); }

private:
    QString sessionProblem_;
    std::shared_ptr<NoAccessibility> accessibility_ = std::make_shared<NoAccessibility>();
    NoApplications workspace_;
    NoWindows windows_;
    NoEvents events_;
    ClipboardPasteboard pasteboard_;
};

} // namespace

std::shared_ptr<Desktop> makeLinuxUnavailableDesktop(const QString& sessionProblem)
{
    return std::make_shared<UnavailableDesktop>(sessionProblem);
}

} // namespace larkspan::platform
