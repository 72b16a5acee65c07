#pragma once

#include "panels/shortcut_recorder_press.h"
#include "ui/view_scheduler.h"

#include <QWidget>

namespace larkspan {

// The box in which the host sets a shortcut by pressing it: click, press the combination, done.
// It records a global combination (with at least one modifier) or a bare panel key (none), and
// knows nothing of where the shortcut is kept: the owner shows the stored value with
// setShortcut(), answers the availability check, and stores what `written` hands back, key and
// modifiers together.
//
// While recording, every key press in the application comes here and goes nowhere else; a
// mouse press anywhere else, the application turning inactive, the box hiding or turning
// disabled stops the recording without a change (the click itself goes on).
class ShortcutRecorder : public QWidget {
    Q_OBJECT

public:
    struct Options {
        bool requireModifiers = true;
        QString placeholder = QStringLiteral("—");
        ViewScheduler scheduler = realTimeScheduler(); // the red flash's 0.8 s
    };

    explicit ShortcutRecorder(Options options, QWidget* parent = nullptr);
    explicit ShortcutRecorder(QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    // The stored value shown while not recording.
    void setShortcut(const QString& key, const QList<ShortcutModifier>& modifiers);
    RecordedShortcut shortcut() const { return shortcut_; }
    void setAvailability(ShortcutAvailability check) { isAvailable_ = std::move(check); }
    bool requireModifiers() const { return options_.requireModifiers; }
    // What the shortcut is for, as a screen reader names the box ("Global shortcut for Hello");
    // empty: the kind of shortcut alone.
    void setPurpose(const QString& name);
    // The width that shows every text a box of these options can show whole: the widest
    // combination it accepts, the placeholder and "Press…".
    static int widestTextWidth(const Options& options);

    bool isRecording() const { return recording_; }
    bool isRejected() const { return rejected_; }
    QString display() const;
    // The accessible value: the display, or "None" without a key.
    QString accessibleValue() const;

    void start();
    // Ends recording without a change.
    void stop();
    // Beeps and shows red for 0.8 s.
    void flashRejected();

    QSize sizeHint() const override;

Q_SIGNALS:
    // An accepted combination, or an empty key and no modifiers for a clear. Emitted after the
    // recording has stopped.
    void written(const larkspan::RecordedShortcut& shortcut);
    void recordingChanged(bool recording);
    // Recording ended with nothing written (Escape, a click elsewhere, deactivation, hiding).
    void stoppedWithoutWrite();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void end(bool wrote);
    void handlePress(int key, Qt::KeyboardModifiers modifiers);
    void updateTexts();

    Options options_;
    QString purpose_;
    RecordedShortcut shortcut_;
    ShortcutAvailability isAvailable_;
    bool recording_ = false;
    bool rejected_ = false;
    dispatch::Cancellable flashReset_;
};

} // namespace larkspan
