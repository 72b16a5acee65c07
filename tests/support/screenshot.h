#pragma once

#include <QPalette>
#include <QString>

class QWidget;

namespace larkspan::testing {

// Renders the widget (laid out and polished, not necessarily shown) at device pixel ratio 2 and
// writes <build>/test-artifacts/screenshots/<name>.png. Answers the file's path, empty when it
// could not be written.
QString saveScreenshot(QWidget* widget, const QString& name);

// The folder the screenshots go to.
QString screenshotDir();

// Switches the application palette to a light or a dark appearance (what a desktop theme
// change does) for as long as it lives, then puts the previous palette back.
class Appearance {
public:
    explicit Appearance(bool dark);
    ~Appearance();
    Appearance(const Appearance&) = delete;
    Appearance& operator=(const Appearance&) = delete;

    static QPalette palette(bool dark);
    // Derives what a desktop theme gives besides the main colours from them: placeholder text
    // a step fainter than the text, and a disabled group whose texts and controls fade toward
    // the background, so a disabled control never looks enabled.
    static void addFadedColours(QPalette& palette);
    // "light" or "dark", for screenshot names.
    static QString name(bool dark);

private:
    QPalette previous_;
};

} // namespace larkspan::testing
