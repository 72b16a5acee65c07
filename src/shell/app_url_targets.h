#pragma once

#include "shell/app_startup.h"
#include "shell/url_scheme.h"

namespace larkspan {

// Where the application's links go: the shared runner, the interface hooks, the windows and
// the activity log. Lives as long as the launch that made it.
class ApplicationUrlTargets : public UrlTargets {
public:
    explicit ApplicationUrlTargets(const AppStartupServices& services);

    void sendPreset(const QString& id, bool dryRun, bool force) override;
    void run(HostAction action) override;
    void logFailure(const QString& id, const QString& reason) override;
    void toggleQuickPanel() override;
    void askProducer(const QString& instruction) override;
    void toggleCommandBar() override;
    void spotlight(const QString& name) override;
    void showOnboarding() override;
    void showSettings() override;
    void later(std::function<void()> work) override;

private:
    const AppStartupServices& services_;
};

} // namespace larkspan
