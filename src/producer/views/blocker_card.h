#pragma once

#include "producer/staged_message.h"

#include <functional>
#include <QWidget>

namespace larkspan {

// What the producer could not do: a note on a warning card that is never posted, with a way to
// the producer's setup and a dismiss button. No edit mode, no keyboard shortcuts.
class BlockerCard : public QWidget {
    Q_OBJECT
public:
    BlockerCard(StagedMessage m, std::function<void()> onDismiss, std::function<void()> onFix,
        QWidget* parent = nullptr);

    const StagedMessage& message() const { return m_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    StagedMessage m_;
};

} // namespace larkspan
