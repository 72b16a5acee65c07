#pragma once

#include <QPlainTextEdit>

namespace larkspan {

// The stored text after the person changed what the field shows from `shownBefore` to
// `shownAfter`, where `shownBefore` is what the field showed for `stored`. Only the characters the
// edit touched change: a non-breaking space, a line separator, "\r\n" or a tab elsewhere stays as
// it was stored. The paragraph break the field inserts for a typed Return is stored as "\n".
QString storedTextAfterEdit(const QString& stored, const QString& shownBefore, const QString& shownAfter);

// A plain-text field for a text that is kept: it hands back the text byte for byte as it was
// stored, with only the person's own edits applied. QPlainTextEdit::toPlainText() would turn
// non-breaking spaces into spaces and every line break into "\n". Tab moves the focus on.
class StoredTextEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit StoredTextEdit(QWidget* parent = nullptr);

    // Shows `text`; storedTextEdited is not emitted for it.
    void setStoredText(const QString& text);
    const QString& storedText() const { return stored_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

Q_SIGNALS:
    // The person changed the text (typing, pasting, cutting, undoing).
    void storedTextEdited();

private:
    void takeEdit();

    QString stored_;
    QString shown_;
    bool loading_ = false;
};

} // namespace larkspan
