#pragma once

#include <memory>

namespace larkspan::platform {

// The desktop's accessibility preferences the interface follows.
class AccessibilitySettings {
public:
    virtual ~AccessibilitySettings() = default;
    // The desktop asks for no animations: windows appear and resize in place.
    virtual bool reduceMotion() const = 0;
    // An assistive technology (a screen reader) is listening.
    virtual bool screenReaderActive() const = 0;
};

// Reduce Motion from the desktop's "enable-animations" key through the settings portal, read
// once and then followed; off until (and unless) the portal answers. The screen reader from Qt.
std::shared_ptr<AccessibilitySettings> makeAccessibilitySettings();

// The one the views follow, made on first use (main thread) and kept for the process's life.
AccessibilitySettings& desktopAccessibilitySettings();

// Fixed answers, for tests.
class FixedAccessibilitySettings : public AccessibilitySettings {
public:
    bool reduceMotion() const override { return reduce; }
    bool screenReaderActive() const override { return screenReader; }

    bool reduce = false;
    bool screenReader = false;
};

} // namespace larkspan::platform
