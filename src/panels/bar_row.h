#pragma once

#include "panels/command_bar_model.h"
#include "ui/hover_button.h"

namespace larkspan {

// One row of the command bar's results: a symbol, a title over an optional subtitle, and a
// hint at the right; 40 high, on a rounded rectangle that is washed and outlined in the accent
// when the row is highlighted and takes the hover fill under the pointer. The whole row is
// clickable, and it never takes the keyboard from the field.
class BarRow : public HoverButton {
    Q_OBJECT

public:
    explicit BarRow(const commandBarLogic::Row& row, QWidget* parent = nullptr);

    const commandBarLogic::Row& row() const { return row_; }
    void setRow(const commandBarLogic::Row& row);

    // Tall enough for a title over a second line at the desktop's font, with air above and
    // below so one row's second line keeps clear of the next row's title; 40 at the usual size.
    static int rowHeight();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    commandBarLogic::Row row_;
};

} // namespace larkspan
