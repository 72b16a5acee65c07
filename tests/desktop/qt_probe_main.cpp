// A small Qt Widgets window for the accessibility mapping test: a menu bar with one menu, a
// check box and a line edit. It prints "ready" once shown and quits on SIGTERM or stdin's end.

#include "stdin_lifeline.h"

#include <cstdio>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTimer>
#include <QVBoxLayout>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Mapping probe"));
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("Probe"));
    menu->addAction(QStringLiteral("Refresh"));
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* check = new QCheckBox(QStringLiteral("Keep posting"));
    check->setAccessibleName(QStringLiteral("Keep posting"));
    auto* edit = new QLineEdit;
    edit->setAccessibleName(QStringLiteral("Probe text"));
    layout->addWidget(check);
    layout->addWidget(edit);
    window.setCentralWidget(central);
    window.resize(360, 200);
    window.show();

    larkspan::testing::whenStdinCloses(&app, [&app] { app.quit(); });
    QTimer::singleShot(0, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}
