#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tarvelin {

enum class MessageKind { Error, Notice };

struct MessageBoxRequest
{
    MessageKind kind;
    QString caption;
    QString text;
};

// Shows a modal box with one OK button and waits until it is dismissed. Timers go on ticking
// meanwhile.
void ShowMessageBox(QWidget* owner, MessageKind kind, const QString& caption, const QString& text);

// The two boxes the program shows: caption "Ошибка" with the error icon, "Уведомление" with the
// information icon.
void ShowError(QWidget* owner, const QString& text);
void ShowNotice(QWidget* owner, const QString& text);

// Answers every following box in place of the user, for tests; an empty function restores the
// real boxes.
void SetMessageBoxHook(std::function<void(const MessageBoxRequest&)> hook);

} // namespace tarvelin
