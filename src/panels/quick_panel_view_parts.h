#pragma once

// The small pieces the Quick Panel's view is drawn with: layout helpers, the outline, filled
// boxes and the questions chip. Only the panel's own view files use them.

#include <functional>
#include <QColor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QString>
#include <QWidget>

#include "panels/accessible_control.h"
#include "panels/symbols.h"
#include "panels/typography.h"
#include "shell/brand.h"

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

// The questions chip: symbol, count and chevron on a soft fill, drawn at its pulse scale.
class QuestionChip : public QWidget {
public:
    QuestionChip(QString text, bool expanded, std::function<void()> onTap)
        : text_(std::move(text))
        , expanded_(expanded)
        , onTap_(std::move(onTap))
    {
        setFixedHeight(24);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(text_);
        AccessibleControl control;
        control.name = [this] { return text_; };
        control.expanded = [this] { return expanded_; };
        control.press = [this] { onTap_(); };
        makeAccessible(this, std::move(control));
    }
    void setScale(double s)
    {
        scale_ = s;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(scale_, scale_);
        p.translate(-c);
        QColor fill = Typography::foreground(Foreground::quaternary, palette());
        fill.setAlphaF(fill.alphaF() * 0.5);
        // The resting shape leaves a little room for the pulse's growth.
        const qreal dx = std::min<qreal>(3.0, width() * 0.04);
        const qreal dy = height() * 0.04;
        const QRectF shape = QRectF(rect()).adjusted(dx, dy, -dx, -dy);
        QPainterPath path;
        path.addRoundedRect(shape, 6, 6);
        p.fillPath(path, fill);
        const qreal dpr = devicePixelRatioF();
        const QImage bubble = Symbols::image(
            QStringLiteral("questionmark.bubble.fill"), 10, dpr, Brand::color(BrandRole::accent));
        p.drawImage(QPointF(shape.left() + 8, (height() - 10) / 2.0), bubble);
        p.setFont(Typography::font(TextStyle::caption, QFont::DemiBold));
        p.setPen(Typography::foreground(Foreground::primary, palette()));
        p.drawText(QRectF(shape.left() + 23, 0, shape.width() - 40, height()),
            Qt::AlignVCenter | Qt::AlignLeft, text_);
        const QImage chevron
            = Symbols::image(expanded_ ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 9,
                dpr, Typography::foreground(Foreground::secondary, palette()));
        p.drawImage(QPointF(shape.right() - 8 - 9, (height() - 9) / 2.0), chevron);
    }
    // The chip takes the press, so a tap on it never becomes a drag of the panel.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            onTap_();
    }

private:
    QString text_;
    bool expanded_;
    std::function<void()> onTap_;
    double scale_ = 1.0;
};

} // namespace larkspan::quickPanelParts
