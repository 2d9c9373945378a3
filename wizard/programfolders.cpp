/*
 * Derives every folder the program reads its own parts from out of one program folder, which is
 * the executable's folder unless SetProgramDir has stored another. OwnFolders pairs that folder
 * with a relative path set by the build that leads to the installed layout. Module, document and
 * translation lookups all build on that pair, and IsInstalled tells the two layouts apart by which
 * of them holds the mail module.
 */
#include "wizard/programfolders.h"

#include "application/mailmodule/mailmodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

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
    // When the relative path resolves back to the program's folder itself, the folder is listed
    // once and the list has a single entry.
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

QString ModuleFileName(const char* module)
{
#if defined(Q_OS_WIN)
    return QString::fromLatin1(module) + QStringLiteral(".dll");
#else
    return QString::fromLatin1(module) + QStringLiteral(".so");
#endif
}

const char* const kUninstallerFileName = TARVELIN_UNINSTALLER;

bool IsInstalled(const QString& programDir)
{
#if defined(Q_OS_WIN)
    return QFileInfo::exists(QDir(programDir).filePath(QString::fromLatin1(kUninstallerFileName)));
#else
    const QStringList folders = ModuleFolders(programDir);
    const QString module = ModuleFileName(kMailModuleName);
    // Needs two distinct folders: with only one, "beside" and "installed" are the same place and
    // the test is false.
    return folders.size() > 1 && !QFileInfo::exists(QDir(folders.first()).filePath(module)) &&
           QFileInfo::exists(QDir(folders.last()).filePath(module));
#endif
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
