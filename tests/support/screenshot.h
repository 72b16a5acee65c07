#pragma once

#include <QString>

class QWidget;

namespace larkspan::testing {

// Renders the widget (laid out and polished, not necessarily shown) at device pixel ratio 2 and
// writes <build>/test-artifacts/screenshots/<name>.png. Answers the file's path, empty when it
// could not be written.
QString saveScreenshot(QWidget* widget, const QString& name);

// The folder the screenshots go to.
QString screenshotDir();

} // namespace larkspan::testing
