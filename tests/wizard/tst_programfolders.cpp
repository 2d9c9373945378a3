// Where the program finds its own parts: modules only in its own module folders, documents
// beside it, then installed, then in the working folder.
#include "application/mailmodule/mailmodule.h"
#include "wizard/modules.h"
#include "wizard/programfolders.h"
#include "wizard/rulespage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <iterator>

#if defined(Q_OS_WIN)
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#include <vector>
#endif

using namespace tarvelin;

namespace {

#if defined(Q_OS_WIN)
// Paths compare without regard to case on Windows and with case elsewhere.
const Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
const Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

// A path in one form, whichever form the system or the environment gave it in (under Wine a
// Unix path comes back as Z:/...).
QString Canonical(const QString& path)
{
    // canonicalFilePath gives an empty string for a path that does not exist; the helpers below
    // treat an empty result as no match.
    return QFileInfo(path).canonicalFilePath();
}

// Folder holding a decoy copy of the mail module, named by the test environment; empty if the
// variable is unset or the folder is missing.
const QString kDecoyDir = Canonical(qEnvironmentVariable("TARVELIN_DECOY_DIR"));

// The library paths are read from the environment when the application object starts: the
// decoy's folder comes first among them.
const bool kDecoyFirst = [] {
    qputenv("QT_PLUGIN_PATH", QDir::toNativeSeparators(kDecoyDir).toLocal8Bit());
    return true;
}();

// The files of the libraries this process has loaded, canonical.
QStringList LoadedLibraries()
{
    QStringList files;
#if defined(Q_OS_WIN)
    // Starts with room for 1024 handles; while the bytes needed exceed the buffer, the loop grows
    // it to the needed count and asks again.
    std::vector<HMODULE> modules(1024);
    DWORD needed = 0;
    const HANDLE process = GetCurrentProcess();
    while (EnumProcessModules(process, modules.data(), DWORD(modules.size() * sizeof(HMODULE)),
                              &needed) &&
           needed > modules.size() * sizeof(HMODULE)) {
        modules.resize(needed / sizeof(HMODULE));
    }
    // Shrinks to the count actually filled, dropping unused slots.
    modules.resize(needed / sizeof(HMODULE));
    for (const HMODULE module : modules) {
        wchar_t name[MAX_PATH * 4];
        const DWORD length = GetModuleFileNameW(module, name, DWORD(std::size(name)));
        // A length equal to the buffer size means the name was cut off, so that module is skipped.
        if (length > 0 && length < std::size(name)) {
            files << Canonical(QString::fromWCharArray(name, int(length)));
        }
    }
#else
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        // A mapped file's path is the rest of its line, from the first slash.
        for (const QString& line : QString::fromLocal8Bit(maps.readAll()).split(u'\n')) {
            // Lines for anonymous mappings have no slash and are skipped; a library mapped in
            // several segments shows up on several lines.
            const qsizetype slash = line.indexOf(u'/');
            if (slash >= 0) {
                files << Canonical(line.mid(slash));
            }
        }
    }
#endif
    // Paths that no longer resolve have become empty and are dropped, and the repeats from
    // multiple mappings collapse into one.
    files.removeAll(QString());
    files.removeDuplicates();
    return files;
}

bool SamePath(const QString& a, const QString& b)
{
    // An empty first path never matches, so two paths that failed to resolve cannot look equal.
    return !a.isEmpty() && a.compare(b, kPathCase) == 0;
}

bool IsLoaded(const QString& file)
{
    const QString wanted = Canonical(file);
    const QStringList loaded = LoadedLibraries();
    return std::any_of(loaded.begin(), loaded.end(),
                       [&](const QString& library) { return SamePath(library, wanted); });
}

bool AnyLoadedFrom(const QString& folder)
{
    // The trailing slash keeps a folder /a/b from matching files in /a/bc. If the folder does not
    // resolve, the prefix is only a slash, and the size check returns false rather than matching
    // every library.
    const QString prefix = Canonical(folder) + u'/';
    const QStringList loaded = LoadedLibraries();
    return prefix.size() > 1 &&
           std::any_of(loaded.begin(), loaded.end(), [&](const QString& library) {
               return library.startsWith(prefix, kPathCase);
           });
}

bool AmongLibraryPaths(const QString& folder)
{
    const QStringList paths = QCoreApplication::libraryPaths();
    return std::any_of(paths.begin(), paths.end(),
                       [&](const QString& path) { return SamePath(Canonical(path), folder); });
}

bool MakeFile(const QString& path)
{
    QFile file(path);
    // Creates the parent folders first; opening for writing then creates an empty file.
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly);
}

} // namespace

class ProgramFoldersTest : public QObject
{
    Q_OBJECT

private slots:
    void moduleMissingFromTheProgramsFoldersIsNotLookedForElsewhere()
    {
        QVERIFY(kDecoyFirst);
        // Preconditions: the decoy module exists and its folder is among Qt's library paths, so
        // any lookup that searched library paths would find it.
        QVERIFY2(QFileInfo::exists(QDir(kDecoyDir).filePath(ModuleFileName(kMailModuleName))),
                 qPrintable(kDecoyDir));
        QVERIFY2(AmongLibraryPaths(kDecoyDir),
                 qPrintable(QCoreApplication::libraryPaths().join(u'\n')));
        QTemporaryDir programDir;
        // An empty program folder holds no module, so resolution must fail rather than fall back
        // to the decoy.
        SetProgramDir(programDir.path());
        QVERIFY(ResolveModuleFunction(kMailModuleName, kMailInitSymbol) == nullptr);
        QVERIFY2(!AnyLoadedFrom(kDecoyDir), "the decoy was loaded");
    }

