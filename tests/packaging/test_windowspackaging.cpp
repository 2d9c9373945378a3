// The Windows packaging's checks, on the machine that makes the packages: scripts/windows-sdk.sh
// takes the SDK archive by its sha256 alone, and packaging/windows-deploy.cmake counts a DLL as
// Windows' own only when it stands on its list of what Windows 10 ships, whatever the build
// machine carries. The programs it reads are stand-ins built here with MinGW-w64.
#include "tests/sourcepath.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

struct Outcome
{
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome Run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Outcome outcome;
    outcome.finished =
        process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    outcome.exitCode = process.exitCode();
    outcome.out = QString::fromUtf8(process.readAllStandardOutput());
    outcome.err = QString::fromUtf8(process.readAllStandardError());
    return outcome;
}

// Runs a tool that must succeed; its error output when it does not.
QString Build(const QString& program, const QStringList& arguments)
{
    const Outcome outcome = Run(program, arguments);
    return outcome.finished && outcome.exitCode == 0
               ? QString()
               : program + u' ' + arguments.join(u' ') + u'\n' + outcome.err;
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const QString kGcc = QStringLiteral(TARVELIN_MINGW_GCC);
const QString kDlltool = QStringLiteral(TARVELIN_MINGW_DLLTOOL);
const QString kObjdump = QStringLiteral(TARVELIN_MINGW_OBJDUMP);

} // namespace

class WindowsPackagingTest : public QObject
{
    Q_OBJECT

private slots:
    // Each case builds and deploys in a folder of its own.
    void init()
    {
        work_ = std::make_unique<QTemporaryDir>();
        QVERIFY(work_->isValid());
    }

    void sdkArchiveOfAnotherSumIsRefused_data()
    {
        QTest::addColumn<bool>("namedByFolder");
        QTest::newRow("the archive named") << false;
        QTest::newRow("the folder holding it named") << true;
    }

    // An archive of the right name but other bytes is refused before anything is unpacked, with
    // an exit status other than 3, which stands for no SDK at all.
    void sdkArchiveOfAnotherSumIsRefused()
    {
        QFETCH(bool, namedByFolder);
        // The archive the build expects, as the script reads it: its sum, then its file name.
        QFile expected(SourcePath(QStringLiteral("scripts/windows-sdk.sha256")));
        QVERIFY(expected.open(QIODevice::ReadOnly));
        const QStringList sumAndName =
            QString::fromUtf8(expected.readAll()).simplified().split(u' ');
        QCOMPARE(sumAndName.size(), 2);
        const QByteArray bytes("not the Windows SDK");
        const QString archive = work_->filePath(sumAndName.at(1));
        QVERIFY(Write(archive, bytes));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TARVELIN_WINDOWS_SDK"),
                           namedByFolder ? work_->path() : archive);

