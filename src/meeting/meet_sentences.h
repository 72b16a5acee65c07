#pragma once

// The sentences that say what stands between a send and the Google Meet call, and what a send
// left in its chat box.

#include "meeting/meet_chat_posts.h"

#include <QString>

namespace larkspan::meetSentences {

inline const QString dialogOpen
    = QStringLiteral("A dialog is open on the Meet page — close it, then try again");
inline const QString tabBehind
    = QStringLiteral("The Meet tab is not the front tab of its window — bring it forward");
// The call's tab was in front when the send began and is not any more: where the host's keys reach
// the browser during a send, their Ctrl+T opens a tab over it. The chat cannot be read behind that
// tab: the sentence says only what the send itself did not do.
inline const QString tabOpenedOver
    = QStringLiteral("A tab opened over the Meet call during the send — the "
                     "message was not sent: bring the call's tab forward, check "
                     "the chat, then try again");
// The same, once the send had pressed Return: whether the message went out cannot be seen behind
// the tab.
inline const QString tabOpenedOverAfterReturn
    = QStringLiteral("A tab opened over the Meet call during the send — the message may have been "
                     "sent: bring the call's tab forward and check the chat before sending again");

// Letters of the host's that went into the chat box while the browser had the keyboard: quoted
// whole, whatever became of them there (posted, erased by the send, left in the box), for they
// reached no window of theirs.
inline QString typedIntoBox(const QString& letters)
{
    return QStringLiteral(
               "; letters you typed while the browser had the keyboard went into the Meet chat box: “")
        + letters + QStringLiteral("”");
}

inline const QString panelClosedAgain = QStringLiteral(
    "The Meet chat panel closed again as soon as it opened — nothing sent: a key typed into the "
    "browser meanwhile can close it");

// Text the chat box held when the send opened the chat panel, where letters the host typed
// elsewhere may have reached it: it is not called theirs, only quoted.
inline QString foundTextBack(const QString& text)
{
    return QStringLiteral("; ") + meetPosts::quote(text)
        + QStringLiteral(", in the chat box when the chat opened, is back in it");
}
inline QString foundTextNotBack(const QString& text)
{
    return QStringLiteral("; ") + meetPosts::quote(text)
        + QStringLiteral(", in the chat box when the chat opened, could not be put back");
}

} // namespace larkspan::meetSentences
