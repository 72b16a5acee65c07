/*
 * Passes three interface calls on to the functions set for them, or notes a call as text while its
 * function is empty. All of it shares one Links object, and each function is tested separately, so
 * one call can be linked while another is still recorded.
 */
#include "panels/interface_links.h"

namespace larkspan::interfaceLinks {

namespace {

struct Links {
    DispatchFromUI dispatch;
    ShowOnboarding onboarding;
    OpenSettings settings;
    QStringList recorded;
};

Links& links()
{
    // Made on the first call, so a setter can run before anything else here has been used.
    static Links l;
    return l;
}

} // namespace

void setDispatchFromUI(DispatchFromUI dispatch)
{
    links().dispatch = std::move(dispatch);
}

void setShowOnboarding(ShowOnboarding show)
{
    links().onboarding = std::move(show);
}

void setOpenSettings(OpenSettings open)
{
    links().settings = std::move(open);
}

void dispatchFromUI(const QString& instruction, ActionRunner& runner, bool practice)
{
    if (links().dispatch) {
        // A linked call leaves no record.
        links().dispatch(instruction, runner, practice);
        return;
    }
    links().recorded << (practice ? QStringLiteral("dispatch-practice:") : QStringLiteral("dispatch:"))
            + instruction;
}

void showOnboarding(ActionRunner& runner)
{
    if (links().onboarding) {
        links().onboarding(runner);
        return;
    }
    links().recorded << QStringLiteral("onboarding");
}

void openSettings(SettingsTabTag tag, ActionRunner& runner)
{
    if (links().settings) {
        links().settings(tag, runner);
        return;
    }
    links().recorded << QStringLiteral("settings:") + settingsTabText(tag);
}

QStringList recorded()
{
    // Answers a copy, which a later clearRecorded() does not change.
    return links().recorded;
}

void clearRecorded()
{
    links().recorded.clear();
}

} // namespace larkspan::interfaceLinks
