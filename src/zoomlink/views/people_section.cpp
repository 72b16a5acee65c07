#include "zoomlink/views/people_section.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLayout>

namespace larkspan {

void PeopleSection::announce(bool hasContent)
{
    // Nothing before and nothing now: nothing for the panel to measure.
    const bool changed = hasContent || hasContent != hasContent_;
    hasContent_ = hasContent;
    // Shown or hidden only inside a parent: showing a widget without one opens it as a window.
    if (parentWidget())
        setVisible(hasContent);
    // The layouts above keep each widget's size until told: a panel that measures itself right
    // after this must see the new rows, not wait for the layout requests to travel up.
    for (QWidget* w : findChildren<QWidget*>())
        w->updateGeometry();
    updateGeometry();
    if (changed)
        Q_EMIT contentChanged();
}

bool PeopleSection::event(QEvent* event)
{
    if (event->type() == QEvent::ParentChange && parentWidget())
        setVisible(hasContent_);
    return QWidget::event(event);
}

void placeInPanelSlot(QWidget* slot, PeopleSection* section, std::function<void()> remeasure)
{
    slot->layout()->addWidget(section);
    slot->setVisible(section->hasContent());
    QObject::connect(section, &PeopleSection::contentChanged, slot, [slot, section, remeasure] {
        slot->setVisible(section->hasContent());
        slot->updateGeometry();
        if (remeasure)
            remeasure();
    });
}

MiddleElidedLabel::MiddleElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
    , full_(text)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setText(full_);
    setToolTip({});
}

QSize MiddleElidedLabel::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return { fm.horizontalAdvance(QStringLiteral("W…W")), fm.height() };
}

QSize MiddleElidedLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    return { fm.horizontalAdvance(full_) + 1, fm.height() };
}

void MiddleElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void MiddleElidedLabel::elide()
{
    const QString shown = QFontMetrics(font()).elidedText(full_, Qt::ElideMiddle, width());
    if (shown != text())
        setText(shown);
}

} // namespace larkspan
