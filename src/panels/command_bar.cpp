#include "panels/command_bar.h"

#include "panels/command_bar_view.h"
#include "panels/window_presenter.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace larkspan {

const QString CommandBar::id = QStringLiteral("commandbar");

namespace {

// Sees every key press of the application before its widget does. In the bar's window it
// takes Ctrl+Return (and Ctrl+keypad Enter) as "ask the producer" and bare Up and Down as
// moving the highlight, so the field never gets them; everything else, and every key of any
// other window, passes untouched.
class CommandBarKeyMonitor : public QObject {
public:
    explicit CommandBarKeyMonitor(CommandBarEvents* state)
        : QObject(qApp)
        , state_(state)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::InputMethod && type != QEvent::Hide)
            return false;
        // Windows see the event before their widgets; the widget's delivery is the one acted on.
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !widget->window() || widget->window()->objectName() != CommandBar::id)
            return false;
        if (type == QEvent::InputMethod) {
            // An input method composing a character: its keys are its own until it commits.
            composing_ = !static_cast<QInputMethodEvent*>(event)->preeditString().isEmpty();
            return false;
        }
        if (type == QEvent::Hide) {
            if (widget->isWindow())
                composing_ = false;
            return false;
        }
        if (!state_ || composing_)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers()
            & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        std::optional<BarKey> bar;
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (mods == Qt::ControlModifier)
                bar = BarKey::askProducer;
            break;
        case Qt::Key_Down:
            if (mods == Qt::NoModifier)
                bar = BarKey::down;
            break;
        case Qt::Key_Up:
            if (mods == Qt::NoModifier)
                bar = BarKey::up;
            break;
        default:
            break;
        }
        if (!bar)
            return false;
        Q_EMIT state_->keys(*bar);
        return true;
    }

private:
    QPointer<CommandBarEvents> state_;
    bool composing_ = false;
};

CommandBar::Services& services()
{
    static CommandBar::Services s;
    return s;
}

WindowPresenter& windows()
{
    return services().windows ? *services().windows : WindowPresenter::shared();
}

CommandBarEvents& state()
{
    return services().state ? *services().state : CommandBarEvents::shared();
}

} // namespace

// --- state

CommandBarEvents::CommandBarEvents(QObject* parent)
    : QObject(parent)
{
}

CommandBarEvents::~CommandBarEvents()
{
    delete monitor_.data();
}

CommandBarEvents& CommandBarEvents::shared()
{
    static auto* instance = new CommandBarEvents;
    return *instance;
}

void CommandBarEvents::countSummon()
{
    ++summoned_;
    Q_EMIT summonedChanged();
}

void CommandBarEvents::countDismissal()
{
    ++dismissed_;
    Q_EMIT dismissedChanged();
}

void CommandBarEvents::installKeyMonitor()
{
    if (monitor_ || !qApp)
        return;
    monitor_ = new CommandBarKeyMonitor(this);
    qApp->installEventFilter(monitor_);
}

// --- controller

void CommandBar::installServices(Services s)
{
    services() = std::move(s);
}

void CommandBar::resetForTests()
{
    services() = {};
}

void CommandBar::toggle(ActionRunner& runner)
{
    WindowPresenter& presenter = windows();
    if (presenter.isVisible(id)) {
        presenter.hide(id);
        state().countDismissal();
        return;
    }
    state().installKeyMonitor();
    state().countSummon();
    const auto content = services().content;
    CommandBarEvents* barState = &state();
    presenter.showPanel(id, QSize(560, 92), WindowAnchor::center,
        [&runner, content, barState]() -> QWidget* {
            if (content)
                return content(runner);
            return new CommandBarView(runner, *barState, CommandBarEffects::application(runner));
        },
        { .animated = true, .selfSizing = true, .takeKeyboard = true });
    const ViewScheduler after = services().mainAfter ? services().mainAfter : realTimeScheduler();
    // The presenter may be gone by then (one made for a test, or at quit).
    after(0.05, [presenter = QPointer<WindowPresenter>(&presenter)] {
        if (presenter)
            presenter->makeKey(id);
    });
}

void CommandBar::hide()
{
    windows().hide(id);
    state().countDismissal();
}

} // namespace larkspan
