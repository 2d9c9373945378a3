/*
 * Routes the desk's message boxes, file dialogs and file openings through one replaceable function
 * each, and falls back to QMessageBox, QFileDialog and QDesktopServices when that function is
 * empty. Each hook lives in a function-local static chosen by its std::function type, so a setter
 * and the matching caller share it with no other state. After a setter is given an empty function,
 * the next call goes to Qt again.
 */
#include "desk/dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

namespace tarvelin {

namespace {

// Each distinct Hook type gets its own static, created empty on first use; the three aliases below
// name different std::function types, so they never share a slot.
template <typename Hook> Hook& HookOf()
{
    static Hook hook;
    return hook;
}

using MessageBoxHook = std::function<void(const MessageBoxRequest&)>;
using FileDialogHook = std::function<QStringList(const FileDialogRequest&)>;
using OpenHook = std::function<void(const QString&)>;

void ShowMessageBox(QWidget* owner, const MessageBoxRequest& request)
{
    // An empty std::function tests false, so the real box opens only when no hook is set; with a
    // hook, it alone answers and nothing modal appears.
    if (const MessageBoxHook& hook = HookOf<MessageBoxHook>()) {
        hook(request);
        return;
    }
    // The Error kind gets the critical icon; Notice gets the information icon.
    QMessageBox box(request.kind == MessageKind::Error ? QMessageBox::Critical
                                                       : QMessageBox::Information,
                    request.caption, request.text, QMessageBox::Ok, owner);
    // With an empty detail, QMessageBox shows no details button, so a notice shows the text alone.
    box.setDetailedText(request.detail);
    // The box takes the keyboard itself, so Return answers it also where the window manager
    // does not focus new windows.
    QTimer::singleShot(0, &box, [&box] { box.activateWindow(); });
    // The zero-delay timer fires only once exec() is running its own loop and the box is on
    // screen; with the box as its context, the call is dropped if the box is gone.
    box.exec();
}

// Every choice returns a list, so callers handle one pick and many the same way; single-file,
// folder and save dialogs return an empty string on cancel, which becomes an empty list here.
QStringList RealFileDialog(QWidget* owner, const FileDialogRequest& request)
{
    switch (request.choice) {
    case FileChoice::OpenFile: {
        const QString file =
            QFileDialog::getOpenFileName(owner, request.caption, request.start, request.filter);
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    case FileChoice::OpenFiles:
        return QFileDialog::getOpenFileNames(owner, request.caption, request.start, request.filter);
    case FileChoice::Folder: {
        const QString folder =
            QFileDialog::getExistingDirectory(owner, request.caption, request.start);
        return folder.isEmpty() ? QStringList() : QStringList{folder};
    }
    case FileChoice::SaveFile: {
        const QString file =
            QFileDialog::getSaveFileName(owner, request.caption, request.start, request.filter);
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    }
    // Reached only for a value outside the four FileChoice enumerators.
    return {};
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

QStringList AskForFiles(QWidget* owner, const FileDialogRequest& request)
{
    if (const FileDialogHook& hook = HookOf<FileDialogHook>()) {
        return hook(request);
    }
    return RealFileDialog(owner, request);
}

void OpenInDefaultProgram(const QString& file)
{
    if (const OpenHook& hook = HookOf<OpenHook>()) {
        hook(file);
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void SetMessageBoxHook(std::function<void(const MessageBoxRequest&)> hook)
{
    HookOf<MessageBoxHook>() = std::move(hook);
}

void SetFileDialogHook(std::function<QStringList(const FileDialogRequest&)> hook)
{
    HookOf<FileDialogHook>() = std::move(hook);
}

void SetOpenHook(std::function<void(const QString& file)> hook)
{
    HookOf<OpenHook>() = std::move(hook);
}

} // namespace tarvelin
