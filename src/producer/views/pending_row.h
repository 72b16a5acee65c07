#pragma once

#include "producer/staged_message.h"

#include <functional>
#include <QTimer>
#include <QWidget>

class QLabel;

namespace larkspan {

// One ask sent to the producer: working, with the seconds it has been at it (redrawn every
// second), or failed with its reason and a control that dismisses it.
class PendingRow : public QWidget {
    Q_OBJECT
public:
    PendingRow(PendingInstruction p, std::function<void(const QString& id)> onDismissFailed,
        std::function<QDateTime()> now = {}, QWidget* parent = nullptr);

    const PendingInstruction& instruction() const { return p_; }
    QString lineText() const;

private:
    void redraw();

    PendingInstruction p_;
    std::function<QDateTime()> now_;
    QLabel* line_ = nullptr;
    QTimer tick_;
};

} // namespace larkspan
