#include "wizard/messagebox.h"

#include <QMessageBox>

namespace tarvelin {

namespace {

std::function<void(const MessageBoxRequest&)>& MessageBoxHook()
{
    static std::function<void(const MessageBoxRequest&)> hook;
    return hook;
}

void ShowMessageBox(QWidget* owner, MessageKind kind, const QString& caption, const QString& text)
{
    if (MessageBoxHook()) {
        MessageBoxHook()({kind, caption, text});
        return;
    }
    QMessageBox box(kind == MessageKind::Error ? QMessageBox::Critical : QMessageBox::Information,
                    caption, text, QMessageBox::Ok, owner);
    box.exec();
}

} // namespace

void ShowError(QWidget* owner, const QString& text)
{
    ShowMessageBox(owner, MessageKind::Error, QStringLiteral("Ошибка"), text);
}

void ShowNotice(QWidget* owner, const QString& text)
{
    ShowMessageBox(owner, MessageKind::Notice, QStringLiteral("Уведомление"), text);
}

void SetMessageBoxHook(std::function<void(const MessageBoxRequest&)> hook)
{
    MessageBoxHook() = std::move(hook);
}

} // namespace tarvelin
