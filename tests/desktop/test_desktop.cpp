// The shipped program on a real desktop (Xvfb with openbox), watched through the X server and
// driven by real input.
#include "program.h"
#include "xdesktop.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace tarvelin;

namespace {

constexpr int kWidth = 1010;
constexpr int kHeight = 743;
const QString kTitle = QStringLiteral("Tarvelin");
// How long a fade's steps are watched for. A fade takes 0.7 s, but its 15 ms steps come later
// under the sanitizers on a machine busy with other tests (one took over 5 s to reach half way).
constexpr int kFadeWatchMs = 30000;

// A window's opacity as the 8-bit level the program set (the X property scales it to 32 bits).
int OpacityLevel(std::uint32_t value)
{
    return qRound(value / 16843009.0);
}

// The levels one window received, in order (the window manager may echo them on its frame).
std::vector<int> Levels(const std::vector<XDesktop::PropertyChange>& changes, std::uint32_t window)
{
    std::vector<int> levels;
    for (const XDesktop::PropertyChange& change : changes) {
        if (change.window == window) {
            levels.push_back(OpacityLevel(change.value));
        }
    }
    return levels;
}

// Whether `levels` are the steps from `from` to `to`, one change each. A level is read when its
// change has been seen, so it may already be a later step's; it is never an earlier one.
bool AreSteps(const std::vector<int>& levels, int from, int to, int step)
{
    if (levels.size() != static_cast<std::size_t>((to - from) / step + 1) || levels.back() != to) {
        return false;
    }
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const int made = from + static_cast<int>(i) * step;
        const bool notEarlier = step > 0 ? levels[i] >= made : levels[i] <= made;
        if (!notEarlier || levels[i] % step != 0) {
            return false;
        }
    }
    return true;
}

QByteArray Text(const std::vector<int>& levels)
{
    QByteArray text;
    for (int level : levels) {
        text += QByteArray::number(level) + ' ';
    }
    return text;
}

bool Reached(const std::vector<XDesktop::PropertyChange>& changes, int level)
{
    return std::any_of(changes.cbegin(), changes.cend(),
                       [level](const auto& change) { return OpacityLevel(change.value) == level; });
}

QStringList MappedLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    QStringList libraries;
    if (maps.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QString path = QString::fromUtf8(line).section(u' ', -1);
            if (path.contains(QLatin1String(".so")) && !libraries.contains(path)) {
                libraries << path;
            }
        }
    }
    return libraries;
}

// The command lines of the direct children of a process.
QStringList ChildCommandLines(qint64 pid)
{
    QStringList commandLines;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // The parent's id is the second field after the command's closing parenthesis.
        const QByteArray fields = stat.readAll();
        const qint64 parent =
            fields.mid(fields.lastIndexOf(')') + 2).split(' ').value(1).toLongLong();
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (parent == pid && commandLine.open(QIODevice::ReadOnly)) {
            commandLines << QString::fromUtf8(commandLine.readAll().replace('\0', ' '));
        }
    }
    return commandLines;
}

// Libraries of a GL implementation and of the web engine. (Qt GUI itself links the small
// vendor-neutral GL dispatchers, libGLX, libEGL and libOpenGL, which load no driver.)
QStringList HeavyLibraries(const QStringList& libraries)
{
    static const QRegularExpression heavy(
        QStringLiteral("/(libGLX_|libEGL_|libLLVM|libgallium|[^/]*_dri\\.so|libQt6WebEngine|"
                       "libQt6Quick|libQt6OpenGL)"));
    return libraries.filter(heavy);
}

} // namespace

class DesktopTest : public QObject
{
    Q_OBJECT

private:
    XDesktop* desktop_ = nullptr;

    // Starts the program and waits for its window to stand on the desktop, faded in.
    std::uint32_t startShown(Program& program)
    {
        const std::uint32_t window = desktop_->findWindow(program.pid(), kTitle, 10000);
        if (window != 0) {
            program.waitForReport("warm-done", 10000);
        }
        return window;
    }

    QPoint onWindow(std::uint32_t window, QPoint point) const
    {
        return desktop_->rootPosition(window) + point;
    }

private slots:
    void initTestCase()
    {
        desktop_ = new XDesktop;
        QVERIFY2(desktop_->error().isEmpty(), qPrintable(desktop_->error()));
        // The pointer rests away from where the window appears.
        QVERIFY(XDesktop::click(QPoint(0, 0)));
    }

    void cleanupTestCase() { delete desktop_; }

