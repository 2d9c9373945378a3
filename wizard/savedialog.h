#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace tarvelin {

struct SaveDialogRequest
{
    QString nameFilter;
    QString fileName;
    bool confirmsOverwrite;
};

// The save dialog of the finish page: one filter for application files, confirmation before an
// existing file is replaced, the file name preset on every show. Returns the chosen full file
// name, or an empty text when the player cancels.
QString AskSaveFileName(QWidget* owner, const QString& fileName);

// Answers every following dialog in place of the user, for tests; an empty function restores the
// real dialog.
void SetSaveDialogHook(std::function<QString(const SaveDialogRequest&)> hook);

} // namespace tarvelin
