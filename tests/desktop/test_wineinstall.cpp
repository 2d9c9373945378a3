// The Windows installer under Wine, each case in a fresh Wine prefix of its own: installed just
// for the player (/S /CurrentUser), the installed program walked to its finish page and the copy
// uninstalled; installed over an installed copy in either mode; stopped by a copy it cannot
// remove or whose wizard runs; and its page that offers "just for me", used by pointer and
// keyboard. The installer comes from scripts/package-windows.sh; without it the test says it is
// skipped.
#include "program.h"
#include "walk.h"
#include "wineprefix.h"
#include "xdesktop.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvelin;

namespace {

const QString kUninstallKey =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tarvelin");
// "Выход" on the finish page.
constexpr QPoint kExit(70, 713);
const QString kStartMenuEntry =
    QStringLiteral("Microsoft/Windows/Start Menu/Programs/Tarvelin/Tarvelin.lnk");

// Who a copy is installed for, and the installer's switch for it.
enum class Mode { Player, Machine };

QString Switch(Mode mode)
{
    return mode == Mode::Player ? QStringLiteral("/CurrentUser") : QStringLiteral("/AllUsers");
}

// What stands of installed copies in `prefix`: their folders, their uninstall entries (under
// HKCU, and under HKLM in the 64-bit and the 32-bit registry view) and their Start-menu entries.
QStringList Installed(WinePrefix& prefix)
{
    QStringList found;
    const auto entry = [&](const QString& root, int view) {
        return !prefix
                    .registryValue(root + u'\\' + kUninstallKey, QStringLiteral("UninstallString"),
                                   view)
                    .isNull();
    };
    if (QFile::exists(
            prefix.profile(QStringLiteral("AppData/Local/Programs/Tarvelin/tarvelin.exe")))) {
        found << QStringLiteral("the player's folder");
    }
    if (entry(QStringLiteral("HKCU"), 64)) {
        found << QStringLiteral("the player's entry");
    }
    if (QFile::exists(prefix.profile(QStringLiteral("AppData/Roaming/") + kStartMenuEntry))) {
        found << QStringLiteral("the player's Start menu");
    }
    if (QFile::exists(prefix.driveC(QStringLiteral("Program Files/Tarvelin/tarvelin.exe")))) {
        found << QStringLiteral("the machine's folder");
    }
    if (entry(QStringLiteral("HKLM"), 64)) {
        found << QStringLiteral("the machine's entry");
    }
    if (entry(QStringLiteral("HKLM"), 32)) {
        found << QStringLiteral("the machine's 32-bit entry");
    }
    if (QFile::exists(prefix.driveC(QStringLiteral("ProgramData/") + kStartMenuEntry))) {
        found << QStringLiteral("the common Start menu");
    }
    return found;
}

// What one copy installed in `mode` leaves, as Installed() names it.
QStringList OneCopy(Mode mode)
{
    return mode == Mode::Player ? QStringList{QStringLiteral("the player's folder"),
                                              QStringLiteral("the player's entry"),
                                              QStringLiteral("the player's Start menu")}
                                : QStringList{QStringLiteral("the machine's folder"),
                                              QStringLiteral("the machine's entry"),
                                              QStringLiteral("the common Start menu")};
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class WineInstallTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString dist = qEnvironmentVariable("TARVELIN_WINDOWS_PACKAGES");
        installer_ = dist + QStringLiteral(".exe");
        const QString zip = dist + QStringLiteral(".zip");
        if (!QFile::exists(zip) || !QFile::exists(installer_)) {
            QSKIP(qPrintable(QStringLiteral("no Windows packages at %1.{zip,exe}: "
                                            "scripts/package-windows.sh makes them")
                                 .arg(dist)));
        }
        QVERIFY2(desktop_.error().isEmpty(), qPrintable(desktop_.error()));
        QVERIFY(scratch_.isValid());
        // The installed folder holds what the zip holds, the one portable folder, and the
        // uninstaller.
        const QString unpacked = scratch_.filePath(QStringLiteral("zip"));
        QVERIFY(RunToEnd(QStringLiteral("unzip"),
                         {QStringLiteral("-q"), zip, QStringLiteral("-d"), unpacked}));
        packaged_ = FilesBelow(unpacked + u'/' + QFileInfo(zip).completeBaseName());
        packaged_ << QStringLiteral(TARVELIN_UNINSTALLER);
        packaged_.sort();
    }

