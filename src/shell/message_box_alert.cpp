#include "shell/message_box_alert.h"

#include "shell/about_window.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace larkspan {

namespace {

// The alerts up right now, innermost last (one alert's answer may lead to another).
QList<QPointer<QMessageBox>>& openBoxes()
{
    static QList<QPointer<QMessageBox>> boxes;
    return boxes;
}

} // namespace

void MessageBoxAlert::closeAll()
{
    const auto boxes = openBoxes();
    for (const QPointer<QMessageBox>& box : boxes) {
        if (box)
            box->done(-1);
    }
}

int MessageBoxAlert::runModal(const AlertRequest& request)
{
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Larkspan"));
    box.setWindowIcon(applicationIcon());
    box.setIcon(request.warning ? QMessageBox::Warning : QMessageBox::Information);
    box.setText(request.message);
    box.setInformativeText(request.informativeText);
    QList<QPushButton*> buttons;
    for (const QString& title : request.buttons) {
        // One role for all keeps them in the order asked, whatever the desktop's button layout.
        buttons << box.addButton(title, QMessageBox::ActionRole);
    }
    if (!buttons.isEmpty())
        box.setDefaultButton(buttons.first());
    // The alert comes up in front, as an application that was just activated would show it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    openBoxes().append(&box);
    box.exec();
    openBoxes().removeAll(&box);
    return int(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
}

} // namespace larkspan
