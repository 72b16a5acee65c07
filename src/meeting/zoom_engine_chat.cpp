/*
 * Delivers one message by writing it into the chat box, pressing the send button and watching the
 * box to learn the outcome. send() keeps a strict order: connect, find or open the chat, scan it,
 * check the recipient, and only then touch the box; a dry run ends before that last step.
 * scanNode() gathers the box, the button and the recipient evidence in one walk, so the checks all
 * rest on the same ScanResult. The box's earlier text is held in a local draft, which is written
 * back on the failures before the message leaves and after a confirmed send.
 */
#include "meeting/zoom_engine.h"

#include "platform/text.h"

namespace larkspan {

namespace {

const QString axValue = QStringLiteral("AXValue");

} // namespace

EngineResult ZoomEngine::send(const QString& text, const QString& recipient, bool dryRun)
{
    // A dry run never places the text, so it may pass with an empty message.
    if (!dryRun && text::isBlank(text))
        return EngineResult::failure(
            ResultCode::nothingChanged, QStringLiteral("Refusing to send an empty message"));
    if (auto failed = connect())
        return *failed;

    ax::Element chat = chatWindow();
    if (!chat) {
        // The menu press reports nothing back, so the window's appearance is the only sign that it
        // worked. waitFor() gives just a yes or no, hence the second lookup afterwards.
        openChatViaMenu();
        waitFor(5.0, [&] { return bool(chatWindow()); });
        chat = chatWindow();
        if (!chat) {
            return EngineResult::failure(ResultCode::notFound,
                QStringLiteral("Couldn't open Zoom's meeting chat — it may be turned off for this meeting"));
        }
    }

    // The quick scan nearly always finds the chat box; the deep one is only worth its reads
    // when it did not.
    ScanResult scan;
    scanNode(chat, 1, sel_.depths.scanFast, recipient, scan);
    if (!scan.composer) {
        // The deep scan starts from a clean result, so nothing found by the shallow walk carries
        // over; it passes through those upper levels again anyway.
        scan = ScanResult();
        scanNode(chat, 1, sel_.depths.composerMax, recipient, scan);
        if (!scan.composer)
            return EngineResult::failure(
                ResultCode::notFound, QStringLiteral("Couldn't find Zoom's chat box"));
    }

    // This stands before the dry-run exit, so a test reports a wrong recipient too.
    if (recipientGuard::blocks(scan.sawRecipientRow, scan.recipientOK)) {
        return EngineResult::failure(ResultCode::wrongRecipient,
            QStringLiteral("Zoom's chat is addressed to one person, not \"") + recipient
                + QStringLiteral("\" — nothing sent. Switch Zoom's To: back to ") + recipient
                + QStringLiteral(", or if Zoom runs in another language, type the word it shows into "
                                 "Settings → General."));
    }

    if (dryRun) {
        if (scan.recipientOK) {
            return EngineResult::success(
                QStringLiteral("Test passed — found your meeting, the chat, and recipient \"") + recipient
                + QLatin1Char('"'));
        }
        return EngineResult::success(QStringLiteral(
            "Test passed — found your meeting and the chat (1:1, so there's no recipient to choose)"));
    }

    // Only a real send needs the button; a dry run has already returned.
    if (!scan.sendButton)
        return EngineResult::failure(
            ResultCode::sendFailed, QStringLiteral("Couldn't find Zoom's Send button"));

    const ax::Element composer = scan.composer;
    // What the host had typed: it goes back once the message has left, or when nothing was sent.
    // A box that cannot be read might hold such text: it is not touched.
    const auto reading = ax::copyAttributeValue(composer, axValue);
    // A successful read without a value counts as an empty box. A value that is present but not a
    // string is refused like a failed read, because it could not be put back.
    if (!reading.ok() || !(reading.value.isNone() || reading.value.string())) {
        return EngineResult::failure(ResultCode::sendFailed,
            QStringLiteral("Couldn't read Zoom's chat box — nothing sent, in case it holds text you typed"));
    }
    const QString draft = reading.value.string().value_or(QString());
    auto restoreDraft = [&] { ax::setAttributeValue(composer, axValue, ax::Value(draft)); };

    // The result of the write is not looked at; reading the box back decides whether the text
    // arrived.
    ax::setAttributeValue(composer, axValue, ax::Value(text));
    const QString wanted = normalized(text);
    // Both sides are compared in normalized form, so a box that gives back "Hi" plus a line feed
    // still matches "Hi".
    const bool placed = waitFor(1.5, [&] {
        const auto value = valueStr(composer);
        return value && normalized(*value) == wanted;
    });
    if (!placed) {
        restoreDraft();
        return EngineResult::failure(ResultCode::sendFailed,
            QStringLiteral("Couldn't place the message in Zoom's chat box — nothing sent"));
    }

    if (ax::performAction(scan.sendButton, QStringLiteral("AXPress")) != ax::Error::success) {
        restoreDraft();
        return EngineResult::failure(
            ResultCode::sendFailed, QStringLiteral("Couldn't press Zoom's Send button — nothing sent"));
    }

    // An emptied box is taken as the proof of sending. A box that cannot be read does not count as
    // empty, so a failed read keeps the wait going until the 4 seconds are over.
    const bool left = waitFor(4.0, [&] {
        const auto value = valueStr(composer);
        return value && normalized(*value).isEmpty();
    });
    if (!left) {
        // The message may have gone all the same; touching the box now could lose it.
        return EngineResult::failure(ResultCode::notConfirmed,
            QStringLiteral("Zoom didn't confirm the send — check the meeting chat before trying again"));
    }
    if (!draft.isEmpty())
        restoreDraft();
    return EngineResult::success(QStringLiteral("Sent to Zoom chat"));
}

// The walk does not stop at the first hit, because a later branch may hold a shallower chat box or
// the recipient row. A box replaces the earlier one only when it is strictly shallower: after one
// at depth 6, one at depth 4 wins, and a second at depth 4 changes nothing. For the send button
// the first match stays.
void ZoomEngine::scanNode(
    const ax::Element& element, qint64 depth, qint64 maxDepth, const QString& recipient, ScanResult& into)
{
    if (depth > maxDepth)
        return;
    // Only this exact word is widened to the listed variants; another recipient must equal the
    // shown text character for character.
    const bool everyone = recipient == QLatin1String("Everyone");
    for (const auto& child : childrenOf(element)) {
        const QString role = roleOf(child);
        if (sel_.chat.composerRoles.contains(role)) {
            if (depth < into.composerDepth) {
                into.composer = child;
                into.composerDepth = depth;
            }
        } else if (role == QLatin1String("AXStaticText")) {
            // Deeper text is ignored, so a line further down that happens to equal the recipient
            // cannot satisfy the check.
            if (depth <= sel_.depths.recipientMax) {
                if (const auto value = valueStr(child)) {
                    if (!into.recipientOK) {
                        into.recipientOK = *value == recipient
                            || (everyone && sel_.chat.recipientEveryoneVariants.contains(*value));
                    }
                    if (sel_.chat.recipientLabelVariants.contains(text::trimSpacesTabs(*value)))
                        into.sawRecipientRow = true;
                }
            }
        } else if (role == QLatin1String("AXButton") && !into.sendButton) {
            if (sel_.chat.sendButtonLabels.contains(labelOf(child)))
                into.sendButton = child;
        }
        scanNode(child, depth + 1, maxDepth, recipient, into);
    }
}

// Goes through the menu bar's top entries, the menus under them and their items, and presses the
// first item whose title matches both word lists. One list alone is not enough, so an item that
// merely mentions the chat is passed over.
void ZoomEngine::openChatViaMenu()
{
    const auto bar = elementOf(appEl_, QStringLiteral("AXMenuBar"));
    if (!bar)
        return;
    for (const auto& top : childrenOf(bar)) {
        for (const auto& menu : childrenOf(top)) {
            for (const auto& item : childrenOf(menu)) {
                const QString title = titleOf(item);
                if (wordMatch::contains(title, sel_.chat.chatMenuMustContain)
                    && wordMatch::contains(title, sel_.chat.chatMenuOpenWords)) {
                    ax::performAction(item, QStringLiteral("AXPress"));
                    return;
                }
            }
        }
    }
}

} // namespace larkspan