    // A player without administrator rights installs silently just for themselves, walks the
    // installed program to the finish page and leaves it; the uninstaller removes the copy and
    // leaves the application file the program wrote into the player's own folder.
    void playerInstallsForThemselvesAndWalksToTheFinish()
    {
        WinePrefix prefix(scratch_.filePath(QStringLiteral("player-prefix")));
        QVERIFY(prefix.create());
        QCOMPARE(prefix.status({installer_, QStringLiteral("/S"), QStringLiteral("/CurrentUser")}),
                 0);
        QCOMPARE(Installed(prefix), OneCopy(Mode::Player));
        const QString installed = prefix.profile(QStringLiteral("AppData/Local/Programs/Tarvelin"));
        QCOMPARE(FilesBelow(installed), packaged_);
        const QString windowsFolder =
            QStringLiteral("C:\\users\\%1\\AppData\\Local\\Programs\\Tarvelin")
                .arg(qEnvironmentVariable("USER", QStringLiteral("root")));
        QCOMPARE(prefix.registryValue(QStringLiteral("HKCU\\") + kUninstallKey,
                                      QStringLiteral("InstallLocation")),
                 windowsFolder);

        std::unique_ptr<Program> program =
            prefix.start(installed + QStringLiteral("/tarvelin.exe"), scratch_.path(), {});
        QVERIFY2(program->waitForReport("welcome-painted", 60000), qPrintable(program->output()));
        const std::uint32_t window =
            desktop_.findWindow(program->pid(), QStringLiteral("Tarvelin"), 20000);
        QVERIFY(window != 0);
        QVERIFY(XDesktop::waitFor([&] { return desktop_.isViewable(window); }, 10000));
        const QPoint origin = desktop_.rootPosition(window);
        WindowWalk walk(desktop_, origin, QStringLiteral("wine-installed-"));
        QVERIFY(program->waitForReport("warm-done", 30000));
        QVERIFY(walk.click(road::kBegin));
        QVERIFY2(program->waitForValue("countdown", 175, 15000), qPrintable(program->output()));
        const QRect nextPicture = road::kNextPicture.translated(origin);
        const QImage greyNext = desktop_.grab(nextPicture);
        QVERIFY2(program->waitForValue("countdown", 0, road::kReadingTimeMs),
                 qPrintable(program->output()));
        // "Далее" opens when its picture turns from grey.
        QVERIFY(XDesktop::waitFor([&] { return desktop_.grab(nextPicture) != greyNext; }, 5000));
        QVERIFY(walk.reachFinish({QStringLiteral("Sniper"), QStringLiteral("43215"),
                                  QStringLiteral("Иван Петров"), QStringLiteral("Москва")},
                                 Entry::Pasted));

        // The finish page writes the file into the player's own folder, not beside the program,
        // and that folder is the player's alone.
        const QString own = prefix.profile(QStringLiteral("AppData/Local/Tarvelin"));
        const QString file = own + QStringLiteral("/43215.bf2");
        const bool written = XDesktop::waitFor([&] { return QFile::exists(file); }, 10000);
        walk.keepScreenshot(QStringLiteral("5-finish"));
        QVERIFY2(written, qPrintable(file + u'\n' + program->output()));
        QVERIFY(!QFile::exists(installed + QStringLiteral("/43215.bf2")));
        // Wine keeps what a folder's access list grants Everyone in the Unix mode's bits for
        // others: none, where a folder made without the program's owner-only list gets read and
        // list. The file is reached through it.
        const QFile::Permissions others = QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(own).permissions() & others, QFile::Permissions());
        const QByteArray contents = Contents(file);
        QVERIFY(!contents.isEmpty());