    void fadeInReachesTheWindowSystemStepByStep()
    {
        desktop_->watchNewWindows("_NET_WM_WINDOW_OPACITY");
        Program program;
        auto changes = desktop_->collectChanges(
            kFadeWatchMs, [](const auto& received) { return Reached(received, 245); });
        const std::uint32_t window = desktop_->findWindow(program.pid(), kTitle, 5000);
        std::erase_if(changes, [&](const auto& change) {
            // The window is created invisible; every step after that arrives as it is made.
            return change.window != window || OpacityLevel(change.value) == 0;
        });
        const std::vector<int> levels = Levels(changes, window);
        QVERIFY2(AreSteps(levels, 5, 245, 5), Text(levels));
        const std::uint32_t fadeMs = changes.back().serverTimeMs - changes.front().serverTimeMs;
        QVERIFY2(fadeMs < 3000, qPrintable(QStringLiteral("the fade-in took %1 ms").arg(fadeMs)));
    }

    void fadeOutGoesDownToTheEndThenTheProgramEnds()
    {
        Program program;
        const std::uint32_t window = startShown(program);
        QVERIFY(window != 0);
        desktop_->watchNewWindows("_NET_WM_WINDOW_OPACITY");
        // The program's window was created before this watch: watch it by its id.
        desktop_->watchWindow(window);
        QVERIFY(XDesktop::click(onWindow(window, QPoint(20 + 50, 692 + 21)))); // Exit1
        const auto changes = desktop_->collectChanges(
            kFadeWatchMs, [](const auto& received) { return Reached(received, 5); });
        const std::vector<int> levels = Levels(changes, window);
        QVERIFY2(AreSteps(levels, 240, 5, -5), Text(levels));
        QVERIFY(program.waitForEnd(5000));
        QCOMPARE(program.process().exitCode(), 0);
    }

    void newWindowTakesTheKeyboardSoReturnStarts()
    {
        Program program;
        const std::uint32_t window = startShown(program);
        QVERIFY(window != 0);
        // No click and no activation by the test: the window asks for the focus itself.
        QVERIFY(XDesktop::waitFor(
            [&] { return desktop_->activeWindow() == window && desktop_->hasInputFocus(window); },
            5000));
        QVERIFY(XDesktop::pressKey("Return")); // "Начать!"
        QVERIFY2(program.waitForReport("countdown", 5000), qPrintable(program.output()));
        // Alt+F4 keeps its meaning: the program ends.
        QVERIFY(XDesktop::pressKey("alt+F4"));
        QVERIFY(program.waitForEnd(10000));
    }

