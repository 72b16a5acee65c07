/*
 * Implements a box that records a keyboard shortcut. start() puts an event filter on the whole
 * application, which passes key presses to handlePress(); classifyPress() then decides whether the
 * recording goes on or finishes through end(), which removes the filter again. recording_ is the
 * state they share: it guards start() and end() against running twice, switches the filter's work
 * on and selects the texts and the outline. An accessibility adapter exposes the same name, value
 * and start action to assistive technology.
 */
#include "panels/shortcut_recorder.h"

#include "ui/brand.h"
#include "ui/typography.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace larkspan {

namespace {

constexpr double flashSeconds = 0.8;
constexpr int verticalPadding = 4;
constexpr int horizontalPadding = 6;

QString labelOf(bool global)
{
    return global ? QStringLiteral("Global shortcut") : QStringLiteral("Panel key");
}

QString tooltipOf(bool global, bool recording)
{
    if (global) {
        return recording ? QStringLiteral("Press a combination with Ctrl, Alt, Super or Shift — Esc cancels, "
                                          "Delete clears")
                         : QStringLiteral("Click, then press a combination that works anywhere");
    }
    return recording ? QStringLiteral("Press a single key — Esc cancels, Delete clears")
                     : QStringLiteral("Click, then press one key (used while the panel is open)");
}

// What assistive technology reads: the kind of shortcut, the recorded value and how to use it.
class RecorderAccessible : public QAccessibleWidget {
public:
    explicit RecorderAccessible(ShortcutRecorder* recorder)
        : QAccessibleWidget(recorder, QAccessible::Button)
    {
    }
    // The cast holds because the constructor takes nothing but a ShortcutRecorder.
    ShortcutRecorder* recorder() const { return static_cast<ShortcutRecorder*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name:
            return recorder()->accessibleName();
        case QAccessible::Value:
            return recorder()->accessibleValue();
        case QAccessible::Help:
        case QAccessible::Description:
            return QStringLiteral("Activate, then press the keys you want. Escape cancels, Delete clears.");
        default:
            return QAccessibleWidget::text(t);
        }
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        // The recording state is reported as "selected", on top of what the base class finds.
        s.selected = recorder()->isRecording();
        return s;
    }
    QStringList actionNames() const override { return { pressAction() }; }
    void doAction(const QString& name) override
    {
        // Needs no check of its own: start() does nothing when the box is disabled or already
        // recording.
        if (name == pressAction())
            recorder()->start();
    }
};

QAccessibleInterface* recorderAccessibleFactory(const QString& className, QObject* object)
{
    // Qt passes the class name from the meta-object, which includes the namespace, so the literal
    // must change if the class is renamed or moved. Returning null for other objects leaves them
    // to the other factories.
    if (className == QLatin1String("larkspan::ShortcutRecorder") && object && object->isWidgetType())
        return new RecorderAccessible(static_cast<ShortcutRecorder*>(object));
    return nullptr;
}

void installAccessibleFactoryOnce()
{
    // The initialiser of a function-local static runs once per process, so constructing many
    // recorders still installs a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(recorderAccessibleFactory);
        return true;
    }();
    (void)installed;
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

ShortcutRecorder::ShortcutRecorder(Options options, QWidget* parent)
    : QWidget(parent)
    , options_(std::move(options))
{
    installAccessibleFactoryOnce();
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateTexts();
}

ShortcutRecorder::ShortcutRecorder(QWidget* parent)
    : ShortcutRecorder(Options {}, parent)
{
}

ShortcutRecorder::~ShortcutRecorder()
{
    // Ends a recording without going through end(), so no signals are emitted from a
    // half-destroyed object. The connection to the application's state needs no step here, as Qt
    // drops it with its receiver.
    flashReset_.cancel();
    if (recording_)
        qApp->removeEventFilter(this);
}

void ShortcutRecorder::setShortcut(const QString& key, const QList<ShortcutModifier>& modifiers)
{
    const RecordedShortcut value { key, modifiers };
    // An owner may pass the same value repeatedly at no cost. A new value set during a recording
    // is stored but does not end it; display() shows it once the recording is over.
    if (value == shortcut_)
        return;
    shortcut_ = value;
    updateTexts();
    update();
}