        // "Выход" leaves the file; the uninstaller leaves it too.
        QVERIFY(walk.click(kExit));
        QVERIFY(program->waitForEnd(15000));
        QCOMPARE(prefix.status({windowsFolder + QStringLiteral("\\" TARVELIN_UNINSTALLER),
                                QStringLiteral("/S")}),
                 0);
        QCOMPARE(Installed(prefix), QStringList());
        QVERIFY2(!QFileInfo::exists(installed), qPrintable(FilesBelow(installed).join(u' ')));
        QCOMPARE(Contents(file), contents);
    }

    void installingOverAnInstalledCopyLeavesOne_data()
    {
        QTest::addColumn<Mode>("installed");
        QTest::addColumn<Mode>("installing");
        QTest::newRow("the player's over the player's") << Mode::Player << Mode::Player;
        QTest::newRow("the machine's over the machine's") << Mode::Machine << Mode::Machine;
        QTest::newRow("the player's over the machine's") << Mode::Machine << Mode::Player;
        QTest::newRow("the machine's over the player's") << Mode::Player << Mode::Machine;
    }

    // The installer never compares versions: the same road serves the same, an older and a
    // newer version.
    void installingOverAnInstalledCopyLeavesOne()
    {
        QFETCH(Mode, installed);
        QFETCH(Mode, installing);
        WinePrefix prefix(scratch_.filePath(QStringLiteral("over-") + QTest::currentDataTag()));
        QVERIFY(prefix.create());
        QCOMPARE(prefix.status({installer_, QStringLiteral("/S"), Switch(installed)}), 0);
        QCOMPARE(Installed(prefix), OneCopy(installed));
        QCOMPARE(prefix.status({installer_, QStringLiteral("/S"), Switch(installing)}), 0);
        QCOMPARE(Installed(prefix), OneCopy(installing));
        QCOMPARE(FilesBelow(installing == Mode::Player
                                ? prefix.profile(QStringLiteral("AppData/Local/Programs/Tarvelin"))
                                : prefix.driveC(QStringLiteral("Program Files/Tarvelin"))),
                 packaged_);
    }

    void aCopyThatCannotBeRemovedStopsTheInstallation_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<int>("view");
        // The old copy's uninstaller's exit status; -1: its file is gone.
        QTest::addColumn<int>("uninstaller");
        QTest::addColumn<int>("expected");
        QTest::newRow("the machine's, failing") << "HKLM" << 64 << 2 << 2;
        QTest::newRow("the machine's in the 32-bit view, failing") << "HKLM" << 32 << 2 << 2;
        QTest::newRow("the player's, failing") << "HKCU" << 64 << 2 << 2;
        QTest::newRow("the machine's in the 32-bit view, removed") << "HKLM" << 32 << 0 << 0;
        QTest::newRow("the machine's, its uninstaller gone") << "HKLM" << 64 << -1 << 0;
    }

    // An old copy registered by another installer: its uninstaller's exit status decides. One
    // that fails stops the installation before anything is installed, and a copy of the player's
    // stays as it was; one that succeeds, or is gone, lets the installation go on.
    void aCopyThatCannotBeRemovedStopsTheInstallation()
    {
        QFETCH(QString, root);
        QFETCH(int, view);
        QFETCH(int, uninstaller);
        QFETCH(int, expected);
        WinePrefix prefix(scratch_.filePath(QStringLiteral("stop-") + QTest::currentDataTag()));
        QVERIFY(prefix.create());
        const bool playersCopyFirst = root == QStringLiteral("HKLM");
        if (playersCopyFirst) {
            QCOMPARE(
                prefix.status({installer_, QStringLiteral("/S"), QStringLiteral("/CurrentUser")}),
                0);
        }
        const QString key = root + u'\\' + kUninstallKey;
        const QString reg = QStringLiteral("/reg:%1").arg(view);
        if (uninstaller >= 0) {
            QVERIFY(QDir().mkpath(prefix.driveC(QStringLiteral("Old"))));
            QFile script(prefix.driveC(QStringLiteral("Old/Uninstall.cmd")));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // One that succeeds removes its entry, as uninstallers do.
            if (uninstaller == 0) {
                script.write(QStringLiteral("@reg delete \"%1\" %2 /f\r\n").arg(key, reg).toUtf8());
            }
            script.write(QStringLiteral("@exit %1\r\n").arg(uninstaller).toUtf8());
            script.close();
        }
        QVERIFY(
            prefix.wine({QStringLiteral("reg"), QStringLiteral("add"), key, QStringLiteral("/v"),
                         QStringLiteral("UninstallString"), QStringLiteral("/d"),
                         QStringLiteral("\"C:\\Old\\Uninstall.cmd\""), reg, QStringLiteral("/f")}));
        const QStringList before = Installed(prefix);

        QCOMPARE(prefix.status({installer_, QStringLiteral("/S"), QStringLiteral("/CurrentUser")}),
                 expected);
        QCOMPARE(Installed(prefix), expected == 0 ? OneCopy(Mode::Player) : before);
    }

    void aRunningWizardStopsTheRemoval_data()
    {
        QTest::addColumn<Mode>("installed");
        QTest::addColumn<bool>("byTheInstaller");
        QTest::newRow("the player's, by the installer") << Mode::Player << true;
        QTest::newRow("the machine's, by the installer") << Mode::Machine << true;
        QTest::newRow("the player's, by its uninstaller") << Mode::Player << false;
    }

    // While the installed wizard runs, Windows cannot delete its program: silently, the installer
    // and the uninstaller stop with their own status before they remove anything, and the copy
    // stays whole and registered. Closed, the installation goes on.
    void aRunningWizardStopsTheRemoval()
    {
        QFETCH(Mode, installed);
        QFETCH(bool, byTheInstaller);
        WinePrefix prefix(scratch_.filePath(QStringLiteral("running-") + QTest::currentDataTag()));
        QVERIFY(prefix.create());
        QCOMPARE(prefix.status({installer_, QStringLiteral("/S"), Switch(installed)}), 0);
        const QString folder =
            installed == Mode::Player
                ? prefix.profile(QStringLiteral("AppData/Local/Programs/Tarvelin"))
                : prefix.driveC(QStringLiteral("Program Files/Tarvelin"));
        // The registry is read through Wine, which waits for the prefix's programs to end.
        const QString windowsFolder = prefix.registryValue(
            (installed == Mode::Player ? QStringLiteral("HKCU\\") : QStringLiteral("HKLM\\")) +
                kUninstallKey,
            QStringLiteral("InstallLocation"));
        QVERIFY(!windowsFolder.isEmpty());
        const QStringList removal =
            byTheInstaller
                ? QStringList{installer_, QStringLiteral("/S"), Switch(installed)}
                : QStringList{windowsFolder + QStringLiteral("\\Uninstall.exe"),
                              QStringLiteral("/S"), QStringLiteral("_?=") + windowsFolder};
        std::unique_ptr<Program> program =
            prefix.start(folder + QStringLiteral("/tarvelin.exe"), scratch_.path(), {});
        QVERIFY2(program->waitForReport("welcome-painted", 60000), qPrintable(program->output()));
        QCOMPARE(prefix.status(removal, WinePrefix::Wait::ForTheProgram), kWizardRunning);
        QCOMPARE(FilesBelow(folder), packaged_);
        program->process().kill();
        QVERIFY(program->waitForEnd(15000));
        QCOMPARE(Installed(prefix), OneCopy(installed));

        QCOMPARE(prefix.status(removal), 0);
        QCOMPARE(Installed(prefix), byTheInstaller ? OneCopy(installed) : QStringList());
    }

    // The installer's page for an administrator offers "just for me"; chosen, it installs into
    // the player's own programs folder.
    void modePageOffersJustForMe()
    {
        WinePrefix prefix(scratch_.filePath(QStringLiteral("page-prefix")));
        QVERIFY(prefix.create());
        // In English, whatever the machine's language.
        std::unique_ptr<Program> setup =
            prefix.start(installer_, scratch_.path(), {QStringLiteral("LC_ALL=C")});
        const std::uint32_t window =
            desktop_.findWindow(setup->pid(), QStringLiteral("Tarvelin Setup"), 60000);
        QVERIFY(window != 0);
        QVERIFY(XDesktop::waitFor([&] { return desktop_.isViewable(window); }, 10000));
        QVERIFY(XDesktop::activate(window));
        const QRect area(desktop_.rootPosition(window), desktop_.geometry(window).size());

        // Welcome, then the page of who to install for.
        QVERIFY(nextPage(area));
        const QString shots = qEnvironmentVariable("TARVELIN_SCREENSHOT_DIR");
        if (!shots.isEmpty()) {
            desktop_.grab(area).save(shots + QStringLiteral("/wine-installer-mode-page.png"));
        }
        QVERIFY(XDesktop::click(area.topLeft() + kJustForMe));
        QVERIFY(nextPage(area)); // the folder
        QVERIFY(nextPage(area)); // installing
        // Return does nothing until the last page stands, where it ends the installer.
        QVERIFY(XDesktop::waitFor(
            [&] { return XDesktop::pressKey("Return") && setup->waitForEnd(1000); }, 60000));
        QCOMPARE(Installed(prefix), OneCopy(Mode::Player));
    }

private:
    // The exit status of an installer or uninstaller that the running wizard stopped.
    static constexpr int kWizardRunning = 32;

    // Where the label "Install just for me" stands on the installer's page.
    static constexpr QPoint kJustForMe{90, 179};

    // The band at the top of the installer's window that names the page; no caret blinks there,
    // as one does in the folder page's field below it.
    static constexpr int kTitleBandHeight = 56;

    // Return on the installer's page, and its next page drawn: the page's title band changes,
    // then holds still for half a second.
    bool nextPage(const QRect& area)
    {
        const QRect band(area.topLeft(), QSize(area.width(), kTitleBandHeight));
        const QImage before = desktop_.grab(band);
        return XDesktop::pressKey("Return") &&
               desktop_.waitForChangeDrawn(band, before, 30000, 500);
    }

    XDesktop desktop_;
    QTemporaryDir scratch_;
    QString installer_;
    QStringList packaged_;
};

QTEST_GUILESS_MAIN(WineInstallTest)
#include "test_wineinstall.moc"
