#pragma once

#include <QString>
#include <QStringList>

namespace larkspan {

// What a modal alert asks the host (the update offer, the start-up alerts). Core builds it; the
// views layer shows it.
struct AlertRequest {
    QString message;
    QString informativeText;
    QStringList buttons; // first is the default
    bool warning = false; // drawn with the warning icon
};

// The modal alert, implemented by the views layer at start-up (tests install a recording
// fake). Called on the main thread only; returns once the host answered.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    // The index of the chosen button in request.buttons, or -1 when the alert was dismissed.
    virtual int runModal(const AlertRequest& request) = 0;
};

} // namespace larkspan
