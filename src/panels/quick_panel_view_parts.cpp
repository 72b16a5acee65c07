#include "panels/quick_panel_view_parts.h"

#include "ui/brand.h"

#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace larkspan::quickPanelParts {

// Takes every widget out of a container's layout: the kept ones stay alive for reuse, the rest go
// once the event that changed the state has finished (a row may be in the middle of its click).
void emptyLayout(QLayout* layout, const QSet<QWidget*>& keep)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            if (!keep.contains(w)) {
                w->hide();
                w->deleteLater();
            }
        } else if (QLayout* inner = item->layout()) {
            emptyLayout(inner, keep);
            delete inner;
            item = nullptr;
        }
        delete item;
    }
}

// A borderless text button in the accent, as the panels' small actions are.
void tintLink(QPushButton* button)
{
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, Brand::color(BrandRole::accent));
    button->setPalette(p);
}

// A scroll area that lets the panel's background through.
void makeTransparent(QScrollArea* scroll, QWidget* content)
{
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    content->setAttribute(Qt::WA_TranslucentBackground);
    content->setStyleSheet(QStringLiteral("background: transparent;"));
}

QVBoxLayout* stack(QWidget* holder, int spacing)
{
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    return l;
}

namespace {

// Shows every descendant that would show with its window: hidden only because it was never
// shown itself, not hidden on purpose.
void revealChildren(QWidget* parent)
{
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        if (w->isHidden()) {
            if (w->testAttribute(Qt::WA_WState_ExplicitShowHide))
                continue;
            w->setVisible(true);
        }
        revealChildren(w);
    }
}

} // namespace

int measuredHeight(QWidget* widget, int width)
{
    widget->ensurePolished();
    revealChildren(widget);
    for (QWidget* w : widget->findChildren<QWidget*>()) {
        if (w->isWindow())
            continue;
        w->updateGeometry();
    }
    for (QLayout* l : widget->findChildren<QLayout*>())
        l->invalidate();
    QLayout* layout = widget->layout();
    if (!layout)
        return widget->sizeHint().height();
    layout->invalidate();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                       : layout->totalSizeHint().height();
}

} // namespace larkspan::quickPanelParts
