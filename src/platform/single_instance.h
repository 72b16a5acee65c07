#pragma once

#include <functional>
#include <QObject>
#include <QString>

class QLocalServer;

namespace larkspan {

// One running application per user. The copy that holds an exclusive lock on a file in the
// user's runtime folder (platform/runtime_folder.h) is the running one, for as long as it lives;
// it alone owns the local socket next to it. A later start hands its message (a "larkspan:" link
// the desktop opened, or "reopen") to the running copy over that socket and ends.
class SingleInstance : public QObject {
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Delivers the message to a running instance; false when none answers. Needs no application
    // object.
    static bool forward(const QString& message);

    // Takes the lock and opens the socket, so later starts can hand over their messages from
    // now on (they wait in the socket until listen()). False when another copy holds the lock.
    // Needs no application object.
    bool claim();

    // Whether this copy has a display, told to later starts while it runs (kept in the lock
    // file). Before claim(); a copy that says nothing counts as having one.
    void setHasDisplay(bool hasDisplay);
    // Whether the running copy said it has no display. False when no copy runs.
    static bool runningCopyHasNoDisplay();

    enum class Start { forwarded, claimed, noAnswer, refused };
    // What a start does: hands `message` to the running copy, or becomes the running copy when
    // there is none. A copy that holds the lock but does not answer yet (it is still opening its
    // socket) is given up to `patience` seconds. Refused, with problem() saying why, when there is
    // no safe folder for the lock and socket or the socket cannot be made.
    Start forwardOrClaim(const QString& message, double patience);
    // What a start with a display does when the running copy has none (a copy that is hidden
    // from the host): asks it to quit with `quitMessage`, waits for it to end, and becomes the
    // running copy. Should a copy with a display have started meanwhile, `message` goes to it
    // instead. noAnswer when the lock is still held after `patience` seconds.
    Start replaceCopyWithoutDisplay(const QString& quitMessage, const QString& message, double patience);

    // Becomes the running instance (claiming first when not done yet); messages from later starts
    // reach `onMessage` on this thread.
    bool listen(std::function<void(const QString&)> onMessage);

    // Why the last start was refused.
    QString problem() const { return problem_; }

    static QString socketPath();
    static QString lockPath();

    // The longest message a later start may hand over; a connection that sends more without a
    // line feed is closed.
    static constexpr qsizetype maxMessageBytes = 1 << 20;

private:
    enum class Claim { claimed, heldByAnotherCopy, failed };
    Claim tryClaim();

    bool hasDisplay_ = true;
    QString problem_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    QLocalServer* server_ = nullptr;
};

} // namespace larkspan
