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
    QString detail; // folded away under the text until asked for; empty for none
};

// The two boxes the program shows, modal with one OK button, waiting until dismissed while
// timers go on ticking: caption "Ошибка" with the error icon, "Уведомление" with the
// information icon.
void ShowError(QWidget* owner, const QString& text, const QString& detail = {});
void ShowNotice(QWidget* owner, const QString& text);

// Answers every following box in place of the user, for tests; an empty function restores the
// real boxes.
void SetMessageBoxHook(std::function<void(const MessageBoxRequest&)> hook);

} // namespace tarvelin