QString ShortcutRecorder::display() const
{
    return recorderDisplay(recording_, shortcut_.key, shortcut_.modifiers, options_.placeholder);
}

QString ShortcutRecorder::accessibleValue() const
{
    return shortcut_.key.isEmpty() ? QStringLiteral("None") : display();
}

void ShortcutRecorder::start()
{
    if (recording_ || !isEnabled())
        return;
    recording_ = true;
    // Clears what is left of an earlier refusal and its pending reset, so the recording begins in
    // a clean state.
    rejected_ = false;
    flashReset_.cancel();
    // Filtering on the application object catches keys whichever widget has the focus. end() and
    // the destructor must both undo this.
    qApp->installEventFilter(this);
    // A deactivation ends the recording like a click elsewhere would.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            stop();
    });
    updateTexts();
    update();
    Q_EMIT recordingChanged(true);
}

void ShortcutRecorder::stop()
{
    end(false);
}

void ShortcutRecorder::end(bool wrote)
{
    // Makes stop() harmless at any time, so the hide, disable, click and deactivation paths can
    // call it without checking first.
    if (!recording_)
        return;
    // Cleared before any signal goes out, so a slot that calls stop() returns at once and one that
    // asks isRecording() gets false. recordingChanged(false) comes before stoppedWithoutWrite().
    recording_ = false;
    qApp->removeEventFilter(this);
    disconnect(qApp, &QGuiApplication::applicationStateChanged, this, nullptr);
    updateTexts();
    update();
    Q_EMIT recordingChanged(false);
    if (!wrote)
        Q_EMIT stoppedWithoutWrite();
}

void ShortcutRecorder::flashRejected()
{
    rejected_ = true;
    QApplication::beep();
    // Without this, the reset of an earlier refusal would cut the new one short. With refusals at
    // 0 s and 0.5 s, rejected_ is cleared at 1.3 s and not at 0.8 s.
    flashReset_.cancel();
    update();
    // The callback holds a QPointer, not a bare this, so it does nothing if it runs after the box
    // is deleted.
    flashReset_ = options_.scheduler(flashSeconds, [self = QPointer<ShortcutRecorder>(this)] {
        if (!self)
            return;
        self->rejected_ = false;
        self->update();
    });
}

void ShortcutRecorder::handlePress(int key, Qt::KeyboardModifiers modifiers)
{
    const PressDecision decision = classifyPress(key, modifiers, options_.requireModifiers, isAvailable_);
    switch (decision.outcome) {
    case PressOutcome::ignore:
        return;
    case PressOutcome::refuse:
        flashRejected();
        return;
    case PressOutcome::cancel:
        stop();
        return;
    case PressOutcome::accept:
    case PressOutcome::clear:
        // A clear takes the same path as an accept, since its decision carries an empty shortcut.
        // The value is stored and the recording ended before written() is emitted, so a listener
        // sees the new shortcut() and a box no longer recording. The signal passes the local
        // decision, which stays intact even if a slot of recordingChanged calls setShortcut().
        shortcut_ = decision.shortcut;
        end(true);
        Q_EMIT written(decision.shortcut);
        return;
    }
}

bool ShortcutRecorder::eventFilter(QObject* watched, QEvent* event)
{
    if (!recording_)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Accepted: no window shortcut fires; the press that follows comes here.
        event->accept();
        return true;
    case QEvent::KeyPress: {
        // The same press reaches the filter once per object it is sent to (the window, then
        // the focus widget); it is consumed at the first.
        auto* key = static_cast<QKeyEvent*>(event);
        handlePress(key->key(), key->modifiers());
        return true;
    }
    case QEvent::KeyRelease:
        // Swallowed so that no widget receives a release without its press, such as that of the
        // Space key that started the recording.
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // The cast yields null for a window object, which is not a QWidget, so only the copy sent
        // to a widget can tell where the press landed.
        auto* widget = qobject_cast<QWidget*>(watched);
        // Presses on this box keep it recording; the window's own copy of a press is followed
        // by the widget's.
        if (widget && widget != this && !isAncestorOf(widget))
            stop();
        return false;
    }
    default:
        return false;
    }
}

void ShortcutRecorder::mousePressEvent(QMouseEvent* event)
{
    // QWidget ignores mouse presses by default, which would pass this one on to the parent.
    // Recording starts on release, so nothing else happens here.
    event->accept();
}

