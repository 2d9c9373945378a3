#include "wizard/messagebox.h"

#include <QMessageBox>
#include <QTimer>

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
    // The box takes the keyboard itself, so Return answers it without a click, also where the
    // window manager does not focus new windows.
    QTimer::singleShot(0, &box, [&box] { box.activateWindow(); });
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
