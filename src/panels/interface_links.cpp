#include "panels/interface_links.h"

namespace larkspan::interfaceLinks {

namespace {

struct Links {
    DispatchFromUI dispatch;
    ShowOnboarding onboarding;
    QStringList recorded;
};

Links& links()
{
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

void dispatchFromUI(const QString& instruction, ActionRunner& runner, bool practice)
{
    if (links().dispatch) {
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

QStringList recorded()
{
    return links().recorded;
}

void clearRecorded()
{
    links().recorded.clear();
}

} // namespace larkspan::interfaceLinks
