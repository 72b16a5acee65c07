/*
 * Holds the recorder's decisions apart from its widget: how a key press is classified and which
 * text is shown. Both depend only on their arguments and the key helpers, plus the owner's
 * availability check, and keep no state between calls.
 */
#include "panels/shortcut_recorder_press.h"

namespace larkspan {

namespace {

// The character a shortcut may use for a Qt key: a–z or 0–9; empty for any other key.
QString shortcutCharacter(int qtKey)
{
    // Relies on Qt's letter codes being consecutive: Key_C is Key_A + 2, which gives 'c'. The
    // digits below work alike.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return QString(QChar(u'a' + (qtKey - Qt::Key_A)));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return QString(QChar(u'0' + (qtKey - Qt::Key_0)));
    return {};
}

} // namespace

bool isModifierKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

PressDecision classifyPress(
    int qtKey, Qt::KeyboardModifiers flags, bool requireModifiers, const ShortcutAvailability& isAvailable)
{
    // Tested before the modifiers are looked at, so Ctrl+Backspace clears and Shift+Escape
    // cancels.
    if (qtKey == Qt::Key_Backspace || qtKey == Qt::Key_Delete)
        return { PressOutcome::clear, {} };
    if (qtKey == Qt::Key_Escape)
        return { PressOutcome::cancel, {} };
    // Ctrl arrives as a press of its own on the way to Ctrl+S; refusing it would beep before the
    // combination is complete.
    if (isModifierKey(qtKey))
        return { PressOutcome::ignore, {} };

    const QString key = shortcutCharacter(qtKey);
    if (key.isEmpty() || !keyCodes::code(key))
        return { PressOutcome::refuse, {} };
    const QList<ShortcutModifier> modifiers = modifiersOf(flags);
    // Refuses when the two are equal: a global combination without modifiers (true, true), or a
    // panel key with some (false, false). A plain 7 as a panel key compares false with true and
    // passes.
    if (requireModifiers == modifiers.isEmpty())
        return { PressOutcome::refuse, {} };
    // With no check set, every candidate that got this far is accepted.
    if (isAvailable && !isAvailable(key, modifiers))
        return { PressOutcome::refuse, {} };
    return { PressOutcome::accept, { key, modifiers } };
}

QString recorderDisplay(
    bool recording, const QString& key, const QList<ShortcutModifier>& modifiers, const QString& placeholder)
{
    if (recording)
        return QStringLiteral("Press…");
    // Covers an empty key and also a string longer than one character, which is not a recordable
    // key.
    if (key.size() != 1)
        return placeholder;
    return comboDisplay(key, modifiers);
}

} // namespace larkspan
