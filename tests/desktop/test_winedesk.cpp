// The administrators' Windows packages under Wine: the desk from the zip reads a Maildir by real
// keys to a report that names every applicant, keeps painting while it reads and stops at
// «Отмена»; its installer installs just for the administrator, upgrades in place, and
// uninstalls, under an entry of its own beside the players' Tarvelin. The packages come from
// scripts/package-windows.sh; without them the test says it is skipped.
#include "../desk/mailboxes.h"
#include "program.h"
#include "walk.h"
#include "wineprefix.h"
#include "xdesktop.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvelin;

namespace {

const QString kTitle = QStringLiteral("Заявки VELMORA");
const QString kProgram = QStringLiteral("tarvelin-desk.exe");
const QString kFolder = QStringLiteral("Tarvelin Desk");
const QString kUninstallKey =
    QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
const QString kStartMenu = QStringLiteral("AppData/Roaming/Microsoft/Windows/Start Menu/Programs/");
// A Maildir the desk reads at once, and one it reads long enough under Wine (some twenty seconds)
// for «Отмена» to meet the reading; both whole, as the generator damages only every 997th message.
constexpr int kApplicants = 30;
constexpr int kManyApplicants = 990;
constexpr int kReadingMs = 180000;

// A Windows path of this machine's file, as Wine maps the Unix root to Z:.
QString WindowsPath(const QString& path)
{
    return QStringLiteral("Z:") + QDir::toNativeSeparators(path).replace(u'/', u'\\');
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The reports the desk has written into its temporary folders in the profile of `prefix`'s
// administrator (%TEMP%, C:\users\<name>\Temp under Wine).
QStringList Reports(WinePrefix& prefix)
{
    QStringList reports;
    QDirIterator it(prefix.profile(QString()), {QStringLiteral("report.html")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        reports << it.next();
    }
    return reports;
}

// Whether `report` names each of the `applicants` generated.
bool NamesEveryApplicant(const QByteArray& report, int applicants)
{
    for (int i = 0; i < applicants; ++i) {
        if (!report.contains("\"Player" + QByteArray::number(i) + '"')) {
            return false;
        }
    }
    return true;
}

} // namespace

class WineDeskTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString desk = qEnvironmentVariable("TARVELIN_WINDOWS_DESK_PACKAGES");
        const QString players = qEnvironmentVariable("TARVELIN_WINDOWS_PACKAGES");
        zip_ = desk + QStringLiteral(".zip");
        installer_ = desk + QStringLiteral(".exe");
        playersInstaller_ = players + QStringLiteral(".exe");
        for (const QString& package : {zip_, installer_, playersInstaller_}) {
            if (!QFile::exists(package)) {
                QSKIP(qPrintable(QStringLiteral("no Windows package %1: "
                                                "scripts/package-windows.sh makes it")
                                     .arg(package)));
            }
        }
        QVERIFY2(desktop_.error().isEmpty(), qPrintable(desktop_.error()));
        QVERIFY(scratch_.isValid());
        // The administrators' folder: the desk and the reader with what they load, no wizard.
        const QString unpacked = scratch_.filePath(QStringLiteral("zip"));
        QVERIFY(RunToEnd(QStringLiteral("unzip"),
                         {QStringLiteral("-q"), zip_, QStringLiteral("-d"), unpacked}));
        programDir_ = unpacked + u'/' + QFileInfo(zip_).completeBaseName();
        packaged_ = FilesBelow(programDir_);
        for (const QString& program :
             {kProgram, QStringLiteral("tarvelin-read.exe"), QStringLiteral("libqt6keychain.dll"),
              QStringLiteral("platforms/qwindows.dll")}) {
            QVERIFY2(packaged_.contains(program), qPrintable(packaged_.join(u' ')));
        }
        QVERIFY2(!packaged_.contains(QStringLiteral("tarvelin.exe")),
                 qPrintable(packaged_.join(u' ')));
        packaged_ << QStringLiteral(TARVELIN_UNINSTALLER);
        packaged_.sort();
    }

    // The desk from the zip: its window, and a Maildir remembered from the last reading read by
    // Alt+M (the folder's field) and Return to the report.
    void readsAMaildirFromTheZip()
    {
        WinePrefix prefix(scratch_.filePath(QStringLiteral("zip-prefix")));
        const std::unique_ptr<Program> desk = startOnAMaildir(prefix, kApplicants);
        QVERIFY(desk);
        QCOMPARE(desktop_.windowName(window_), kTitle);
        QVERIFY(XDesktop::pressKey("alt+m"));
        QVERIFY(XDesktop::pressKey("Return"));
        verifyReport(prefix, *desk, kApplicants);
    }