    void minimiseAndRestoreThreeTimesKeepsTheWindowAndPausesTheCountdown()
    {
        Program program;
        const std::uint32_t window = startShown(program);
        QVERIFY(window != 0);
        const QPoint place = desktop_->rootPosition(window);
        QVERIFY(desktop_->netWmState(window).contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")));
        QVERIFY(XDesktop::click(place + QPoint(868 + 62, 692 + 21))); // Begin1
        QVERIFY(program.waitForReport("countdown", 5000));

        for (int round = 1; round <= 3; ++round) {
            const QByteArray where = QByteArray("round ") + QByteArray::number(round);
            QVERIFY2(XDesktop::click(place + QPoint(954 + 12, 3 + 12)), where); // min2
            QVERIFY2(XDesktop::waitFor([&] { return desktop_->isIconic(window); }, 5000), where);
            QVERIFY2(
                !desktop_->netWmState(window).contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")),
                "a minimised window has a taskbar entry to be restored from");
            const int ticksWhenMinimised = program.reportCount("countdown");
            QThread::msleep(2500);
            QCOMPARE(program.reportCount("countdown"), ticksWhenMinimised);

            QVERIFY2(XDesktop::activate(window), where);
            QVERIFY2(
                XDesktop::waitFor(
                    [&] { return !desktop_->isIconic(window) && desktop_->isViewable(window); },
                    5000),
                where);
            // The restore must hold: nothing re-shows the window minimised afterwards.
            QThread::msleep(1500);
            QVERIFY2(!desktop_->isIconic(window) && desktop_->isViewable(window), where);
            QCOMPARE(desktop_->rootPosition(window), place);
            QVERIFY2(
                desktop_->netWmState(window).contains(QLatin1String("_NET_WM_STATE_SKIP_TASKBAR")),
                where);
            QVERIFY2(program.reportCount("countdown") > ticksWhenMinimised,
                     "the countdown runs again after the restore");
        }
    }

    void windowCarriesItsIconOnceTheWelcomePageStands()
    {
        Program program;
        const std::uint32_t window = startShown(program);
        QVERIFY(window != 0);
        QVERIFY(
            XDesktop::waitFor([&] { return desktop_->iconSize(window) == QSize(256, 256); }, 5000));
    }

    void welcomePageStandsWithoutGlOrWebEngineLibraries()
    {
        Program program;
        QVERIFY(program.waitForReport("welcome-painted", 10000));
        const QStringList before = HeavyLibraries(MappedLibraries(program.pid()));
        QVERIFY2(before.isEmpty(), qPrintable(before.join(u' ')));
        // Warming brings the web engine in afterwards, and still no GL driver.
        QVERIFY(program.waitForReport("warm-done", 10000));
        const QStringList after = HeavyLibraries(MappedLibraries(program.pid()));
        QVERIFY(!after.filter(QStringLiteral("libQt6WebEngineCore")).isEmpty());
        QVERIFY2(after.filter(QRegularExpression(QStringLiteral("LLVM|_dri|gallium"))).isEmpty(),
                 qPrintable(after.join(u' ')));
    }

    void withoutTheSandboxRenderersStartWithoutAZygote()
    {
        // The fixture runs the program with the sandbox off, as root must.
        Program program;
        QVERIFY(program.waitForReport("warm-done", 10000));
        QStringList children;
        QVERIFY(XDesktop::waitFor(
            [&] {
                children = ChildCommandLines(program.pid());
                return !children.filter(QStringLiteral("--type=renderer")).isEmpty();
            },
            10000));
        QVERIFY2(children.filter(QStringLiteral("--type=zygote")).isEmpty(),
                 qPrintable(children.join(u'\n')));
    }

    void windowFitsTheWorkAreaAtEveryScale_data()
    {
        QTest::addColumn<QString>("systemScale");
        for (const char* scale : {"1", "1.25", "1.5", "2"}) {
            QTest::newRow(scale) << QString::fromLatin1(scale);
        }
    }

    void windowFitsTheWorkAreaAtEveryScale()
    {
        QFETCH(QString, systemScale);
        Program program(QStringList{QStringLiteral("QT_SCALE_FACTOR=") + systemScale});
        QVERIFY(program.waitForReport("welcome-painted", 20000));
        const std::uint32_t window = desktop_->findWindow(program.pid(), kTitle, 10000);
        QVERIFY(window != 0);
        const QRect work = desktop_->workArea();
        const QRect placed = desktop_->geometry(window);
        QVERIFY2(work.contains(placed), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                       .arg(placed.x())
                                                       .arg(placed.y())
                                                       .arg(placed.width())
                                                       .arg(placed.height())));
        QVERIFY(qAbs(placed.center().x() - work.center().x()) <= 1);
        QVERIFY(qAbs(placed.center().y() - work.center().y()) <= 1);
        // The system's scale where the window fits at it, else as large as the work area.
        const qreal scale = systemScale.toDouble();
        const QSize atSystemScale = (QSizeF(kWidth, kHeight) * scale).toSize();
        const bool fitsAtSystemScale =
            atSystemScale.width() <= work.width() && atSystemScale.height() <= work.height();
        if (fitsAtSystemScale) {
            QVERIFY(qAbs(placed.width() - atSystemScale.width()) <= 1);
        } else {
            QVERIFY(placed.width() >= work.width() - 1 || placed.height() >= work.height() - 1);
        }
    }

    void errorBoxCarriesItsCaptionAlone()
    {
        QTemporaryDir dir;
        QFile settings(dir.filePath(QStringLiteral("tarvelin.ini")));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[Mail]\nPort=0\n");
        settings.close();
        Program program(QStringList{QStringLiteral("TARVELIN_CONFIG=") + settings.fileName()});
        const std::uint32_t box =
            desktop_->findWindow(program.pid(), QStringLiteral("Ошибка"), 10000);
        QVERIFY2(box != 0, "a box captioned exactly Ошибка");
        // The box takes the keyboard itself: no click and no activation by the test.
        QVERIFY(XDesktop::waitFor(
            [&] { return desktop_->activeWindow() == box && desktop_->hasInputFocus(box); }, 5000));
        QVERIFY(XDesktop::pressKey("Return"));
        QVERIFY(program.waitForEnd(5000));
        QCOMPARE(program.process().exitCode(), 2);
    }
};

QTEST_GUILESS_MAIN(DesktopTest)
#include "test_desktop.moc"
