#pragma once

#include "ui/motion.h"

#include <QWidget>

namespace larkspan {

class DisclosureRow;

// A collapsible section whose whole title row, empty space included, opens and closes it: a
// chevron that turns to point down while open, the title, and below it the content indented by
// 16. The caller owns the state: it reads isExpanded()/expandedChanged and may set it.
class ClickableDisclosure : public QWidget {
    Q_OBJECT

public:
    explicit ClickableDisclosure(const QString& title, QWidget* content = nullptr, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    // Takes the content (the previous one is deleted).
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    bool isExpanded() const { return expanded_; }
    // Opens or closes the section; the chevron turns over 0.14 s.
    void setExpanded(bool expanded);
    void toggle() { setExpanded(!expanded_); }

    // The clock and Reduce Motion the chevron's turn follows (the desktop's until set).
    void setMotion(Motion motion) { motion_ = motion.orDesktop(); }

    // The chevron's turn in degrees: 0 closed, 90 open (in between while it turns).
    qreal chevronAngle() const;
    QWidget* titleRow() const;

Q_SIGNALS:
    void expandedChanged(bool expanded);

private:
    DisclosureRow* row_;
    QWidget* indent_;
    QWidget* content_ = nullptr;
    bool expanded_ = false;
    Motion motion_ = Motion::desktop();
    MotionHandle turn_;
};

} // namespace larkspan
