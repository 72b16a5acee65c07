#pragma once

#include "screenshot.h"

#include <QApplication>
#include <QPalette>

namespace larkspan::testing {

// Puts the application in a light or dark appearance for the scope of a test (screenshots of
// both), and back as it was at the end.
class ScopedAppearance {
public:
    explicit ScopedAppearance(bool dark)
        : saved_(QApplication::palette())
    {
        QPalette p = saved_;
        if (dark) {
            p.setColor(QPalette::Window, QColor(30, 30, 32));
            p.setColor(QPalette::WindowText, Qt::white);
            p.setColor(QPalette::Base, QColor(40, 40, 42));
            p.setColor(QPalette::AlternateBase, QColor(48, 48, 50));
            p.setColor(QPalette::Text, Qt::white);
            p.setColor(QPalette::Button, QColor(52, 52, 54));
            p.setColor(QPalette::ButtonText, Qt::white);
            p.setColor(QPalette::Light, QColor(70, 70, 72));
            p.setColor(QPalette::Midlight, QColor(60, 60, 62));
            p.setColor(QPalette::Mid, QColor(45, 45, 47));
            p.setColor(QPalette::Dark, QColor(20, 20, 22));
            p.setColor(QPalette::Shadow, Qt::black);
        } else {
            p.setColor(QPalette::Window, QColor(246, 246, 246));
            p.setColor(QPalette::WindowText, Qt::black);
        }
        Appearance::addFadedColours(p);
        QApplication::setPalette(p);
    }
    ~ScopedAppearance() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

} // namespace larkspan::testing
