#include "vault/views/file_picker.h"

#include <QFileDialog>

namespace larkspan {

const QString DialogFilePicker::title = QStringLiteral("Choose a text or JSON file with your links");

std::optional<QString> DialogFilePicker::chooseFile(QWidget* parent)
{
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // JSON and plain text; lists also come as Markdown, CSV or TSV, which are text too.
    dialog.setNameFilters(
        { QStringLiteral("JSON and text files (*.json *.txt *.text *.md *.markdown *.csv *.tsv)"),
            QStringLiteral("All files (*)") });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

std::shared_ptr<FilePicker> makeDialogFilePicker()
{
    return std::make_shared<DialogFilePicker>();
}

} // namespace larkspan
