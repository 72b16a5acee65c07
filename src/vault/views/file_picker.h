#pragma once

// Choosing one existing file, behind a small interface so the import sheet's tests can hand it
// real temporary files instead of driving a dialog.

#include <memory>
#include <optional>
#include <QString>

class QWidget;

namespace larkspan {

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // The chosen file's path; nothing when the host cancels. Modal over `parent`.
    virtual std::optional<QString> chooseFile(QWidget* parent) = 0;
};

// The platform's open dialog for one existing JSON or text file, titled "Choose a text or JSON
// file with your links".
class DialogFilePicker : public FilePicker {
public:
    static const QString title;
    std::optional<QString> chooseFile(QWidget* parent) override;
};

std::shared_ptr<FilePicker> makeDialogFilePicker();

} // namespace larkspan
