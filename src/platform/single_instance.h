#pragma once

#include <functional>
#include <QObject>
#include <QString>

class QLocalServer;

namespace larkspan {

// One running application per user. A later start hands its message (a "larkspan:" link the
// desktop opened) to the running one over a local socket in $XDG_RUNTIME_DIR.
class SingleInstance : public QObject {
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Delivers the message to a running instance; false when none answers. Needs no application
    // object.
    static bool forward(const QString& message);
    // Becomes the running instance; messages from later starts reach `onMessage` on this thread.
    bool listen(std::function<void(const QString&)> onMessage);

    static QString socketPath();

private:
    QLocalServer* server_ = nullptr;
};

} // namespace larkspan
