/*
 * Shows the finish page's save dialog for application files, or hands the request to a test hook
 * instead. The hook lives in a function-local static and is read on every call, so
 * SetSaveDialogHook takes effect from the next call on.
 */
#include "wizard/savedialog.h"

#include <QFileDialog>

namespace tarvelin {

namespace {

std::function<QString(const SaveDialogRequest&)>& SaveDialogHook()
{
    static std::function<QString(const SaveDialogRequest&)> hook;
    return hook;
}

const QString kNameFilter = QStringLiteral("Файл регистрации Battlefield 2 (*.bf2)");

} // namespace

QString AskSaveFileName(QWidget* owner, const QString& fileName)
{
    if (SaveDialogHook()) {
        // The hook gets the filter, the proposed name and true for overwrite confirmation, and its
        // answer is returned unchanged.
        return SaveDialogHook()({kNameFilter, fileName, true});
    }
    QFileDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("SaveDlg"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(kNameFilter);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // A name typed without an extension gets .bf2 appended.
    dialog.setDefaultSuffix(QStringLiteral("bf2"));
    dialog.selectFile(fileName);
    dialog.setSizeGripEnabled(true);
    // A cancelled dialog or an empty selection both yield an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

void SetSaveDialogHook(std::function<QString(const SaveDialogRequest&)> hook)
{
    SaveDialogHook() = std::move(hook);
}

} // namespace tarvelin
