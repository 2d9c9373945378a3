// The window's scale: the system's own when the window fits the work area at it, else the
// largest at which it fits; and the program's second start at that scale, which keeps the
// options Qt was given on the command line.
#include "app/screenfit.h"
#include "app/tform1.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <vector>

using namespace tarvelin;

namespace {

// A screen of the offscreen platform: its size in device pixels and the system's scale, given
// as the logical DPI (as X11 and Windows give it) or as the device pixel ratio (as Wayland and
// macOS do).
QJsonObject Screen(const QString& name, int x, QSize size, int logicalDpi, double pixelRatio = 1)
{
    return {{QStringLiteral("name"), name},
            {QStringLiteral("x"), x},
            {QStringLiteral("y"), 0},
            {QStringLiteral("width"), size.width()},
            {QStringLiteral("height"), size.height()},
            {QStringLiteral("logicalDpi"), logicalDpi},
            {QStringLiteral("dpr"), pixelRatio}};
}

// A folder for the offscreen platform's configuration below the working folder: the platform
// option splits at colons, so the file's name must not start with a drive's.
QTemporaryDir ConfigurationFolder()
{
    return QTemporaryDir(QStringLiteral("screens-XXXXXX"));
}

// Writes the offscreen platform's configuration of `screens` into `dir`; the platform option
// that names it.
QString OffscreenPlatform(const QTemporaryDir& dir, const QJsonArray& screens)
{
    const QString path =
        QDir::current().relativeFilePath(dir.filePath(QStringLiteral("screens.json")));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), screens}}).toJson());
    }
    return QStringLiteral("offscreen:configfile=") + path;
}

constexpr int kBaseDpi = 96;
const QSize kLaptop(1920, 1080);
const QSize kLargeScreen(2560, 1440);
const QSize kSmallScreen(1280, 720);

// The screens this test's own application sees, side by side.
const struct
{
    const char* name;
    QSize size;
    int logicalDpi;
    double pixelRatio;
} kScreens[] = {
    {"laptop at 100 %", kLaptop, kBaseDpi, 1},
    {"laptop at 150 %", kLaptop, 144, 1},
    {"large screen at 150 %", kLargeScreen, 144, 1},
    {"small screen at 100 %", kSmallScreen, kBaseDpi, 1},
    {"small screen, pixel ratio 2", kSmallScreen / 2, kBaseDpi, 2},
    {"portrait at 125 %", QSize(1200, 1920), 120, 1},
};

QJsonArray TestScreens()
{
    QJsonArray screens;
    int x = 0;
    for (const auto& screen : kScreens) {
        screens.append(Screen(QString::fromLatin1(screen.name), x, screen.size, screen.logicalDpi,
                              screen.pixelRatio));
        x += screen.size.width();
    }
    return screens;
}

const QScreen* ScreenNamed(const QString& name)
{
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name) {
            return screen;
        }
    }
    return nullptr;
}

#if defined(Q_OS_LINUX)
// The window's scale the program reports, in thousandths, for a fitted start at `scale`.
int Thousandths(double scale)
{
    return qRound(scale * 1000);
}

// The real program, started with `arguments` and its probe on, its reports read as they come.
class StartedProgram
{
public:
    StartedProgram(const QStringList& arguments, const QProcessEnvironment& environment)
    {
        QProcessEnvironment probed = environment;
        probed.insert(QStringLiteral("TARVELIN_PROBE"), QStringLiteral("1"));
        probed.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        process_.setProcessEnvironment(probed);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(qEnvironmentVariable("TARVELIN_BIN_DIR") + QStringLiteral("/tarvelin"),
                       arguments);
    }
    ~StartedProgram()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // The value of the probe's report `event`; none when the program ends or stays silent.
    std::optional<long long> report(const char* event)
    {
        const QByteArray prefix = QByteArray("probe ") + event + ' ';
        while (process_.state() != QProcess::NotRunning || process_.canReadLine()) {
            if (!process_.canReadLine() && !process_.waitForReadyRead(20000)) {
                return std::nullopt;
            }
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                output_ += line + '\n';
                if (line.startsWith(prefix)) {
                    return line.split(' ').value(3).toLongLong();
                }
            }
        }
        return std::nullopt;
    }

    qint64 pid() const { return process_.processId(); }
    const char* output() const { return output_.constData(); }

private:
    QProcess process_;
    QByteArray output_;
};

// A second X server, alive as long as this object.
class SecondDisplay
{
public:
    explicit SecondDisplay(QSize size)
    {
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"),
                       QStringLiteral("%1x%2x24").arg(size.width()).arg(size.height()),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        if (server_.waitForReadyRead(20000)) {
            name_ = u':' + QString::fromLatin1(server_.readLine()).trimmed();
        }
    }
    ~SecondDisplay()
    {
        server_.terminate();
        server_.waitForFinished(5000);
    }
    SecondDisplay(const SecondDisplay&) = delete;
    SecondDisplay& operator=(const SecondDisplay&) = delete;

    QString name() const { return name_; }

    // The windows of process `pid` on this display.
    QString windowsOf(qint64 pid) const
    {
        QProcess search;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), name_);
        search.setProcessEnvironment(environment);
        search.start(QStringLiteral("xdotool"),
                     {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--pid"), QString::number(pid)});
        search.waitForFinished(10000);
        return QString::fromLatin1(search.readAllStandardOutput()).trimmed();
    }

private:
    QProcess server_;
    QString name_;
};

// The environment of a program that has no X display to fall back on.
QProcessEnvironment WithoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR"}) {
        environment.remove(QString::fromLatin1(name));
    }
    return environment;
}

