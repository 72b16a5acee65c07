#pragma once

#include "producer/views/producer_card_models.h"

#include <functional>
#include <QToolButton>

class QMenu;

namespace larkspan {

// The "Not quite?" menu of a draft card: the producer folder's files that shaped the draft (the
// skill's notes, each skill file, the briefing, today's links) to open and teach the producer,
// and the whole folder to look at. Its items are listed afresh each time it opens.
class RefineMenu : public QToolButton {
    Q_OBJECT
public:
    using OnEdit = std::function<void(const QString& path, const StagedMessage& m)>;
    using Reveal = std::function<void(const QString& folder)>;

    // `folder` empty: the producer folder; `reveal` empty: the person's file manager.
    RefineMenu(StagedMessage m, bool compact, OnEdit onEdit, Reveal reveal = {}, QString folder = {},
        QWidget* parent = nullptr);

    // The menu as it would open now.
    QMenu* rebuiltMenu();

private:
    StagedMessage m_;
    OnEdit onEdit_;
    Reveal reveal_;
    QString folder_;
    QMenu* menu_;
};

} // namespace larkspan
