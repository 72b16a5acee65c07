#include "shell/message_box_alert.h"

#include "shell/about_window.h"

#include <QList>
#include <QMessageBox>
#include <QPushButton>

namespace larkspan {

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
    box.exec();
    return int(buttons.indexOf(qobject_cast<QPushButton*>(box.clickedButton())));
}

} // namespace larkspan
