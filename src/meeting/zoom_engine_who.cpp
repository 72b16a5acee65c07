/*
 * Changes Zoom's "Who can share?" setting by walking its host tools pages to the pop-up that holds
 * it. setWhoCanShare works in stages, each skipped when a later page is already in view: open the
 * host tools, switch to the advanced list, enter its share entry, then use the pop-up. The finders
 * search the window again at every stage, so the walk can begin on whichever of these pages is
 * open. A change counts only once the pop-up's own title shows the wanted choice.
 */
#include "meeting/zoom_engine.h"

#include "platform/text.h"

namespace larkspan {

namespace {

const QString buttonRole = QStringLiteral("AXButton");

// The pop-up's title reads "Who can share?, <choice>"; without the separator it is the choice.
QString currentChoice(const QString& title)
{
    // Cuts at the first separator only, skipping its two characters: "Who can share?, A, B" gives
    // "A, B".
    const qsizetype comma = title.indexOf(QStringLiteral(", "));
    return comma < 0 ? title : title.mid(comma + 2);
}

} // namespace

ax::Element ZoomEngine::whoMenu(const ax::Element& window)
{
    // Prefixes are tried in list order, each with a search of its own, so an earlier one wins
    // wherever a later one might match.
    for (const QString& prefix : sel_.hostTools.whoCanSharePrefixes) {
        if (auto found
            = huntTitle(window, 1, sel_.depths.composerMax + 1, QStringLiteral("AXMenuButton"), prefix))
            return found;
    }
    return {};
}

ax::Element ZoomEngine::securityBox(const ax::Element& window)
{
    return firstElement(window, 1, sel_.depths.menuMax, [&](const QString& role, const QString& label) {
        return role == QLatin1String("AXCheckBox") && wordMatch::exact(label, sel_.hostTools.lockCheckbox);
    });
}

ax::Element ZoomEngine::advancedList(const ax::Element& window)
{
    return firstElement(window, 1, sel_.depths.composerMax, [&](const QString& role, const QString& label) {
        return role == buttonRole && wordMatch::exact(label, sel_.hostTools.advancedListMarker);
    });
}

// The result has three states. No value means the marker is not in this subtree and the search
// goes on; an empty element means the marker was found without the entry beside it, which ends the
// search; anything else is the entry. A level's own children are checked before any of them is
// descended into.
std::optional<ax::Element> ZoomEngine::findShareSibling(const ax::Element& element, qint64 depth)
{
    if (depth > sel_.depths.composerMax)
        return std::nullopt;
    const auto children = childrenOf(element);
    auto isButtonDescribed = [](const ax::Element& e, const QStringList& words) {
        return roleOf(e) == QLatin1String("AXButton") && wordMatch::exact(descriptionOf(e), words);
    };
    for (const auto& child : children) {
        if (!isButtonDescribed(child, sel_.hostTools.advancedListMarker))
            continue;
        // The marker decides: the entry is among its siblings, or nowhere.
        for (const auto& sibling : children) {
            if (isButtonDescribed(sibling, sel_.hostTools.advancedShareEntry))
                return sibling;
        }
        return ax::Element();
    }
    for (const auto& child : children) {
        // Tests the optional, not the element in it, so an empty answer from below also stops the
        // search.
        if (auto decided = findShareSibling(child, depth + 1))
            return decided;
    }
    return std::nullopt;
}

ax::Element ZoomEngine::whoMenuItem(const QString& label)
{
    // The opened menu is looked for as a window with its own title, so the search covers all
    // windows instead of the meeting window.
    for (const auto& window : windows()) {
        if (!wordMatch::exact(text::lower(titleOf(window)), sel_.moreMenu.submenuWindowTitles))
            continue;
        if (auto item = huntTitle(window, 1, sel_.depths.scanFast, QStringLiteral("AXMenuItem"), label))
            return item;
    }
    return {};
}

EngineResult ZoomEngine::setWhoCanShare(const QString& label)
{
    const ax::Element window = meetingWindow();
    if (!window)
        return EngineResult::failure(ResultCode::notFound, QStringLiteral("Meeting window not found"));
    // Must be read before activateZoom(), after which the application in front would be Zoom
    // itself.
    const auto front = desktop().workspace().frontmostApplication();
    bool navigated = false;
    bool openedHostTools = false;

    auto giveFocusBack = [&] {
        if (front && front->bundleId != sel_.zoom.bundleId)
            desktop().workspace().activate(front->pid);
    };
    // Backs out of the pages this call opened, closes the Host tools menu it opened, and hands
    // the focus back.
    auto cleanUp = [&] {
        if (navigated) {
            // The box marks the page to return to. It is checked before each click, so a window
            // already showing it is not clicked, and the sleep lets a page turn before the next
            // check.
            for (int i = 0; i < 3 && !securityBox(window); ++i) {
                const ax::Element back = firstElement(
                    window, 1, sel_.depths.scanFast, [&](const QString& role, const QString& l) {
                        return role == buttonRole && wordMatch::prefix(l, sel_.hostTools.backButtonPrefixes);
                    });
                if (!back)
                    break;
                clickCenter(back);
                clock().sleepFor(0.5);
            }
            // The same button opens and closes the menu, so it is pressed again only if this call
            // opened it.
            if (openedHostTools)
                press(hostToolsButton(window));
        }
        giveFocusBack();
    };

    // With the pop-up already in view all of this is skipped and navigated stays false, so cleanUp
    // leaves the page as it was and only returns the focus.
    if (!whoMenu(window)) {
        activateZoom();
        clock().sleepFor(0.35);
        ax::performAction(window, QStringLiteral("AXRaise"));
        clock().sleepFor(0.15);
        navigated = true;
        if (!securityBox(window) && !advancedList(window)) {
            if (const ax::Element button = hostToolsButton(window)) {
                press(button);
                openedHostTools = true;
                waitFor(2.5, [&] { return securityBox(window) || advancedList(window); });
            }
        }
    }
    if (!whoMenu(window) && !advancedList(window) && securityBox(window)) {
        const ax::Element tab
            = firstElement(window, 1, sel_.depths.menuMax + 1, [&](const QString& role, const QString& l) {
                  return role == buttonRole && wordMatch::exact(l, sel_.hostTools.advancedTabLabels);
              });
        if (tab) {
            clickCenter(tab);
            waitFor(2.5, [&] { return bool(advancedList(window)); });
        }
    }
    if (!whoMenu(window) && advancedList(window)) {
        const auto entry = findShareSibling(window, 1);
        // The first test asks whether the marker was found, the second whether the entry was
        // beside it.
        if (entry && *entry) {
            clickCenter(*entry);
            waitFor(2.5, [&] { return bool(whoMenu(window)); });
        }
    }

    const ax::Element popup = whoMenu(window);
    if (!popup) {
        giveFocusBack();
        return EngineResult::failure(
            ResultCode::notFound, QStringLiteral("\"Who can share?\" control not found (are you the host?)"));
    }
    if (currentChoice(titleOf(popup)) == label) {
        cleanUp();
        return EngineResult::success(
            QStringLiteral("Who can share was already \"") + label + QLatin1Char('"'));
    }

    // Needed even after the stages above: when the pop-up was in view from the start, Zoom has not
    // been activated yet.
    activateZoom();
    clock().sleepFor(0.25);
    clickCenter(popup);
    waitFor(2.5, [&] { return bool(whoMenuItem(label)); });
    const ax::Element item = whoMenuItem(label);
    if (!item) {
        cleanUp();
        return EngineResult::failure(ResultCode::notFound,
            QStringLiteral("Option \"") + label + QStringLiteral("\" not found in the Who can share menu"));
    }
    // The click is the fallback for an item that reports an error for the press action.
    if (ax::performAction(item, QStringLiteral("AXPress")) != ax::Error::success)
        clickCenter(item);
    // Finds the pop-up again on each poll instead of trusting the element held from before the
    // change. This has to come before cleanUp, which may leave the page the title is read from.
    const bool changed = waitFor(2.5, [&] { return currentChoice(titleOf(whoMenu(window))) == label; });
    cleanUp();
    if (!changed)
        return EngineResult::failure(
            ResultCode::nothingChanged, QStringLiteral("Who can share did not change"));
    return EngineResult::success(QStringLiteral("Who can share: ") + label);
}

} // namespace larkspan
