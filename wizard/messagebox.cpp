#include "wizard/messagebox.h"

#include <QMessageBox>

namespace tarvelin {

namespace {

std::function<void(const MessageBoxRequest&)>& MessageBoxHook()
{
    static std::function<void(const MessageBoxRequest&)> hook;
    return hook;
}

void ShowMessageBox(QWidget* owner, const MessageBoxRequest& request)
{
    if (MessageBoxHook()) {
        MessageBoxHook()(request);
        return;
    }
    QMessageBox box(request.kind == MessageKind::Error ? QMessageBox::Critical
                                                       : QMessageBox::Information,
                    request.caption, request.text, QMessageBox::Ok, owner);
    box.setDetailedText(request.detail);
    box.exec();
}

} // namespace

void ShowError(QWidget* owner, const QString& text, const QString& detail)
{
    ShowMessageBox(owner, {MessageKind::Error, QStringLiteral("Ошибка"), text, detail});
}

void ShowNotice(QWidget* owner, const QString& text)
{
    ShowMessageBox(owner, {MessageKind::Notice, QStringLiteral("Уведомление"), text, {}});
}

void SetMessageBoxHook(std::function<void(const MessageBoxRequest&)> hook)
{
    MessageBoxHook() = std::move(hook);
}

} // namespace tarvelin
