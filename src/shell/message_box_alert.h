#pragma once

#include "endpoint/update_alert.h"

namespace larkspan {

// The modal alerts of the application as message boxes: the message in bold, the informative
// text below it, and the buttons left to right in the order asked, the first one the default.
class MessageBoxAlert : public AlertPresenter {
public:
    int runModal(const AlertRequest& request) override;

    // Closes every alert that is up as if no button was chosen, so a quit never waits on one.
    static void closeAll();
};

} // namespace larkspan
