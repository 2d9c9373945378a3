#include "app/probe.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>
#if defined(Q_OS_LINUX)
#include <unistd.h>
#endif

namespace tarvelin::probe {

namespace {

QByteArray ReadProcFile(const char* name)
{
    QFile file(QString::fromLatin1(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Milliseconds since this process was started: from the instant its starter recorded in
// TARVELIN_PROBE_SPAWNED (nanoseconds since the epoch) when there is one, else from /proc, whose
// record of the start has 10 ms steps.
long long SinceProcessStart()
{
    const QByteArray spawned = qgetenv("TARVELIN_PROBE_SPAWNED");
    if (!spawned.isEmpty()) {
        const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        return (now.count() - spawned.toLongLong()) / 1'000'000;
    }
#if defined(Q_OS_LINUX)
    const QByteArray stat = ReadProcFile("/proc/self/stat");
    // Field 22 (starttime) counts from the field after the command's closing parenthesis.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double started = fields.value(19).toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK));
    const double uptime = ReadProcFile("/proc/uptime").split(' ').value(0).toDouble();
    return qRound64((uptime - started) * 1000.0);
#else
    return 0;
#endif
}

long long ResidentKilobytes()
{
    for (const QByteArray& line : ReadProcFile("/proc/self/status").split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

// The longest time between two turns of the event loop, sampled every 10 ms.
class StallWatch : public QObject
{
public:
    StallWatch(int seconds, QObject* parent) : QObject(parent)
    {
        constexpr int kSampleMs = 10;
        sampler_.setInterval(kSampleMs);
        connect(&sampler_, &QTimer::timeout, this,
                [this] { longest_ = std::max(longest_, sinceLast_.restart()); });
        sinceLast_.start();
        sampler_.start();
        QTimer::singleShot(seconds * 1000, this, [this] {
            sampler_.stop();
            Report("stall", longest_);
        });
    }

private:
    QTimer sampler_;
    QElapsedTimer sinceLast_;
    qint64 longest_ = 0;
};

class FirstPaint : public QObject
{
public:
    FirstPaint(QWidget* watched, const char* event, int watchSeconds)
        : QObject(watched), event_(event), watchSeconds_(watchSeconds)
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Read once the whole window is painted and flushed, children included.
            QTimer::singleShot(0, this, [this] {
                Report(event_, ResidentKilobytes());
                new StallWatch(watchSeconds_, QCoreApplication::instance());
            });
        }
        return false;
    }

private:
    const char* event_;
    int watchSeconds_;
};

} // namespace

bool Enabled()
{
    static const bool enabled = qEnvironmentVariableIntValue("TARVELIN_PROBE") == 1;
    return enabled;
}

void Report(const char* event, long long value)
{
    std::fprintf(stderr, "probe %s %lld %lld\n", event, SinceProcessStart(), value);
    std::fflush(stderr);
}

void ReportFirstPaint(QWidget* watched, const char* event, int watchSeconds)
{
    new FirstPaint(watched, event, watchSeconds);
}

} // namespace tarvelin::probe
