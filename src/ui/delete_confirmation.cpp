#include "ui/delete_confirmation.h"

#include <QMessageBox>
#include <QPushButton>

namespace larkspan {

DeleteConfirmation deleteConfirmation(QWidget* parent, const QString& title, const QString& text)
{
    DeleteConfirmation c;
    c.box = new QMessageBox(parent);
    c.box->setIcon(QMessageBox::Warning);
    c.box->setTextFormat(Qt::PlainText);
    c.box->setText(title);
    c.box->setInformativeText(text);
    c.remove = c.box->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    c.cancel = c.box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    // Focus and default both: a focused "Delete" would take Return as its own click.
    c.box->setDefaultButton(c.cancel);
    c.box->setEscapeButton(c.cancel);
    return c;
}

} // namespace larkspan
