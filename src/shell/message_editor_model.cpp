/*
 * Carries out the edits and commands of one message's editor without touching a widget. An edit
 * reads the stored message, changes one field, writes it back and then derives the display state
 * from a fresh read. Sending looks up the message's id at the moment of the click and leaves the
 * rest to the runner.
 */
#include "shell/message_editor_model.h"

#include "platform/pasteboard.h"
#include "platform/text.h"
#include "platform/user_session.h"
#include "runner/action_runner.h"

#include <QUrl>

namespace larkspan {

QString sendLink(const QString& id)
{
    // QUrl keeps A–Z a–z 0–9 - . _ ~ as they are; the rest of the plug-in's unreserved set too.
    return QStringLiteral("larkspan://send/") + QString::fromLatin1(QUrl::toPercentEncoding(id, "!*'()"));
}

QString characterCountText(const QString& text)
{
    // The singular is for exactly one, so an empty text reads "0 characters".
    const int count = text::graphemeCount(text);
    return QString::number(count)
        + (count == 1 ? QStringLiteral(" character") : QStringLiteral(" characters"));
}

MessageEditorState messageEditorState(const Preset& preset)
{
    return { preset.isBlank(), characterCountText(preset.text) };
}

MessageEditorModel::MessageEditorModel(
    Binding binding, const QString& link, ActionRunner& runner, QObject* parent)
    : QObject(parent)
    , binding_(std::move(binding))
    , link_(link)
    , runner_(runner)
    , state_(messageEditorState(binding_.read()))
{
}

void MessageEditorModel::setLabel(const QString& label)
{
    Preset preset = binding_.read();
    preset.label = label;
    binding_.write(preset);
    refresh();
}

void MessageEditorModel::setText(const QString& text)
{
    Preset preset = binding_.read();
    preset.text = text;
    binding_.write(preset);
    refresh();
}

void MessageEditorModel::test()
{
    // The second argument is what sets this apart from send: true makes it a dry run.
    runner_.sendPreset(binding_.read().id, true, false);
}

void MessageEditorModel::send()
{
    runner_.sendPreset(binding_.read().id, false, false);
}

void MessageEditorModel::copyLink()
{
    platform::Pasteboard& pasteboard = platform::userSession().pasteboard();
    pasteboard.clearContents();
    pasteboard.setString(link_);
}

void MessageEditorModel::refresh()
{
    MessageEditorState next = messageEditorState(binding_.read());
    // Replacing "ab" with "cd" leaves both the blank flag and the count alone, so nothing is
    // signalled; a listener cannot use stateChanged to learn of every edit.
    if (next == state_)
        return;
    state_ = std::move(next);
    Q_EMIT stateChanged();
}

} // namespace larkspan
