/*
 * Times start-up to first paint: an event filter on the watched widget acts at its first Paint
 * event. It subtracts the process start time from the system uptime, both read from /proc, and
 * prints the difference in milliseconds with the resident set size in kilobytes. It then queues a
 * quit.
 */
#include "probe.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTextStream>
#include <unistd.h>

namespace {

// Seconds since boot at which this process started, from /proc.
double ProcessStartSeconds()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray line = stat.readAll();
    // Field 22 (starttime) counts from the field after the command's closing parenthesis.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // After the split, index 0 is field 3 (state), so field 22 sits at index 19. Its clock ticks
    // divided by ticks per second give seconds.
    return fields.value(19).toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double UptimeSeconds()
{
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!uptime.open(QIODevice::ReadOnly)) {
        return 0;
    }
    return uptime.readAll().split(' ').value(0).toDouble();
}

long ResidentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            // A line such as "VmRSS:    12345 kB" yields 12345. A missing line gives 0.
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return 0;
}

class FirstPaint : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The quit is queued, so further paints can arrive before it runs; the flag keeps the
        // report to one line.
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            const double ms = (UptimeSeconds() - ProcessStartSeconds()) * 1000.0;
            QTextStream(stdout) << qRound(ms) << ' ' << ResidentKilobytes() << Qt::endl;
            // Queued, so the current paint completes before the event loop ends.
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        // Returning false lets the widget paint as usual.
        return false;
    }

private:
    bool reported_ = false;
};

} // namespace

void ReportFirstPaint(QWidget* watched)
{
    // The filter is parented to the watched widget and is deleted with it.
    watched->installEventFilter(new FirstPaint(watched));
}
