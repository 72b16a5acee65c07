// Another program's window in front, holding a draft the host is writing: a line edit with the
// keyboard. It prints "ready" once shown, and its text when standard input ends, then quits.
// With --echo it also prints its text, after "text: ", every time it changes.

#include "../desktop/stdin_lifeline.h"

#include <cstdio>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLineEdit edit(QStringLiteral("My draft"));
    edit.setWindowTitle(QStringLiteral("Draft"));
    edit.setAccessibleName(QStringLiteral("Draft"));
    edit.resize(400, 60);
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    if (app.arguments().contains(QStringLiteral("--echo"))) {
        QObject::connect(&edit, &QLineEdit::textChanged, [](const QString& text) {
            std::printf("text: %s\n", text.toUtf8().constData());
            std::fflush(stdout);
        });
    }

    larkspan::testing::whenStdinCloses(&app, [&] {
        std::printf("%s\n", edit.text().toUtf8().constData());
        std::fflush(stdout);
        app.quit();
    });
    QTimer::singleShot(300, [] {
        std::puts("ready");
        std::fflush(stdout);
    });
    return app.exec();
}