void ShortcutRecorder::mouseReleaseEvent(QMouseEvent* event)
{
    // Dragging off the box before letting go gives up the click, as with a button. A click on a
    // box already recording changes nothing, because start() returns early.
    if ((event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        && rect().contains(event->pos()))
        start();
    event->accept();
}

void ShortcutRecorder::keyPressEvent(QKeyEvent* event)
{
    // Keyboard users start a recording the way they press a button.
    if (!recording_
        && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return
            || event->key() == Qt::Key_Enter)) {
        start();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ShortcutRecorder::hideEvent(QHideEvent* event)
{
    stop();
    QWidget::hideEvent(event);
}

void ShortcutRecorder::changeEvent(QEvent* event)
{
    // Qt sends EnabledChange after the state has changed, so isEnabled() already gives the new
    // value.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        stop();
    QWidget::changeEvent(event);
}

void ShortcutRecorder::updateTexts()
{
    setToolTip(tooltipOf(options_.requireModifiers, recording_));
    setAccessibleName(purpose_.isEmpty() ? labelOf(options_.requireModifiers) : purpose_);
    // Runs after the name and tooltip are set, and builds the value event only when assistive
    // technology is listening. Callers must change recording_, shortcut_ or purpose_ first, as the
    // texts are read from them here.
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, accessibleValue());
        QAccessible::updateAccessibility(&change);
    }
}

void ShortcutRecorder::setPurpose(const QString& name)
{
    if (name == purpose_)
        return;
    purpose_ = name;
    updateTexts();
}

int ShortcutRecorder::widestTextWidth(const Options& options)
{
    const QFontMetrics metrics(Typography::monospaced(TextStyle::caption));
    // Every modifier with the widest key: a fixed-pitch font draws every key as wide, but a
    // desktop's "monospace" may be a font that does not.
    QStringList texts { options.placeholder, recorderDisplay(true, {}, {}, {}) };
    // A panel key accepts no modifiers, so its widest text is a single key.
    const QList<ShortcutModifier> all = options.requireModifiers
        ? QList<ShortcutModifier> { ShortcutModifier::command, ShortcutModifier::option,
              ShortcutModifier::control, ShortcutModifier::shift }
        : QList<ShortcutModifier> {};
    for (const QChar key : QStringLiteral("mw0"))
        texts << recorderDisplay(false, QString(key), all, options.placeholder);
    int widest = 0;
    for (const QString& text : std::as_const(texts))
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // The rounded outline and a little air each side.
    return widest + 2 * horizontalPadding;
}

QSize ShortcutRecorder::sizeHint() const
{
    const QFontMetrics metrics(Typography::monospaced(TextStyle::caption));
    return { std::max(90, widestTextWidth(options_)), metrics.height() + 2 * verticalPadding + 2 };
}

void ShortcutRecorder::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = Brand::color(BrandRole::accent);
    const QColor secondary = Typography::foreground(Foreground::secondary, palette());
    const QColor red = Typography::system(SystemColor::red);

    QColor fill = withAlpha(secondary, 0.06);
    if (recording_)
        fill = withAlpha(accent, 0.18);
    else if (rejected_)
        fill = withAlpha(red, 0.18);
    const double strokeWidth = recording_ ? 1.5 : 1.0;
    const QColor stroke = recording_ ? accent : withAlpha(secondary, 0.40);

    // A pen is centred on its path, so the box is inset by half the stroke to keep the outline
    // inside the widget. At 1.5 each side moves in by 0.75, making a 100 by 24 widget's box 98.5
    // by 22.5.
    const QRectF box
        = QRectF(rect()).adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, 4, 4);
    p.fillPath(shape, fill);
    p.setPen(QPen(stroke, strokeWidth));
    p.drawPath(shape);

    p.setFont(Typography::monospaced(TextStyle::caption));
    QColor text = Typography::foreground(Foreground::primary, palette());
    if (!isEnabled())
        text = Typography::foreground(Foreground::tertiary, palette());
    p.setPen(text);
    // Centred in the full rect and not in the inset box, so the text's centre stays put when the
    // stroke width changes.
    p.drawText(rect(), Qt::AlignCenter, display());
}

} // namespace larkspan