    // While it reads, the window keeps painting (its busy bar moves); Return on «Отмена», which
    // has the keyboard then, stops the reading without a report, and Return on «Прочитать», which
    // has it afterwards, reads the whole folder.
    void cancelStopsTheReading()
    {
        WinePrefix prefix(scratch_.filePath(QStringLiteral("cancel-prefix")));
        const std::unique_ptr<Program> desk = startOnAMaildir(prefix, kManyApplicants);
        QVERIFY(desk);
        const QRect area = desktop_.geometry(window_);
        // The window's right side holds the progress bar, and none of the buttons, which the
        // native style keeps pulsing while they have the keyboard.
        const QRect right(area.x() + area.width() * 3 / 5, area.y(), area.width() * 2 / 5,
                          area.height());
        const QImage idle = desktop_.grab(right);
        QVERIFY(XDesktop::pressKey("alt+m"));
        QVERIFY(XDesktop::pressKey("Return"));
        QVERIFY(XDesktop::waitFor([&] { return desktop_.grab(right) != idle; }, 10000));
        const QImage reading = desktop_.grab(right);
        QVERIFY(XDesktop::waitFor([&] { return desktop_.grab(right) != reading; }, 5000));
        desktop_.keepScreenshot(area, QStringLiteral("wine-desk-reading"));
        // Ended, the progress bar stands still.
        const QImage cancelling = desktop_.grab(right);
        QVERIFY(XDesktop::pressKey("Return"));
        QVERIFY(desktop_.waitForChangeDrawn(right, cancelling, 30000, 2000));
        QVERIFY2(Reports(prefix).isEmpty(), qPrintable(Reports(prefix).join(u' ')));

        QVERIFY(XDesktop::pressKey("Return"));
        verifyReport(prefix, *desk, kManyApplicants);
    }

    // Just for the administrator, without a UAC prompt: the folder, its own uninstall entry and
    // Start-menu entry, the window started from there; installed again in place; uninstalled.
    void installsStartsAndUninstalls()
    {
        WinePrefix prefix(scratch_.filePath(QStringLiteral("install-prefix")));
        QVERIFY(prefix.create());
        for (int installation = 0; installation < 2; ++installation) {
            QCOMPARE(
                prefix.status({installer_, QStringLiteral("/S"), QStringLiteral("/CurrentUser")}),
                0);
            QCOMPARE(FilesBelow(installed(prefix)), packaged_);
            QCOMPARE(prefix.registryValue(kUninstallKey + kFolder, QStringLiteral("DisplayName")),
                     kTitle);
            QVERIFY(QFile::exists(startMenuEntry(prefix)));
        }

        std::unique_ptr<Program> desk =
            prefix.start(installed(prefix) + u'/' + kProgram, scratch_.path(), {});
        const std::uint32_t window = desktop_.findWindow(desk->pid(), kTitle, 60000);
        QVERIFY2(window != 0, qPrintable(desk->output()));
        QVERIFY(XDesktop::waitFor([&] { return desktop_.isViewable(window); }, 10000));
        QVERIFY(XDesktop::activate(window));
        QVERIFY(XDesktop::waitFor([&] { return desktop_.hasInputFocus(window); }, 10000));
        QVERIFY(XDesktop::pressKey("alt+F4"));
        QVERIFY(desk->waitForEnd(15000));

        QCOMPARE(prefix.status({windowsInstalled() + QStringLiteral("\\" TARVELIN_UNINSTALLER),
                                QStringLiteral("/S")}),
                 0);
        QVERIFY2(!QFileInfo::exists(installed(prefix)),
                 qPrintable(FilesBelow(installed(prefix)).join(u' ')));
        QVERIFY(prefix.registryValue(kUninstallKey + kFolder, QStringLiteral("UninstallString"))
                    .isNull());
        QVERIFY(!QFile::exists(startMenuEntry(prefix)));
    }

