#pragma once

// Small pieces the Vault tab's widgets share: a rounded box filled or outlined in a palette
// colour, a hairline, and placeholder colours that follow the appearance.

#include "ui/brand.h"
#include "ui/rounded_box.h"
#include "ui/tinted_label.h"
#include "ui/typography.h"

#include <functional>
#include <QLabel>
#include <QWidget>

namespace larkspan {

// A wrapping label in the caption font and the secondary colour: the tab's explanations.
TintedLabel* explanation(
    const QString& text, QWidget* parent = nullptr, TextStyle style = TextStyle::caption);

// A one-point line in the faintest foreground colour: the dividers between parts of a column.
class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Placeholders and disabled text in the faint foreground colour of the current appearance.
// Called at construction and again on every change of the application's palette.
void applyPlaceholderColour(QWidget* widget);

} // namespace larkspan
