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

using namespace tarvelin;

namespace {

const QString kDecoyDir = qEnvironmentVariable("TARVELIN_DECOY_DIR");

// The library paths are read from the environment when the application object starts: the
// decoy's folder comes first among them.
const bool kDecoyFirst = [] {
    qputenv("QT_PLUGIN_PATH", kDecoyDir.toLocal8Bit());
    return true;
}();

QString LoadedLibraries()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(maps.readAll()) : QString();
}

bool MakeFile(const QString& path)
{
    QFile file(path);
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
        QVERIFY(QCoreApplication::libraryPaths().contains(kDecoyDir));
        QTemporaryDir programDir;
        SetProgramDir(programDir.path());
        QVERIFY(ResolveModuleFunction(kMailModuleName, kMailInitSymbol) == nullptr);
        QVERIFY2(!LoadedLibraries().contains(kDecoyDir), "the decoy was loaded");
    }

    void moduleComesFromTheInstalledModuleFolderNeverFromLibraryPaths()
    {
        QTemporaryDir root;
        const QString programDir = root.filePath(QStringLiteral("usr/bin"));
        QVERIFY(QDir().mkpath(programDir));
        const QString installed =
            QDir(programDir)
                .filePath(QStringLiteral(TARVELIN_MODULEDIR_FROM_BIN "/tarvelin-mail.so"));
        QVERIFY(QDir().mkpath(QFileInfo(installed).path()));
        QVERIFY(QFile::copy(qEnvironmentVariable("TARVELIN_BIN_DIR") +
                                QStringLiteral("/tarvelin-mail.so"),
                            installed));
        SetProgramDir(programDir);

        QVERIFY(ResolveModuleFunction(kMailModuleName, kMailInitSymbol) != nullptr);
        const QString loaded = LoadedLibraries();
        QVERIFY2(loaded.contains(QFileInfo(installed).canonicalFilePath()), qPrintable(loaded));
        QVERIFY2(!loaded.contains(kDecoyDir), "the decoy was loaded");
    }

    void documentsAreFoundFromTheProgramsFolder_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QString>("found");
        const QString beside = QStringLiteral("usr/bin/html/rules.mht");
        const QString installed = QStringLiteral("usr/share/tarvelin/html/rules.mht");
        const QString working = QStringLiteral("home/player/html/rules.mht");
        QTest::newRow("beside the program first")
            << QStringList{beside, installed, working} << beside;
#if !defined(Q_OS_WIN)
        QTest::newRow("installed before the working folder")
            << QStringList{installed, working} << installed;
#endif
        QTest::newRow("working folder last") << QStringList{working} << working;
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
