// The focus ring lies over the whole window: what it asks to be painted is painted again under it
// too. Typing in the focused control must not repaint the window, and a ring that moves must
// take its old place away and draw its new one.
#include "ui/focus_ring.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QThread>

namespace larkspan {
namespace {

// Records what a widget was asked to paint.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;
    int paints = 0;
    void clear()
    {
        painted = {};
        paints = 0;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

void type(QWidget* field, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &release);
        settle();
    }
}

// Whether the region reaches all round a ring's outer edge.
bool coversRing(const QRegion& region, const QRect& ring)
{
    const QPoint c = ring.center();
    return region.contains(QPoint(ring.left(), c.y())) && region.contains(QPoint(ring.right(), c.y()))
        && region.contains(QPoint(c.x(), ring.top())) && region.contains(QPoint(c.x(), ring.bottom()));
}

TEST(FocusRingRepaint, TypingRepaintsNothingAroundAndAMoveRepaintsTheOldAndNewRingOnly)
{
    QWidget window;
    window.resize(640, 520);
    auto* first = new QLineEdit(&window);
    first->setGeometry(20, 20, 200, 24);
    auto* second = new QLineEdit(&window);
    second->setGeometry(20, 300, 200, 24);
    auto* elsewhere = new QWidget(&window);
    elsewhere->setGeometry(300, 100, 300, 300);
    FocusRing* ring = FocusRing::install(&window);
    PaintLog ringPaints(ring);
    PaintLog windowPaints(&window);
    PaintLog elsewherePaints(elsewhere);
    window.show();
    window.activateWindow();
    settle();
    ASSERT_TRUE(window.isActiveWindow());

    // The host tabs to the first field (the window gave it the focus as it came forward).
    second->setFocus(Qt::TabFocusReason);
    settle();
    first->setFocus(Qt::TabFocusReason);
    settle();
    const QRect firstRing = ring->ringRect();
    ASSERT_EQ(ring->target(), first);
    ASSERT_FALSE(firstRing.isEmpty());

    ringPaints.clear();
    windowPaints.clear();
    elsewherePaints.clear();
    type(first, QStringLiteral("zoom tips"));
    EXPECT_EQ(first->text(), QStringLiteral("zoom tips"));
    EXPECT_EQ(elsewherePaints.paints, 0) << "a key in the field repainted the window around it";
    EXPECT_TRUE(firstRing.contains(windowPaints.painted.boundingRect()))
        << "painted " << windowPaints.painted.boundingRect().x() << ","
        << windowPaints.painted.boundingRect().y() << " " << windowPaints.painted.boundingRect().width()
        << "x" << windowPaints.painted.boundingRect().height();

    ringPaints.clear();
    elsewherePaints.clear();
    second->setFocus(Qt::TabFocusReason);
    settle();
    const QRect secondRing = ring->ringRect();
    ASSERT_EQ(ring->target(), second);
    EXPECT_TRUE(coversRing(ringPaints.painted, firstRing)) << "the old ring was left on the screen";
    EXPECT_TRUE(coversRing(ringPaints.painted, secondRing)) << "the new ring was not drawn";
    EXPECT_EQ(elsewherePaints.paints, 0);
}

} // namespace
} // namespace larkspan
