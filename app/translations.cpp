/*
 * Loads Qt's qtbase texts in Russian from the first folder that has them, the program's
 * translation folders before Qt's own, and installs that one translator.
 */
#include "app/translations.h"

#include "wizard/programfolders.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tarvelin {

void InstallQtTranslations()
{
    const QStringList folders = TranslationFolders(ProgramDir())
                                << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Owned by the application once installed; deleted below when no folder has it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    for (const QString& folder : folders) {
        if (translator->load(QLocale(QLocale::Russian), QStringLiteral("qtbase"),
                             QStringLiteral("_"), folder)) {
            QCoreApplication::installTranslator(translator);
            return;
        }
    }
    delete translator;
}

} // namespace tarvelin
