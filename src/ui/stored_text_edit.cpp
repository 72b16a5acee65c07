#include "ui/stored_text_edit.h"

#include <QKeyEvent>
#include <QTextDocument>

namespace larkspan {

namespace {

bool isCrLf(const QString& text, qsizetype at)
{
    return text.at(at) == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n';
}

// The document shows every stored character as itself, except "\r\n", which is one paragraph
// break. Where `shownIndex` characters of the document start in the stored text.
qsizetype storedIndex(const QString& stored, qsizetype shownIndex)
{
    qsizetype at = 0;
    for (qsizetype shown = 0; shown < shownIndex && at < stored.size(); ++shown)
        at += isCrLf(stored, at) ? 2 : 1;
    return at;
}

qsizetype shownLength(const QString& stored)
{
    qsizetype length = 0;
    for (qsizetype at = 0; at < stored.size(); ++length)
        at += isCrLf(stored, at) ? 2 : 1;
    return length;
}

QString typed(QString shown)
{
    return shown.replace(QChar::ParagraphSeparator, u'\n');
}

} // namespace

QString storedTextAfterEdit(const QString& stored, const QString& shownBefore, const QString& shownAfter)
{
    // Should the field ever show the stored text other than expected, its own text is all there is.
    if (shownLength(stored) != shownBefore.size())
        return typed(shownAfter);
    const qsizetype shortest = qMin(shownBefore.size(), shownAfter.size());
    qsizetype prefix = 0;
    while (prefix < shortest && shownBefore.at(prefix) == shownAfter.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shortest - prefix
        && shownBefore.at(shownBefore.size() - 1 - suffix) == shownAfter.at(shownAfter.size() - 1 - suffix))
        ++suffix;
    const qsizetype cutFrom = storedIndex(stored, prefix);
    const qsizetype cutTo = storedIndex(stored, shownBefore.size() - suffix);
    return stored.left(cutFrom) + typed(shownAfter.mid(prefix, shownAfter.size() - suffix - prefix))
        + stored.mid(cutTo);
}

StoredTextEdit::StoredTextEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
    // Every such field sits in a form: Tab goes on to the next control and Shift+Tab back, as
    // everywhere else; a tab character still arrives by pasting.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &StoredTextEdit::takeEdit);
}

void StoredTextEdit::setStoredText(const QString& text)
{
    loading_ = true;
    setPlainText(text);
    loading_ = false;
    stored_ = text;
    shown_ = document()->toRawText();
}

void StoredTextEdit::keyPressEvent(QKeyEvent* event)
{
    // Qt types a line separator for Shift+Return; the person means the line break Return types.
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (lineBreak && event->modifiers().testFlag(Qt::ShiftModifier) && !isReadOnly()) {
        textCursor().insertBlock();
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void StoredTextEdit::takeEdit()
{
    if (loading_)
        return;
    const QString shown = document()->toRawText();
    if (shown == shown_)
        return;
    stored_ = storedTextAfterEdit(stored_, shown_, shown);
    shown_ = shown;
    Q_EMIT storedTextEdited();
}

} // namespace larkspan
