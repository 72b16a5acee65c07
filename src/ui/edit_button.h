#pragma once

#include "ui/hover_button.h"

namespace larkspan {

// The small square icon button under and beside the settings lists (add, delete, …): a symbol
// on a faint rounded face that darkens under the pointer and dims when disabled. `help` is the
// tooltip and the accessible name, since the button shows no text.
class EditButton : public HoverButton {
    Q_OBJECT

public:
    EditButton(const QString& systemName, const QString& help, QWidget* parent = nullptr, int width = 28,
        int height = 24);

    QString systemName() const { return systemName_; }
    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString systemName_;
    QSize size_;
};

} // namespace larkspan
