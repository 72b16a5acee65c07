// SIGINT and SIGTERM early in a start of the application without a display.
#include "early_quit.h"
#include "temp_home.h"

using namespace larkspan::testing;

TEST(EarlyQuit, ASignalAtAnyMomentOfAStartWithoutADisplayEndsIt)
{
    const QProcessEnvironment headless = currentHome().headlessEnvironment();
    interruptStartsAtEveryMoment(headless, SIGINT, false);
    interruptStartsAtEveryMoment(headless, SIGINT, true);
    interruptStartsAtEveryMoment(headless, SIGTERM, false);
}
