#include "wizard/commentmemo.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

namespace tarvelin {

namespace {

// Cuts text to at most room code units without splitting a surrogate pair.
QString FitIntoRoom(QString text, int room)
{
    if (text.size() <= room) {
        return text;
    }
    text.truncate(std::max(room, 0));
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        text.chop(1);
    }
    return text;
}

// The characters a key adds to the text: Enter adds a line break, printable keys their text.
qsizetype AddedByKey(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter) {
        return 1;
    }
    const QString text = event.text();
    return !text.isEmpty() && text.front().isPrint() ? text.size() : 0;
}

QStringList LinesOfBlock(const QTextBlock& block, const QTextDocument& document, qreal lineWidth)
{
    QTextLayout layout(block.text(), document.defaultFont());
    layout.setTextOption(document.defaultTextOption());
    layout.beginLayout();
    QStringList lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        QString text = block.text().mid(line.textStart(), line.textLength());
        // A soft line break (Shift+Enter) ends its line but is no character of it.
        if (text.endsWith(QChar::LineSeparator)) {
            text.chop(1);
        }
        lines.append(text);
    }
    layout.endLayout();
    return lines;
}

} // namespace

QStringList VisualLines(const QTextDocument& document, qreal lineWidth)
{
    QStringList lines;
    const QTextBlock last = document.lastBlock();
    for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
        if (block == last && block.text().isEmpty()) {
            break;
        }
        lines.append(LinesOfBlock(block, document, lineWidth));
    }
    return lines;
}

CommentMemo::CommentMemo(QWidget* parent, int maxLength)
    : QPlainTextEdit(parent), maxLength_(maxLength)
{
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setTabChangesFocus(true);
    // No scroll bars, so the wrapping width never changes with the amount of text.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QStringList CommentMemo::lines() const
{
    // The document's own layout is made lazily, and not at all while the memo is hidden.
    const qreal lineWidth = contentsRect().width() - 2 * document()->documentMargin();
    return VisualLines(*document(), lineWidth);
}

int CommentMemo::RoomLeft() const
{
    const QTextCursor cursor = textCursor();
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    const int length = document()->characterCount() - 1;
    return maxLength_ - (length - selected);
}

void CommentMemo::keyPressEvent(QKeyEvent* event)
{
    if (AddedByKey(*event) > RoomLeft()) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CommentMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = FitIntoRoom(event->commitString(), RoomLeft());
    if (commit == event->commitString()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent fitted(event->preeditString(), event->attributes());
    fitted.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&fitted);
}

void CommentMemo::insertFromMimeData(const QMimeData* source)
{
    if (!source->hasText()) {
        return;
    }
    insertPlainText(FitIntoRoom(source->text(), RoomLeft()));
}

} // namespace tarvelin