    // The players' Tarvelin and the desk are two programs: neither installer removes the other's
    // copy, and the desk's uninstaller leaves the players' alone.
    void standsBesideThePlayersTarvelin()
    {
        WinePrefix prefix(scratch_.filePath(QStringLiteral("beside-prefix")));
        QVERIFY(prefix.create());
        const QString players = prefix.profile(QStringLiteral("AppData/Local/Programs/Tarvelin"));
        for (const QString& installer : {playersInstaller_, installer_}) {
            QCOMPARE(
                prefix.status({installer, QStringLiteral("/S"), QStringLiteral("/CurrentUser")}),
                0);
        }
        QVERIFY(QFile::exists(players + QStringLiteral("/tarvelin.exe")));
        QVERIFY(!QFile::exists(players + u'/' + kProgram));
        QCOMPARE(FilesBelow(installed(prefix)), packaged_);

        QCOMPARE(prefix.status({windowsInstalled() + QStringLiteral("\\" TARVELIN_UNINSTALLER),
                                QStringLiteral("/S")}),
                 0);
        QVERIFY(!QFileInfo::exists(installed(prefix)));
        QVERIFY(QFile::exists(players + QStringLiteral("/tarvelin.exe")));
        QVERIFY(!prefix
                     .registryValue(kUninstallKey + QStringLiteral("Tarvelin"),
                                    QStringLiteral("UninstallString"))
                     .isNull());
    }

private:
    // Makes `prefix` and starts the desk from the zip in it, with a Maildir of `applicants`
    // remembered as the last source (in the registry, where Qt keeps a program's settings on
    // Windows), and its window active as window_; null when any of it failed.
    std::unique_ptr<Program> startOnAMaildir(WinePrefix& prefix, int applicants)
    {
        const QString maildir = scratch_.filePath(QStringLiteral("Maildir-%1").arg(applicants));
        const QString mbox = maildir + QStringLiteral(".mbox");
        for (const QString& failure :
             {GenerateMbox(mbox, applicants), MboxToMaildir(mbox, maildir)}) {
            if (!failure.isEmpty()) {
                qWarning() << failure;
                return {};
            }
        }
        if (!prefix.create()) {
            return {};
        }
        const QString source = QStringLiteral("HKCU\\Software\\Tarvelin\\tarvelin-desk\\Source");
        for (const auto& [name, value] :
             {std::pair{QStringLiteral("Kind"), QStringLiteral("maildir")},
              std::pair{QStringLiteral("Maildir"), WindowsPath(maildir)}}) {
            if (!prefix.wine({QStringLiteral("reg"), QStringLiteral("add"), source,
                              QStringLiteral("/v"), name, QStringLiteral("/d"), value,
                              QStringLiteral("/f")})) {
                return {};
            }
        }
        std::unique_ptr<Program> desk =
            prefix.start(programDir_ + u'/' + kProgram, scratch_.path(), {});
        window_ = desktop_.findWindow(desk->pid(), kTitle, 60000);
        if (window_ == 0 ||
            !XDesktop::waitFor([&] { return desktop_.isViewable(window_); }, 10000) ||
            !XDesktop::activate(window_) ||
            !XDesktop::waitFor([&] { return desktop_.hasInputFocus(window_); }, 10000)) {
            qWarning() << "no active window" << kTitle << desk->output();
            return {};
        }
        return desk;
    }

    // The one report the desk writes names every applicant.
    void verifyReport(WinePrefix& prefix, Program& desk, int applicants)
    {
        const bool read = XDesktop::waitFor(
            [&] {
                const QStringList reports = Reports(prefix);
                return reports.size() == 1 &&
                       NamesEveryApplicant(Contents(reports.first()), applicants);
            },
            kReadingMs);
        desktop_.keepScreenshot(desktop_.geometry(window_), QStringLiteral("wine-desk-read"));
        QVERIFY2(read, qPrintable(Reports(prefix).join(u' ') + u'\n' + desk.output()));
    }

    static QString installed(WinePrefix& prefix)
    {
        return prefix.profile(QStringLiteral("AppData/Local/Programs/") + kFolder);
    }
    static QString windowsInstalled()
    {
        return QStringLiteral("C:\\users\\%1\\AppData\\Local\\Programs\\%2")
            .arg(qEnvironmentVariable("USER", QStringLiteral("root")), kFolder);
    }
    static QString startMenuEntry(WinePrefix& prefix)
    {
        return prefix.profile(kStartMenu + kFolder + u'/' + kTitle + QStringLiteral(".lnk"));
    }

    XDesktop desktop_;
    std::uint32_t window_ = 0;
    QTemporaryDir scratch_;
    QString zip_;
    QString installer_;
    QString playersInstaller_;
    QString programDir_;
    QStringList packaged_;
};

QTEST_GUILESS_MAIN(WineDeskTest)
#include "test_winedesk.moc"
