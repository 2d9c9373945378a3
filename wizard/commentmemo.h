#pragma once

#include <QPlainTextEdit>
#include <QStringList>

class QTextDocument;

namespace tarvelin {

// The lines of a document as it is shown wrapped at lineWidth pixels: a wrapped paragraph gives
// several lines, hard breaks end lines, an empty last paragraph gives no line.
QStringList VisualLines(const QTextDocument& document, qreal lineWidth);

// A memo that wraps words at its width and holds at most maxLength characters, whether the text
// is typed, pasted, dropped or composed by an input method.
class CommentMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    CommentMemo(QWidget* parent, int maxLength);

    int maxLength() const { return maxLength_; }

    // The lines as the memo shows them at its current width.
    QStringList lines() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    int RoomLeft() const;

    int maxLength_;
};

} // namespace tarvelin
