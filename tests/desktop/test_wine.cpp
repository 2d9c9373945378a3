// The players' Windows program as they meet it, under Wine: the portable zip unpacked into a
// folder with a Cyrillic name and walked through by real input under openbox, from the welcome
// page to the mail; the window at 144 DPI on a 1920 x 1080 screen (the installer is
// test_wineinstall's). The zip comes from scripts/package-windows.sh; without it the test says it
// is skipped.
#include "../delivery/smtppeer.h"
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

const QString kTitle = QStringLiteral("Tarvelin");
const char* const kKeyText = "11 -2 33 -44 55 -66 77 -88";
using road::kWindowSize;

// A Windows path of this machine's file, as Wine maps the Unix root to Z:.
QString WindowsPath(const QString& path)
{
    return QStringLiteral("Z:") + QDir::toNativeSeparators(path).replace(u'/', u'\\');
}

// Whether two pictures differ in any pixel.
bool Differ(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_RGB32) != b.convertToFormat(QImage::Format_RGB32);
}

} // namespace

class WineTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        const QString dist = qEnvironmentVariable("TARVELIN_WINDOWS_PACKAGES");
        zip_ = dist + QStringLiteral(".zip");
        if (!QFile::exists(zip_)) {
            QSKIP(qPrintable(QStringLiteral("no Windows zip at %1: scripts/package-windows.sh "
                                            "makes it")
                                 .arg(zip_)));
        }
        QVERIFY2(desktop_.error().isEmpty(), qPrintable(desktop_.error()));
        QVERIFY(scratch_.isValid());
        QVERIFY2(peer_.port() != 0, qPrintable(peer_.startError()));
    }

    void playerWalksTheWholeRoadUnderWine()
    {
        // A player's folders often carry Cyrillic names: the program's and the settings'.
        const QString programDir = unpacked(QStringLiteral("Игрок/Загрузки"));
        QVERIFY(!programDir.isEmpty());
        QVERIFY2(QFile::exists(programDir + QStringLiteral("/tarvelin.exe")),
                 qPrintable(programDir));
        const QString settings = writeSettings(QStringLiteral("Настройки игрока"));
        QVERIFY(!settings.isEmpty());

        WinePrefix prefix(scratch_.filePath(QStringLiteral("road-prefix")));
        QVERIFY(prefix.create());
        std::unique_ptr<Program> program =
            prefix.start(programDir + QStringLiteral("/tarvelin.exe"), scratch_.path(),
                         {QStringLiteral("TARVELIN_CONFIG=") + WindowsPath(settings)});
        QVERIFY2(program->waitForReport("welcome-painted", 60000), qPrintable(program->output()));
        const std::uint32_t window = desktop_.findWindow(program->pid(), kTitle, 20000);
        QVERIFY2(window != 0, "no window named Tarvelin");

        // Frameless, at its size, with its caption.
        QVERIFY(XDesktop::waitFor([&] { return desktop_.isViewable(window); }, 10000));
        QCOMPARE(desktop_.geometry(window).size(), kWindowSize);
        QCOMPARE(desktop_.frameExtents(window), (QList<std::uint32_t>{0, 0, 0, 0}));
        QCOMPARE(desktop_.windowName(window), kTitle);
        const QPoint origin = desktop_.rootPosition(window);
        WindowWalk walk(desktop_, origin, QStringLiteral("wine-"));
        walk.keepScreenshot(QStringLiteral("1-welcome"));

        // The rules: the countdown runs, and "Далее" stays grey and does nothing.
        QVERIFY(program->waitForReport("warm-done", 30000));
        QVERIFY(walk.click(road::kBegin));
        QVERIFY2(program->waitForValue("countdown", 175, 15000), qPrintable(program->output()));
        const QRect page(origin, QSize(kWindowSize.width(), road::kNextPicture.top()));
        const QRect nextPicture = road::kNextPicture.translated(origin);
        const QImage rules = desktop_.grab(page);
        const QImage greyNext = desktop_.grab(nextPicture);
        QVERIFY(walk.click(road::kNext));
        QTest::qWait(1000);
        QVERIFY2(!Differ(desktop_.grab(page), rules), "a grey Далее left the rules page");
        walk.keepScreenshot(QStringLiteral("2-rules"));
        QVERIFY2(program->waitForValue("countdown", 0, road::kReadingTimeMs),
                 qPrintable(program->output()));
        QVERIFY(
            XDesktop::waitFor([&] { return Differ(desktop_.grab(nextPicture), greyNext); }, 5000));

        // The questionnaire, the name and the city in Cyrillic; the test, every answer right.
        QVERIFY(walk.reachFinish({QStringLiteral("Sniper"), QStringLiteral("43215"),
                                  QStringLiteral("Иван Петров"), QStringLiteral("Москва")},
                                 Entry::Pasted));

        // The finish page writes the file beside the program; the reader gets back what was
        // typed and scored.
        const QString file = programDir + QStringLiteral("/43215.bf2");
        QVERIFY2(XDesktop::waitFor([&] { return QFile::exists(file); }, 10000), qPrintable(file));
        QTest::qWait(500);
        walk.keepScreenshot(QStringLiteral("5-finish"));
        QString text;
        QVERIFY(
            RunToEnd(qEnvironmentVariable("TARVELIN_BIN_DIR") + QStringLiteral("/tarvelin-read"),
                     {QStringLiteral("--key"), QString::fromLatin1(kKeyText), file}, {}, &text));
        for (const QString& line :
             {QStringLiteral("Nick=Sniper"), QStringLiteral("PID=43215"),
              QStringLiteral("Name=Иван Петров"), QStringLiteral("City=Москва"),
              QStringLiteral("AgeYears=20"), QStringLiteral("UserScore=200")}) {
            QVERIFY2(text.contains(u'\n' + line + u'\n'), qPrintable(line + u'\n' + text));
        }

        // Send: exactly one message, the file its attachment byte for byte.
        QVERIFY(walk.click(road::kSend));
        QVERIFY(XDesktop::waitFor([&] { return !peer_.storedMessages().isEmpty(); }, 30000));
        QTest::qWait(1000);
        QCOMPARE(peer_.storedMessages().size(), 1);
        QFile sent(file);
        QVERIFY(sent.open(QIODevice::ReadOnly));
        QCOMPARE(SmtpPeer::LastPartBytes(peer_.storedMessages().constFirst()), sent.readAll());
        QVERIFY(desktop_.answerBox(program->pid(), QStringLiteral("Уведомление"), "Return", 10000));

        // Alt+F4 deletes the file and ends the program.
        QVERIFY(XDesktop::activate(window));
        QVERIFY(XDesktop::pressKey("alt+F4"));
        QVERIFY(program->waitForEnd(15000));
        QVERIFY2(!QFile::exists(file), qPrintable(file));
    }

    void windowFitsAt144DpiOnAFullHdScreen()
    {
        // A screen of its own, at 144 DPI (150 %): the window at that scale would be 1515 x
        // 1115, taller than the screen.
        QProcess screen;
        screen.start(QStringLiteral("Xvfb"),
                     {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                      QStringLiteral("0"), QStringLiteral("1920x1080x24"),
                      QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(screen.waitForReadyRead(20000));
        const QString display = u':' + QString::fromLatin1(screen.readLine()).trimmed();
        const QByteArray testDisplay = qgetenv("DISPLAY");
        qputenv("DISPLAY", display.toLatin1());
        {
            XDesktop fullHd;
            qputenv("DISPLAY", testDisplay);
            QVERIFY2(fullHd.error().isEmpty(), qPrintable(fullHd.error()));

            WinePrefix prefix(scratch_.filePath(QStringLiteral("dpi-prefix")));
            QVERIFY(prefix.create());
            QVERIFY(prefix.wine(
                {QStringLiteral("reg"), QStringLiteral("add"),
                 QStringLiteral("HKCU\\Control Panel\\Desktop"), QStringLiteral("/v"),
                 QStringLiteral("LogPixels"), QStringLiteral("/t"), QStringLiteral("REG_DWORD"),
                 QStringLiteral("/d"), QStringLiteral("144"), QStringLiteral("/f")}));
            const QString programDir = unpacked(QStringLiteral("dpi"));
            QVERIFY(!programDir.isEmpty());
            std::unique_ptr<Program> program =
                prefix.start(programDir + QStringLiteral("/tarvelin.exe"), scratch_.path(),
                             {QStringLiteral("DISPLAY=") + display});
            QVERIFY2(program->waitForReport("welcome-painted", 60000),
                     qPrintable(program->output()));
            const std::uint32_t window = fullHd.findWindow(program->pid(), kTitle, 20000);
            QVERIFY(window != 0);
            QVERIFY(XDesktop::waitFor([&] { return fullHd.isViewable(window); }, 10000));
            const QRect placed = fullHd.geometry(window);
            const QRect area = fullHd.workArea();
            if (!qEnvironmentVariableIsEmpty("TARVELIN_SCREENSHOT_DIR")) {
                fullHd.grab(QRect(0, 0, 1920, 1080))
                    .save(qEnvironmentVariable("TARVELIN_SCREENSHOT_DIR") +
                          QStringLiteral("/wine-144dpi-1920x1080.png"));
            }
            QVERIFY2(area.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(placed.x())
                                                           .arg(placed.y())
                                                           .arg(placed.width())
                                                           .arg(placed.height())));
            // Larger than at 96 DPI, in the window's own proportions.
            QVERIFY(placed.width() > kWindowSize.width());
            QVERIFY(qAbs(placed.width() * kWindowSize.height() -
                         placed.height() * kWindowSize.width()) <= 2 * kWindowSize.width());
            program->process().kill();
        }
        screen.terminate();
        screen.waitForFinished(5000);
    }

private:
    // Writes the test's settings, the local mail server and a key of its own, into `folder`;
    // the file's path, empty when it could not be written.
    QString writeSettings(const QString& folder)
    {
        const QString dir = scratch_.filePath(folder);
        QFile settings(dir + QStringLiteral("/tarvelin.ini"));
        if (!QDir().mkpath(dir) || !settings.open(QIODevice::WriteOnly)) {
            return {};
        }
        settings.write(QStringLiteral("[Mail]\nHost=127.0.0.1\nPort=%1\nConnectTimeoutMs=5000\n"
                                      "[ApplicationFile]\nKey=%2\n")
                           .arg(peer_.port())
                           .arg(QString::fromLatin1(kKeyText))
                           .toUtf8());
        return settings.fileName();
    }

    // The zip unpacked into the scratch folder `name`; the folder of its programs, empty when
    // the zip could not be unpacked there.
    QString unpacked(const QString& name)
    {
        const QString folder = scratch_.filePath(name);
        if (!QDir().mkpath(folder) ||
            !RunToEnd(QStringLiteral("unzip"),
                      {QStringLiteral("-q"), zip_, QStringLiteral("-d"), folder})) {
            return {};
        }
        return folder + u'/' + QFileInfo(zip_).completeBaseName();
    }

    XDesktop desktop_;
    QTemporaryDir scratch_;
    SmtpPeer peer_{QStringList{}};
    QString zip_;
};

QTEST_GUILESS_MAIN(WineTest)
#include "test_wine.moc"
