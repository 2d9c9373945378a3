#include "wizard/programfolders.h"

#include <QCoreApplication>
#include <QDir>

namespace tarvelin {

namespace {

QString& NamedProgramDir()
{
    static QString dir;
    return dir;
}

// The program's folder and the installed layout's folder `fromProgram` leads to, once each.
QStringList OwnFolders(const QString& programDir, const char* fromProgram)
{
    QStringList folders{QDir::cleanPath(programDir)};
    const QString installed =
        QDir::cleanPath(QDir(programDir).filePath(QString::fromUtf8(fromProgram)));
    if (!folders.contains(installed)) {
        folders << installed;
    }
    return folders;
}

} // namespace

QString ProgramDir()
{
    return NamedProgramDir().isEmpty() ? QCoreApplication::applicationDirPath() : NamedProgramDir();
}

void SetProgramDir(const QString& dir)
{
    NamedProgramDir() = dir;
}

QStringList ModuleFolders(const QString& programDir)
{
    return OwnFolders(programDir, TARVELIN_MODULEDIR_FROM_BIN);
}

QStringList DocumentRoots(const QString& programDir, const QString& workingDir)
{
    QStringList roots = OwnFolders(programDir, TARVELIN_DATADIR_FROM_BIN);
    const QString working = QDir::cleanPath(workingDir);
    if (!roots.contains(working)) {
        roots << working;
    }
    return roots;
}

QStringList TranslationFolders(const QString& programDir)
{
    QStringList folders;
    for (const QString& root : OwnFolders(programDir, TARVELIN_DATADIR_FROM_BIN)) {
        folders << QDir(root).filePath(QStringLiteral("translations"));
    }
    return folders;
}

} // namespace tarvelin
