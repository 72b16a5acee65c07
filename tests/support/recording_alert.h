#pragma once

#include "endpoint/update_alert.h"

#include <QList>

namespace larkspan::testing {

// Stands in for the views' modal alert: records what it was asked and answers as told.
class RecordingAlert : public AlertPresenter {
public:
    int answer = 1; // the button to "press"
    QList<AlertRequest> shown;

    int runModal(const AlertRequest& request) override
    {
        shown.append(request);
        return answer;
    }
};

} // namespace larkspan::testing
