#pragma once

// The small pieces the Quick Panel's view is drawn with: layout helpers, the outline and filled
// boxes. Only the panel's own view files use them.

#include <functional>
#include <QColor>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QString>
#include <QWidget>

#include "ui/brand.h"

class QLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace larkspan::quickPanelParts {

// Takes every widget out of a layout; the kept ones stay alive, the rest go after the current
// event.
void emptyLayout(QLayout* layout, const QSet<QWidget*>& keep = {});
// A borderless text button in the accent.
void tintLink(QPushButton* button);
// A scroll area that lets the panel's background through.
void makeTransparent(QScrollArea* scroll, QWidget* content);
// A column layout without margins on the holder.
QVBoxLayout* stack(QWidget* holder, int spacing);

// The height a widget's layout gives it at a width, from the widgets as they are now. A layout
// learns of its children's new sizes one posted event per level, and leaves out children that
// are to show but have not been shown yet (added a moment ago, or under a panel not on screen):
// both are brought up to date first, so the answer never lags the content.
int measuredHeight(QWidget* widget, int width);

// The thin outline over the whole panel.
class PanelOutline : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Brand::color(BrandRole::hairline, Brand::isDark(palette())), 0.5));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 10, 10);
    }
};

// A filled rounded rectangle behind its content: a row's result wash, a question's card.
class FilledBox : public QWidget {
public:
    FilledBox(QColor fill, qreal radius)
        : fill_(fill)
        , radius_(radius)
    {
    }
    std::function<void(bool)> onHover;
    QColor fill() const { return fill_; }
    void setFill(QColor fill)
    {
        fill_ = fill;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (fill_.alpha() == 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        p.fillPath(path, fill_);
    }
    void enterEvent(QEnterEvent*) override
    {
        if (onHover)
            onHover(true);
    }
    void leaveEvent(QEvent*) override
    {
        if (onHover)
            onHover(false);
    }

private:
    QColor fill_;
    qreal radius_;
};

} // namespace larkspan::quickPanelParts