        const Outcome outcome =
            Run(SourcePath(QStringLiteral("scripts/windows-sdk.sh")), {}, environment);
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.exitCode, 1);
        QCOMPARE(outcome.out, QString());
        const QString sum = QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        QCOMPARE(outcome.err.section(u'\n', 0, 1),
                 QStringLiteral("windows-sdk: %1 is not the expected archive.\n"
                                "  Its sha256 is %2, where %3 is expected.")
                     .arg(archive, sum, sumAndName.at(0)));
    }

    void deployShipsOnlyWhatWindowsStarts_data()
    {
        QTest::addColumn<QString>("imported");
        QTest::addColumn<bool>("inDllFolder");
        // What a DLL of the DLL folders imports in turn.
        QTest::addColumn<QString>("importedInTurn");
        QTest::addColumn<QString>("refused");

        QTest::newRow("vcruntime140, which Wine carries")
            << "vcruntime140.dll" << false << ""
            << "Not shipped and not carried by Windows 10: vcruntime140.dll.";
        QTest::newRow("msvcp140 in capitals")
            << "MSVCP140.dll" << false << ""
            << "Not shipped and not carried by Windows 10: msvcp140.dll.";
        QTest::newRow("a library left out of the DLL folders")
            << "libcurl-4.dll" << false << ""
            << "Not shipped and not carried by Windows 10: libcurl-4.dll.";
        QTest::newRow("one that a shipped DLL imports")
            << "libstandin-1.dll" << true << "vcruntime140.dll"
            << "Not shipped and not carried by Windows 10: vcruntime140.dll.";
        QTest::newRow("a KnownDLL") << "SHCORE.dll" << false << ""
                                    << "";
        QTest::newRow("an API set") << "api-ms-win-core-synch-l1-2-0.dll" << false << ""
                                    << "";
        QTest::newRow("a system DLL Qt imports") << "dwmapi.dll" << false << ""
                                                 << "";
        QTest::newRow("a DLL of the DLL folders") << "libstandin-1.dll" << true << "Shcore.dll"
                                                  << "";
    }

    // A stand-in program that imports one DLL, deployed: what Windows 10 does not carry must be
    // shipped, or the step stops and names it; what is shipped lands beside the program.
    void deployShipsOnlyWhatWindowsStarts()
    {
        QFETCH(QString, imported);
        QFETCH(bool, inDllFolder);
        QFETCH(QString, importedInTurn);
        QFETCH(QString, refused);
        if (kGcc.isEmpty() || kDlltool.isEmpty() || kObjdump.isEmpty()) {
            QSKIP("no MinGW-w64 (x86_64-w64-mingw32-gcc, -dlltool, -objdump) to build stand-ins");
        }
        const QDir work(work_->path());
        QVERIFY(work.mkpath(QStringLiteral("folder")) && work.mkpath(QStringLiteral("dlls")));
        const QString folder = work.filePath(QStringLiteral("folder"));
        const QString dlls = work.filePath(QStringLiteral("dlls"));

        const QString importLibrary = this->importLibrary(imported, QStringLiteral("standin"));
        QVERIFY(!importLibrary.isEmpty());
        if (inDllFolder) {
            QCOMPARE(Build(kGcc, {QStringLiteral("-shared"), QStringLiteral("-o"),
                                  dlls + u'/' + imported, source(QStringLiteral("dll")),
                                  this->importLibrary(importedInTurn, QStringLiteral("inturn"))}),
                     QString());
        }
        QCOMPARE(Build(kGcc, {QStringLiteral("-o"), folder + QStringLiteral("/tarvelin.exe"),
                              source(QStringLiteral("program")), importLibrary}),
                 QString());

        const Outcome outcome = Run(
            QStringLiteral(TARVELIN_CMAKE),
            {QStringLiteral("-DFOLDER=") + folder, QStringLiteral("-DDLL_DIRS=") + dlls,
             QStringLiteral("-DOBJDUMP=") + kObjdump, QStringLiteral("-DEXECUTABLES=tarvelin.exe"),
             QStringLiteral("-P"), SourcePath(QStringLiteral("packaging/windows-deploy.cmake"))});
        QVERIFY(outcome.finished);
        QStringList expected{QStringLiteral("tarvelin.exe")};
        if (refused.isEmpty()) {
            QVERIFY2(outcome.exitCode == 0, qPrintable(outcome.err));
            if (inDllFolder) {
                expected << imported;
            }
        } else {
            QVERIFY(outcome.exitCode != 0);
            // CMake indents the message and may break it; its words are what count.
            QVERIFY2(outcome.err.simplified().contains(refused), qPrintable(outcome.err));
        }
        expected.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    }

private:
    // An import library of a DLL named `dll` that exports the function `function`.
    QString importLibrary(const QString& dll, const QString& function)
    {
        const QString definition = work_->filePath(function + QStringLiteral(".def"));
        const QString library =
            work_->filePath(QStringLiteral("lib") + function + QStringLiteral(".a"));
        if (!Write(definition, QStringLiteral("LIBRARY \"%1\"\nEXPORTS\n    %2_entry\n")
                                   .arg(dll, function)
                                   .toUtf8())) {
            return {};
        }
        const QString failure =
            Build(kDlltool, {QStringLiteral("-d"), definition, QStringLiteral("-l"), library});
        if (!failure.isEmpty()) {
            qWarning("%s", qPrintable(failure));
            return {};
        }
        return library;
    }

    // The C source of the stand-in program (it calls the imported DLL's function) or of the
    // stand-in DLL (it exports that function and calls the one it imports in turn).
    QString source(const QString& kind)
    {
        const QString path = work_->filePath(kind + QStringLiteral(".c"));
        const QByteArray text =
            kind == QStringLiteral("program")
                ? QByteArray("__declspec(dllimport) void standin_entry(void);\n"
                             "int main(void) { standin_entry(); return 0; }\n")
                : QByteArray(
                      "__declspec(dllimport) void inturn_entry(void);\n"
                      "__declspec(dllexport) void standin_entry(void) { inturn_entry(); }\n");
        return Write(path, text) ? path : QString();
    }

    std::unique_ptr<QTemporaryDir> work_;
};

QTEST_GUILESS_MAIN(WindowsPackagingTest)
#include "test_windowspackaging.moc"
