#pragma once

#include <QLayout>
#include <QList>

namespace larkspan {

// A row of buttons that carries on below when the card is too narrow for all of them, so every
// button keeps its whole title ("Send edited" in a 240-point panel) instead of being squeezed.
class ButtonFlow : public QLayout {
public:
    explicit ButtonFlow(int spacing, QWidget* parent = nullptr);
    ~ButtonFlow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool place) const;

    QList<QLayoutItem*> items_;
    int gap_;
};

} // namespace larkspan
