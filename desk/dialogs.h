#pragma once

#include <QString>
#include <QStringList>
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

// Modal boxes with one OK button: caption "Ошибка" with the error icon, "Уведомление" with the
// information icon.
void ShowError(QWidget* owner, const QString& text, const QString& detail = {});
void ShowNotice(QWidget* owner, const QString& text);

enum class FileChoice { OpenFile, OpenFiles, Folder, SaveFile };

struct FileDialogRequest
{
    FileChoice choice;
    QString caption;
    QString filter; // "Файлы .bf2 (*.bf2)"; empty for a folder
    QString start;  // the folder or file it opens at
};

// The files or the folder chosen; empty when the dialog was cancelled.
QStringList AskForFiles(QWidget* owner, const FileDialogRequest& request);

// Opens a local file in the system's default program for it: the report in the browser.
void OpenInDefaultProgram(const QString& file);

// Answer every following box, dialog or opening in place of the user and the desktop, for
// tests; an empty function restores the real ones.
void SetMessageBoxHook(std::function<void(const MessageBoxRequest&)> hook);
void SetFileDialogHook(std::function<QStringList(const FileDialogRequest&)> hook);
void SetOpenHook(std::function<void(const QString& file)> hook);

} // namespace tarvelin
