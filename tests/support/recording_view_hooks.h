#pragma once

#include "shell/view_hooks.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

namespace larkspan::testing {

// The views' hooks with the panel and the command bar replaced by recorders.
class RecordingViewHooks : public ViewHooks {
public:
    using ViewHooks::ViewHooks;
    void toggleQuickPanel(ActionRunner&) override { record(QStringLiteral("panel")); }
    void toggleCommandBar(ActionRunner&) override { record(QStringLiteral("bar")); }

    QStringList calls;
    bool allOnMainThread = true;

private:
    void record(const QString& what)
    {
        calls << what;
        allOnMainThread
            = allOnMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
    }
};

} // namespace larkspan::testing