    void moduleComesFromTheInstalledModuleFolderNeverFromLibraryPaths()
    {
        QTemporaryDir root;
        const QString programDir = root.filePath(QStringLiteral("usr/bin"));
        QVERIFY(QDir().mkpath(programDir));
        // On Windows the installed module folder is the program's own.
        const QString moduleFile = ModuleFileName(kMailModuleName);
        // The installed module folder lies relative to the program folder through
        // TARVELIN_MODULEDIR_FROM_BIN. The real module from TARVELIN_BIN_DIR is copied there.
        const QString installed =
            QDir(QDir(programDir).filePath(QStringLiteral(TARVELIN_MODULEDIR_FROM_BIN)))
                .filePath(moduleFile);
        QVERIFY(QDir().mkpath(QFileInfo(installed).path()));
        QVERIFY(QFile::copy(QDir(qEnvironmentVariable("TARVELIN_BIN_DIR")).filePath(moduleFile),
                            installed));
        SetProgramDir(programDir);

        QVERIFY(ResolveModuleFunction(kMailModuleName, kMailInitSymbol) != nullptr);
        // The loaded file must be exactly that copy, and nothing from the decoy folder may be
        // loaded alongside it.
        QVERIFY2(IsLoaded(installed), qPrintable(LoadedLibraries().join(u'\n')));
        QVERIFY2(!AnyLoadedFrom(kDecoyDir), "the decoy was loaded");
    }

    void installedIsWhatThePackageOrInstallerLaysDown_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<bool>("installed");
        const QString beside = QStringLiteral("usr/bin/") + ModuleFileName(kMailModuleName);
#if defined(Q_OS_WIN)
        QTest::newRow("the installer's folder: its uninstaller beside the program")
            << QStringList{beside,
                           QStringLiteral("usr/bin/") + QString::fromLatin1(kUninstallerFileName)}
            << true;
        // Without the uninstaller beside the program, a module there does not make the folder
        // count as installed.
        QTest::newRow("the zip, or a copied folder") << QStringList{beside} << false;
#else
        const QString installed = QStringLiteral("usr/bin/" TARVELIN_MODULEDIR_FROM_BIN "/") +
                                  ModuleFileName(kMailModuleName);
        QTest::newRow("the package's layout: the module in the installed folder")
            << QStringList{installed} << true;
        QTest::newRow("the build's bin/, or a copied folder: the module beside")
            << QStringList{beside} << false;
        // A module beside the program outweighs the installed layout: a tree with both is expected
        // not to count as installed.
        QTest::newRow("a portable copy on a machine with the package")
            << QStringList{beside, installed} << false;
#endif
        QTest::newRow("no module anywhere") << QStringList{} << false;
    }

    void installedIsWhatThePackageOrInstallerLaysDown()
    {
        QFETCH(QStringList, present);
        QFETCH(bool, installed);
        QTemporaryDir root;
        const QString programDir = root.filePath(QStringLiteral("usr/bin"));
        QVERIFY(QDir().mkpath(programDir));
        for (const QString& file : present) {
            QVERIFY(MakeFile(root.filePath(file)));
        }
        QCOMPARE(IsInstalled(programDir), installed);
    }

    void documentsAreFoundFromTheProgramsFolder_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("found");
        const QString beside = QStringLiteral("usr/bin/html/rules.mht");
        const QString installed = QStringLiteral("usr/share/tarvelin/html/rules.mht");
        const QString working = QStringLiteral("home/player/html/rules.mht");
        // The rules document is looked up beside the program first, then in the installed share
        // folder outside Windows, then in the working folder.
        QTest::newRow("beside the program first")
            << QStringList{beside, installed, working} << beside;
#if !defined(Q_OS_WIN)
        QTest::newRow("installed before the working folder")
            << QStringList{installed, working} << installed;
#endif
        QTest::newRow("working folder last") << QStringList{working} << working;
        // With no copy anywhere, the working folder's path is still returned.
        QTest::newRow("none: the working folder's name") << QStringList{} << working;
    }

    void documentsAreFoundFromTheProgramsFolder()
    {
        QFETCH(QStringList, present);
        QFETCH(QString, found);
        QTemporaryDir root;
        for (const QString& file : present) {
            QVERIFY(MakeFile(root.filePath(file)));
        }
        const QStringList roots = DocumentRoots(root.filePath(QStringLiteral("usr/bin")),
                                                root.filePath(QStringLiteral("home/player")));
        QCOMPARE(DocumentAddress(kRulesDocument, roots), root.filePath(found));
    }
};

QTEST_GUILESS_MAIN(ProgramFoldersTest)
#include "tst_programfolders.moc"
