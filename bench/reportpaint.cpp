// Opens a report written by tarvelin-read --html in the browser engine, as an administrator's
// browser would, and prints how long its rows take to reach the screen: milliseconds from the
// load request to the start of the first frame after the first row of the table
// #applications stands, for a cold engine, then the median of reloads, then their count
// ("COLD RELOAD RUNS"). Any page with such a table can be timed, so a yardstick page too. With
// --screenshot it saves the window instead, after the whole table is in and, with --hash, the page
// has followed that fragment.
// Usage: bench-reportpaint [--runs N] REPORT
//        bench-reportpaint --screenshot PNG [--hash FRAGMENT] [--size WxH] REPORT
#include <QApplication>
#include <QDateTime>
#include <QQuickWindow>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kTimeoutMs = 60000;

QVariant Evaluate(QWebEnginePage* page, const QString& script)
{
    QVariant result;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    return QTest::qWaitFor([&] { return done; }, kTimeoutMs) ? result : QVariant();
}

// Polls `script` until it gives a number.
std::optional<double> WaitForNumber(QWebEnginePage* page, const QString& script)
{
    std::optional<double> number;
    const bool given = QTest::qWaitFor(
        [&] {
            const QVariant value = Evaluate(page, script);
            if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
                value.typeId() == QMetaType::LongLong) {
                number = value.toDouble();
            }
            return number.has_value();
        },
        kTimeoutMs);
    return given ? number : std::nullopt;
}

bool Load(QWebEngineView& view, const QUrl& url)
{
    bool finished = false;
    bool ok = false;
    const auto connection =
        QObject::connect(view.page(), &QWebEnginePage::loadFinished, [&](bool success) {
            finished = true;
            ok = success;
        });
    view.load(url);
    const bool loaded = QTest::qWaitFor([&] { return finished; }, kTimeoutMs);
    QObject::disconnect(connection);
    return loaded && ok;
}

// Watches each document from its creation, in a world of its own beside the page's, for the
// table's first row, and notes when the frame that shows it begins.
void WatchForRows(QWebEnginePage* page)
{
    QWebEngineScript watch;
    watch.setInjectionPoint(QWebEngineScript::DocumentCreation);
    watch.setWorldId(QWebEngineScript::ApplicationWorld);
    watch.setSourceCode(
        QStringLiteral("new MutationObserver((changes, observer) => {"
                       "  if (document.querySelector('#applications tbody tr')) {"
                       "    observer.disconnect();"
                       "    requestAnimationFrame(() => {"
                       "      window.rowsPainted = performance.timeOrigin + performance.now(); });"
                       "  }"
                       "}).observe(document, {childList: true, subtree: true});"));
    page->scripts().insert(watch);
}

// Milliseconds from the load request to the first frame after the table's first rows stand.
std::optional<double> RowsPainted(QWebEngineView& view, const QUrl& url)
{
    // Each run starts from an empty page, not from tearing down the last one.
    if (!Load(view, QUrl(QStringLiteral("about:blank")))) {
        return std::nullopt;
    }
    const double requested = double(QDateTime::currentMSecsSinceEpoch());
    if (!Load(view, url)) {
        return std::nullopt;
    }
    const std::optional<double> painted = WaitForNumber(view.page(), "window.rowsPainted");
    return painted ? std::optional(*painted - requested) : std::nullopt;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

int Time(QWebEngineView& view, const QUrl& url, int runs)
{
    const std::optional<double> cold = RowsPainted(view, url);
    std::vector<double> reloads;
    for (int i = 0; i < runs; ++i) {
        if (const auto ms = RowsPainted(view, url)) {
            reloads.push_back(*ms);
        }
    }
    if (!cold || reloads.empty()) {
        std::fprintf(stderr, "bench-reportpaint: the report did not load or show its rows\n");
        return 1;
    }
    std::printf("%.0f %.0f %zu\n", *cold, Median(reloads), reloads.size());
    return 0;
}

int Screenshot(QWebEngineView& view, const QUrl& url, const QString& hash, const QString& png)
{
    if (!Load(view, url)) {
        return 1;
    }
    if (!WaitForNumber(view.page(),
                       "document.documentElement.dataset.state === 'done' ? 1 : null")) {
        return 1;
    }
    if (!hash.isEmpty()) {
        Evaluate(view.page(), "location.hash = " + QString("'%1'").arg(hash) + "; 0");
    }
    QTest::qWait(500);
    return view.grab().save(png) ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // Chromium's sandbox cannot start as root; renders in software as on a machine without GL.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QStringList arguments = QApplication::arguments().mid(1);
    const auto take = [&](const QString& option, const QString& fallback) {
        const qsizetype at = arguments.indexOf(option);
        if (at < 0 || at + 1 >= arguments.size()) {
            return fallback;
        }
        const QString value = arguments.takeAt(at + 1);
        arguments.removeAt(at);
        return value;
    };
    const int runs = take("--runs", "5").toInt();
    const QString png = take("--screenshot", {});
    const QString hash = take("--hash", {});
    const QStringList size = take("--size", "1400x900").split(u'x');
    if (arguments.size() != 1 || size.size() != 2) {
        std::fprintf(stderr, "usage: bench-reportpaint [--runs N | --screenshot PNG [--hash "
                             "FRAGMENT] [--size WxH]] REPORT\n");
        return 2;
    }
    QWebEngineView view;
    view.resize(size[0].toInt(), size[1].toInt());
    WatchForRows(view.page());
    view.show();
    const QUrl url = QUrl::fromLocalFile(arguments.front());
    return png.isEmpty() ? Time(view, url, std::max(runs, 1)) : Screenshot(view, url, hash, png);
}
