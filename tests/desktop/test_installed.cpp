// The packages as a player meets them: unpacked as the package manager lays them out, started
// by a user who is not root, from that user's home, with the browser's sandbox on, under
// openbox, and walked through by real input. One copy stands as the package lays it out (as
// installed), another as a portable copy, its parts beside the program; the player may write
// into both, and only the portable one keeps its file beside itself. Both walk at once, so that
// the reading time is waited out once.
#include "../delivery/smtppeer.h"
#include "program.h"
#include "walk.h"
#include "xdesktop.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace tarvelin;

namespace {

const QString kPlayer = QStringLiteral("tarvelin-player");
const QString kTitle = QStringLiteral("Tarvelin");
const QString kNotice = QStringLiteral("Уведомление");
// The browser's area in the window, and the colour of the rules document's sheet.
constexpr QRect kBrowserArea(4, 32, 1001, 604);
constexpr QRgb kRulesSheet = 0xf3f1e6;

// The share of an image's pixels that are close to `colour`.
double ShareOf(const QImage& image, QRgb colour)
{
    if (image.isNull()) {
        return 0;
    }
    qsizetype close = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            close += qAbs(qRed(pixel) - qRed(colour)) <= 6 &&
                     qAbs(qGreen(pixel) - qGreen(colour)) <= 6 &&
                     qAbs(qBlue(pixel) - qBlue(colour)) <= 6;
        }
    }
    return static_cast<double>(close) / (image.width() * image.height());
}

// One installed copy of the wizard and the player's run of it.
struct Copy
{
    QString name;
    QString programDir;     // where the package put the program
    QString expectedFolder; // where its application file must go
    QString pid;
    std::unique_ptr<Program> program;
    std::uint32_t window = 0;
    QPoint origin;
};

} // namespace

class InstalledTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(desktop_.error().isEmpty(), qPrintable(desktop_.error()));
        QVERIFY(scratch_.isValid());
        // The player must reach the copies and the home below the scratch folder.
        QVERIFY(QFile::setPermissions(scratch_.path(), QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ExeOwner | QFile::ReadGroup |
                                                           QFile::ExeGroup | QFile::ReadOther |
                                                           QFile::ExeOther));
        home_ = scratch_.filePath(QStringLiteral("home"));
        if (geteuid() == 0) {
            createPlayer();
        } else {
            QVERIFY(QDir().mkpath(home_));
        }
        const QString xauthority = qEnvironmentVariable("XAUTHORITY");
        if (!xauthority.isEmpty()) {
            const QString copy = home_ + QStringLiteral("/.Xauthority");
            QVERIFY(QFile::copy(xauthority, copy));
            givePlayer(copy);
        }
        unpackPackages();
        QVERIFY2(peer_.port() != 0, qPrintable(peer_.startError()));
        QFile settings(home_ + QStringLiteral("/mail.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(QStringLiteral("[Mail]\nHost=127.0.0.1\nPort=%1\nConnectTimeoutMs=5000\n")
                           .arg(peer_.port())
                           .toUtf8());
        settings.close();
        givePlayer(settings.fileName());
    }

    void cleanupTestCase()
    {
        if (packagesInstalled_) {
            RunToEnd(QStringLiteral("dpkg"), QStringList{QStringLiteral("--purge")} << kPackages);
        }
        if (!player_.isEmpty()) {
            RunToEnd(QStringLiteral("userdel"), {player_});
        }
    }

    void playerWalksThroughTheInstalledWizard()
    {
        Copy installed{QStringLiteral("installed"),
                       installed_ + QStringLiteral("/usr/bin"),
                       home_ + QStringLiteral("/.local/share/Tarvelin"),
                       QStringLiteral("43215"),
                       nullptr,
                       0,
                       {}};
        Copy portable{QStringLiteral("portable"),
                      portable_ + QStringLiteral("/usr/bin"),
                      portable_ + QStringLiteral("/usr/bin"),
                      QStringLiteral("51234"),
                      nullptr,
                      0,
                      {}};
        for (Copy* copy : {&installed, &portable}) {
            start(*copy);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        for (Copy* copy : {&installed, &portable}) {
            QVERIFY2(copy->program->waitForValue("countdown", 0, road::kReadingTimeMs),
                     qPrintable(copy->program->output()));
        }
        walkToTheFinishPage(installed);
        if (QTest::currentTestFailed()) {
            return;
        }
        const QString written = installed.expectedFolder + QStringLiteral("/43215.bf2");
        QCOMPARE(QFileInfo(installed.expectedFolder).permissions() & kOthers, QFile::Permissions());
        QCOMPARE(QFileInfo(written).permissions() & kOthers, QFile::Permissions());
        QVERIFY2(!QFile::exists(installed.programDir + QStringLiteral("/43215.bf2")),
                 "nothing beside the installed program");
        sendAndClose(installed, written);
        if (QTest::currentTestFailed()) {
            return;
        }

        walkToTheFinishPage(portable);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY2(!QFile::exists(installed.expectedFolder + QStringLiteral("/51234.bf2")),
                 "a portable copy keeps its file beside it");
        closeByTheSystem(portable, portable.programDir + QStringLiteral("/51234.bf2"));
    }

    // The packages installed for real, as an administrator installs them, and the wizard
    // started by the player without TARVELIN_CONFIG: it takes the settings package's conffile
    // in /etc, which the administrator edits there. An invalid value stops it with the error
    // box; the file as shipped lets it start.
    void installedProgramReadsTheSettingsPackagesConffile()
    {
        if (player_.isEmpty()) {
            QSKIP("installing the packages needs root");
        }
        if (QFileInfo::exists(kSystemSettings)) {
            QSKIP("the packages' settings are on this machine already; the test leaves them be");
        }
        const QDir packages(qEnvironmentVariable("TARVELIN_PACKAGE_DIR"));
        QStringList debs;
        for (const QString& deb : packages.entryList({QStringLiteral("*.deb")}, QDir::Files)) {
            debs << packages.filePath(deb);
        }
        packagesInstalled_ = true;
        QVERIFY(RunToEnd(QStringLiteral("dpkg"), QStringList{QStringLiteral("--install")} << debs));
        QFile conffile(kSystemSettings);
        QVERIFY(conffile.open(QIODevice::ReadWrite));
        const QByteArray shipped = conffile.readAll();
        QVERIFY(shipped.contains("\nPort=25\n"));
        QVERIFY(conffile.resize(0));
        conffile.write(QByteArray(shipped).replace("\nPort=25\n", "\nPort=0\n"));
        conffile.close();

        std::unique_ptr<Program> refused = startInstalled();
        QVERIFY(desktop_.answerBox(refused->pid(), QStringLiteral("Ошибка"), "Return", 20000));
        QVERIFY(refused->waitForEnd(10000));
        QCOMPARE(refused->process().exitCode(), 2);

        QVERIFY(conffile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        conffile.write(shipped);
        conffile.close();
        std::unique_ptr<Program> started = startInstalled();
        QVERIFY2(started->waitForReport("welcome-painted", 20000), qPrintable(started->output()));
    }

private:
    static inline const QString kSystemSettings = QStringLiteral("/etc/tarvelin/tarvelin.ini");
    static inline const QStringList kPackages = {QStringLiteral("tarvelin"),
                                                 QStringLiteral("tarvelin-read"),
                                                 QStringLiteral("tarvelin-common")};

    std::unique_ptr<Program> startInstalled()
    {
        return std::make_unique<Program>(
            ProgramStart{.executable = QStringLiteral("/usr/bin/tarvelin"),
                         .arguments = {},
                         .workingDir = home_,
                         .environment = {},
                         .user = player_,
                         .home = home_});
    }

    static constexpr QFile::Permissions kOthers = QFile::ReadGroup | QFile::WriteGroup |
                                                  QFile::ExeGroup | QFile::ReadOther |
                                                  QFile::WriteOther | QFile::ExeOther;

    void createPlayer()
    {
        // A player left by an interrupted run goes first.
        QString none;
        RunToEnd(QStringLiteral("userdel"), {kPlayer}, {}, &none);
        QVERIFY(RunToEnd(QStringLiteral("useradd"),
                         {QStringLiteral("--create-home"), QStringLiteral("--home-dir"), home_,
                          QStringLiteral("--shell"), QStringLiteral("/bin/sh"), kPlayer}));
        player_ = kPlayer;
    }

    void givePlayer(const QString& path)
    {
        if (!player_.isEmpty()) {
            QVERIFY(RunToEnd(QStringLiteral("chown"), {QStringLiteral("-R"), player_, path}));
        }
    }

    // The packages unpacked twice, both the player's to write: as the package manager lays them
    // out, and as a portable copy, the modules and the documents moved beside the program.
    void unpackPackages()
    {
        const QDir packages(qEnvironmentVariable("TARVELIN_PACKAGE_DIR"));
        const QStringList debs = packages.entryList({QStringLiteral("*.deb")}, QDir::Files);
        QVERIFY2(!debs.isEmpty(), qPrintable(packages.path() + QStringLiteral(" has no package")));
        installed_ = scratch_.filePath(QStringLiteral("installed"));
        portable_ = scratch_.filePath(QStringLiteral("portable"));
        for (const QString& deb : debs) {
            for (const QString& root : {installed_, portable_}) {
                QVERIFY(RunToEnd(QStringLiteral("dpkg-deb"),
                                 {QStringLiteral("-x"), packages.filePath(deb), root}));
            }
        }
        const QDir programDir(portable_ + QStringLiteral("/usr/bin"));
        QDirIterator modules(portable_ + QStringLiteral("/usr/lib"), {QStringLiteral("*.so")},
                             QDir::Files, QDirIterator::Subdirectories);
        while (modules.hasNext()) {
            const QString module = modules.next();
            QVERIFY(QFile::rename(module, programDir.filePath(QFileInfo(module).fileName())));
        }
        QVERIFY(QDir().rename(portable_ + QStringLiteral("/usr/share/tarvelin/html"),
                              programDir.filePath(QStringLiteral("html"))));
        givePlayer(installed_);
        givePlayer(portable_);
    }

    void start(Copy& copy)
    {
        copy.program = std::make_unique<Program>(
            ProgramStart{.executable = copy.programDir + QStringLiteral("/tarvelin"),
                         .arguments = {},
                         .workingDir = home_,
                         .environment = {QStringLiteral("TARVELIN_CONFIG=") + home_ +
                                         QStringLiteral("/mail.ini")},
                         .user = player_,
                         .home = home_});
        QVERIFY2(copy.program->waitForReport("welcome-painted", 20000),
                 qPrintable(copy.program->output()));
        copy.window = desktop_.findWindow(copy.program->pid(), kTitle, 10000);
        QVERIFY2(copy.window != 0, qPrintable(copy.name));
        copy.origin = desktop_.rootPosition(copy.window);
        // The browser warms behind the welcome page; then "Начать!".
        QVERIFY(copy.program->waitForReport("warm-done", 30000));
        WindowWalk walk = walkOf(copy);
        QVERIFY(walk.click(road::kBegin));
        const QRect browser = kBrowserArea.translated(copy.origin);
        const bool painted = XDesktop::waitFor(
            [&] { return ShareOf(desktop_.grab(browser), kRulesSheet) > 0.3; }, 20000);
        walk.keepScreenshot(QStringLiteral("rules"));
        QVERIFY2(painted, qPrintable(copy.name +
                                     QStringLiteral(": the rules document is not on the screen")));
        const QString output = copy.program->output();
        QVERIFY2(player_.isEmpty() ||
                     !output.contains(QStringLiteral("without Chromium's sandbox")),
                 qPrintable(output));
    }

    WindowWalk walkOf(const Copy& copy)
    {
        return WindowWalk(desktop_, copy.origin, copy.name + u'-');
    }

    void walkToTheFinishPage(Copy& copy)
    {
        QVERIFY(XDesktop::activate(copy.window));
        QTest::qWait(500);
        WindowWalk walk = walkOf(copy);
        // The finish page writes the file.
        QVERIFY(walk.reachFinish(
            {QStringLiteral("Sniper"), copy.pid, QStringLiteral("Ivan"), QStringLiteral("Moscow")},
            Entry::Typed));
        const QString file = copy.expectedFolder + u'/' + copy.pid + QStringLiteral(".bf2");
        QVERIFY2(XDesktop::waitFor([&] { return QFile::exists(file); }, 10000),
                 qPrintable(copy.name + QStringLiteral(": no ") + file));
        walk.keepScreenshot(QStringLiteral("finish"));
    }

    void sendAndClose(Copy& copy, const QString& file)
    {
        QVERIFY(walkOf(copy).click(road::kSend));
        QVERIFY(XDesktop::waitFor([&] { return peer_.storedMessages().size() == 1; }, 20000));
        QFile sent(file);
        QVERIFY(sent.open(QIODevice::ReadOnly));
        QCOMPARE(SmtpPeer::LastPartBytes(peer_.storedMessages().constFirst()), sent.readAll());
        QVERIFY(desktop_.answerBox(copy.program->pid(), kNotice, "Return", 10000));
        closeByTheSystem(copy, file);
    }

    // Alt+F4 deletes the file this run wrote, where it wrote it.
    void closeByTheSystem(Copy& copy, const QString& file)
    {
        QVERIFY(QFile::exists(file));
        QVERIFY(XDesktop::activate(copy.window));
        QVERIFY(XDesktop::pressKey("alt+F4"));
        QVERIFY(copy.program->waitForEnd(10000));
        QVERIFY2(!QFile::exists(file), qPrintable(file));
    }

    XDesktop desktop_;
    QTemporaryDir scratch_;
    SmtpPeer peer_{QStringList{}};
    QString home_;
    QString player_;
    QString installed_;
    QString portable_;
    bool packagesInstalled_ = false;
};

QTEST_GUILESS_MAIN(InstalledTest)
#include "test_installed.moc"
