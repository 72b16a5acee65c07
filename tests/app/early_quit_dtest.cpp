// SIGINT early in a start of the application on a real X display.
#include "early_quit.h"
#include "temp_home.h"

using namespace larkspan::testing;

TEST(EarlyQuitOnADisplay, ASignalAtAnyMomentOfAStartWithADisplayEndsIt)
{
    interruptStartsAtEveryMoment(currentHome().environment(), SIGINT, false);
    interruptStartsAtEveryMoment(currentHome().environment(), SIGINT, true);
}
