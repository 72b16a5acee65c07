#pragma once

#include "ui/view_scheduler.h"

#include <functional>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace larkspan {

class ActionRunner;
class WindowPresenter;

// What the key monitor hands the bar's view.
enum class BarKey { up, down, askProducer };

// The bar's shared events: two counters that only grow (the view prepares afresh on every
// summon and clears itself on every dismissal) and the key events of the monitor. One for the
// whole process, main thread only.
class CommandBarEvents : public QObject {
    Q_OBJECT
    Q_PROPERTY(int summoned READ summoned NOTIFY summonedChanged)
    Q_PROPERTY(int dismissed READ dismissed NOTIFY dismissedChanged)

public:
    explicit CommandBarEvents(QObject* parent = nullptr);
    ~CommandBarEvents() override;

    static CommandBarEvents& shared();

    int summoned() const { return summoned_; }
    int dismissed() const { return dismissed_; }
    void countSummon();
    void countDismissal();

    // Installs the application-wide key monitor the first time; it is never removed.
    void installKeyMonitor();
    bool hasKeyMonitor() const { return !monitor_.isNull(); }

Q_SIGNALS:
    void summonedChanged();
    void dismissedChanged();
    void keys(larkspan::BarKey key);

private:
    int summoned_ = 0;
    int dismissed_ = 0;
    QPointer<QObject> monitor_;
};

// The wide centred panel where the host finds a vault item by typing, or asks the producer.
// Everything that shows, hides or keys it goes through here. Main thread only.
class CommandBar {
public:
    static const QString id; // "commandbar"

    struct Services {
        WindowPresenter* windows = nullptr; // none: WindowPresenter::shared()
        CommandBarEvents* state = nullptr; // none: CommandBarEvents::shared()
        ViewScheduler mainAfter; // none: real time
        std::function<QWidget*(ActionRunner&)> content; // none: a CommandBarView
    };
    static void installServices(Services services);
    static void resetForTests();

    // Hides a visible bar (one dismissal); otherwise shows it (one summon) and gives it the
    // keyboard 0.05 s later.
    static void toggle(ActionRunner& runner);
    // Hides the bar and counts one dismissal.
    static void hide();
};

} // namespace larkspan
