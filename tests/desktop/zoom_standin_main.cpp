// A stand-in for a Qt meeting client, built as its tree reads on the accessibility bus: a meeting
// window with a menu bar whose "Meeting" menu shows the chat, a Security button that opens a
// menu of checkable host tools, a hidden panel holding a look-alike check box, and a chat window
// that is a plain widget (no window role). Every button carries a tool tip that is not its name.
// It prints what the host would see change ("posted: …", "chat: open", "Lock Meeting: on"), prints
// "ready" once shown, and quits on SIGTERM or stdin's end.

#include "stdin_lifeline.h"

#include <cstdio>
#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void say(const QString& line)
{
    std::puts(line.toUtf8().constData());
    std::fflush(stdout);
}

QPushButton* button(const QString& name, const QString& tip)
{
    auto* b = new QPushButton(name);
    b->setToolTip(tip);
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);

    // The chat: a top-level plain widget, published with the "filler" role.
    QWidget chat;
    chat.setWindowTitle(QStringLiteral("Meeting Chat"));
    auto* chatLayout = new QVBoxLayout(&chat);
    auto* transcript = new QVBoxLayout;
    chatLayout->addLayout(transcript);
    auto* toRow = new QHBoxLayout;
    toRow->addWidget(new QLabel(QStringLiteral("To:")));
    toRow->addWidget(new QLabel(QStringLiteral("Everyone")));
    chatLayout->addLayout(toRow);
    auto* composer = new QTextEdit;
    composer->setAccessibleName(QStringLiteral("Type message here"));
    composer->setToolTip(QStringLiteral("Type a message to everyone"));
    chatLayout->addWidget(composer);
    QPushButton* send = button(QStringLiteral("Send"), QStringLiteral("Send the message (Enter)"));
    chatLayout->addWidget(send);
    QObject::connect(send, &QPushButton::clicked, [&] {
        const QString text = composer->toPlainText();
        if (text.trimmed().isEmpty())
            return;
        transcript->addWidget(new QLabel(text));
        composer->clear();
        say(QStringLiteral("posted: ") + text);
    });
    chat.resize(340, 420);
    chat.move(700, 40);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Zoom Meeting"));
    QMenu* meeting = window.menuBar()->addMenu(QStringLiteral("Meeting"));
    QObject::connect(meeting->addAction(QStringLiteral("Show Chat")), &QAction::triggered, [&] {
        chat.show();
        say(QStringLiteral("chat: open"));
    });
    meeting->addAction(QStringLiteral("Mute All"));

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* controls = new QHBoxLayout;
    controls->addWidget(button(QStringLiteral("Mute"), QStringLiteral("Mute my microphone (Alt+A)")));
    QPushButton* security
        = button(QStringLiteral("Security"), QStringLiteral("Security options for this meeting"));
    auto* tools = new QMenu(security);
    for (const QString& name : { QStringLiteral("Lock Meeting"), QStringLiteral("Enable Waiting Room") }) {
        QAction* action = tools->addAction(name);
        action->setCheckable(true);
        QObject::connect(action, &QAction::toggled,
            [name](bool on) { say(name + (on ? QStringLiteral(": on") : QStringLiteral(": off"))); });
    }
    QObject::connect(tools, &QMenu::aboutToShow, [] { say(QStringLiteral("menu: open")); });
    QObject::connect(tools, &QMenu::aboutToHide, [] { say(QStringLiteral("menu: closed")); });
    security->setMenu(tools);
    controls->addWidget(security);
    layout->addLayout(controls);

    // A panel the host never sees, with a check box of the same name: pressing it would change
    // nothing a person can see.
    auto* hidden = new QWidget;
    auto* hiddenLayout = new QVBoxLayout(hidden);
    auto* decoy = new QCheckBox(QStringLiteral("Lock Meeting"));
    QObject::connect(decoy, &QCheckBox::toggled, [] { say(QStringLiteral("hidden box pressed")); });
    hiddenLayout->addWidget(decoy);
    layout->addWidget(hidden);
    hidden->hide();

    window.setCentralWidget(central);
    window.resize(600, 400);
    window.move(40, 40);
    window.show();

    larkspan::testing::whenStdinCloses(&app, [&app] { app.quit(); });
    QTimer::singleShot(0, [] { say(QStringLiteral("ready")); });
    return app.exec();
}
