#pragma once

#include "panels/window_geometry.h"

#include <functional>
#include <QSize>
#include <QString>

class QWidget;

namespace larkspan {

class ActionRunner;

// The one place that builds, opens, closes and surfaces the Quick Panel, the floating panel
// "quick" of the window registry. The style setting is read on every call, but the panel's size
// and its compact view are fixed when the registry makes it: a change of style needs
// invalidate() and then preload(). Main thread only.
class QuickPanel {
public:
    static const QString id;

    struct Style {
        QSize size;
        WindowAnchor anchor = WindowAnchor::rightEdge;
        bool compact = true;
        friend bool operator==(const Style&, const Style&) = default;
    };
    // "floating": 400 × 200 centred, the full view; anything else: 240 × 160 at the right edge,
    // compact.
    static Style style(const QString& quickPanelStyle);

    // Builds the panel hidden, so the first real show is instant.
    static void preload(ActionRunner& runner);
    // Opens the panel with the keyboard, gives it the keyboard, or closes it.
    static void toggle(ActionRunner& runner);
    // Opens the panel without the keyboard when it is not on screen; otherwise nothing.
    static void surface(ActionRunner& runner);
    // Destroys the panel so the next show builds it in the current style.
    static void invalidate();

    // What the panel holds; the QuickPanelView unless a test puts another in its place.
    using Content = std::function<QWidget*(ActionRunner& runner, bool compact)>;
    static void setContent(Content content);

private:
    static void show(ActionRunner& runner, bool animated, bool takeKeyboard);
};

} // namespace larkspan