#endif

} // namespace

class ScreenFitTest : public QObject
{
    Q_OBJECT

private slots:
    void windowIsScaledToFitTheWorkArea_data()
    {
        QTest::addColumn<QSize>("workArea");
        QTest::addColumn<qreal>("systemScale");
        QTest::addColumn<qreal>("scale");
        const QSize laptop(1920, 1040); // 1920 x 1080 less a 40-pixel taskbar
        QTest::newRow("100 %: as it is") << laptop << 1.0 << 1.0;
        QTest::newRow("125 %: fits") << laptop << 1.25 << 1.25;
        QTest::newRow("150 %: as tall as the work area") << laptop << 1.5 << 1040.0 / 743;
        QTest::newRow("200 %: as tall as the work area") << laptop << 2.0 << 1040.0 / 743;
        QTest::newRow("exactly tall enough") << QSize(1920, 1114) << 1.5 << 1114.0 / 743;
        QTest::newRow("narrow screen: as wide as it") << QSize(1200, 1900) << 1.5 << 1200.0 / 1010;
        QTest::newRow("small screen at 100 %: smaller") << QSize(1366, 728) << 1.0 << 728.0 / 743;
        QTest::newRow("no work area known: the system's") << QSize() << 1.5 << 1.5;
    }

    void windowIsScaledToFitTheWorkArea()
    {
        QFETCH(QSize, workArea);
        QFETCH(qreal, systemScale);
        QFETCH(qreal, scale);
        QCOMPARE(FittingScale(QSize(1010, 743), workArea, systemScale), scale);
    }

    void qtScaleIsMultipliedToFitTheScreen_data()
    {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<qreal>("factor");
        QTest::newRow("fits at 100 %") << QStringLiteral("laptop at 100 %") << 1.0;
        QTest::newRow("too tall at 150 %")
            << QStringLiteral("laptop at 150 %") << 1080.0 / (743 * 1.5);
        QTest::newRow("fits at 150 %") << QStringLiteral("large screen at 150 %") << 1.0;
        QTest::newRow("too small at 100 %")
            << QStringLiteral("small screen at 100 %") << 720.0 / 743;
        QTest::newRow("too small, device pixels")
            << QStringLiteral("small screen, pixel ratio 2") << 720.0 / (743 * 2);
        QTest::newRow("too narrow at 125 %")
            << QStringLiteral("portrait at 125 %") << 1200.0 / (1010 * 1.25);
    }

    void qtScaleIsMultipliedToFitTheScreen()
    {
        QFETCH(QString, screen);
        QFETCH(qreal, factor);
        const QScreen* found = ScreenNamed(screen);
        QVERIFY2(found != nullptr, qPrintable(screen));
        QCOMPARE(ScaleFactorToFit(*found, kWindowSize), factor);
    }

#if defined(Q_OS_LINUX)
    void programStartsAgainOnThePlatformItWasGiven_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("logicalDpi");
        QTest::addColumn<int>("scale");
        QTest::newRow("fits at 150 %: no second start") << kLargeScreen << 144 << Thousandths(1.5);
        QTest::newRow("too tall at 150 %")
            << kLaptop << 144 << Thousandths(kLaptop.height() / 743.0);
        QTest::newRow("too small at 100 %")
            << kSmallScreen << kBaseDpi << Thousandths(kSmallScreen.height() / 743.0);
    }

    // Without the platform it was given, the second start would look for an X display and
    // find none.
    void programStartsAgainOnThePlatformItWasGiven()
    {
        QFETCH(QSize, size);
        QFETCH(int, logicalDpi);
        QFETCH(int, scale);
        const QTemporaryDir dir = ConfigurationFolder();
        const QString platform =
            OffscreenPlatform(dir, {Screen(QStringLiteral("only"), 0, size, logicalDpi)});
        StartedProgram program({QStringLiteral("-platform"), platform}, WithoutDisplay());
        const std::optional<long long> windowScale = program.report("window-scale");
        QVERIFY2(windowScale.has_value(), program.output());
        QVERIFY2(qAbs(*windowScale - scale) <= 1, program.output());
        QVERIFY2(program.report("welcome-painted").has_value(), program.output());
    }

    void programStartsAgainOnTheDisplayItWasGiven()
    {
        // 800 x 600: the window fits it only at 800 / 1010 of its size.
        const QSize size(800, 600);
        SecondDisplay display(size);
        QVERIFY(!display.name().isEmpty());
        StartedProgram program({QStringLiteral("-display"), display.name()},
                               QProcessEnvironment::systemEnvironment());
        const std::optional<long long> windowScale = program.report("window-scale");
        QVERIFY2(windowScale.has_value(), program.output());
        QVERIFY2(qAbs(*windowScale - Thousandths(size.width() / 1010.0)) <= 1, program.output());
        QVERIFY2(program.report("welcome-painted").has_value(), program.output());
        QVERIFY2(!display.windowsOf(program.pid()).isEmpty(), "no window on the given display");
    }
#endif
};

int main(int argc, char* argv[])
{
    const QTemporaryDir dir = ConfigurationFolder();
    std::vector<char*> arguments(argv, argv + argc);
    QByteArray platformOption = "-platform";
    QByteArray platform = OffscreenPlatform(dir, TestScreens()).toLocal8Bit();
    arguments.insert(arguments.begin() + 1, {platformOption.data(), platform.data()});
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    QGuiApplication app(count, arguments.data());
    ScreenFitTest test;
    return QTest::qExec(&test, count, arguments.data());
}

#include "test_screenfit.moc"
