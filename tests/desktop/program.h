#pragma once

#include <QProcess>
#include <QStringList>
#include <optional>

namespace tarvelin {

// How a program is started: which file, from where, as whom. By default the built program,
// build/bin/tarvelin, from its own directory, as the user running the test.
struct ProgramStart
{
    QString executable;
    QStringList arguments;
    QString workingDir;
    QStringList environment; // NAME=value, added to the test's own
    // Another user to run as (the test runs as root then): the program gets only a login's
    // environment, HOME, the display and `environment`.
    QString user;
    QString home;
};

// A program started with its probe on, so that the test reads the probe's reports
// ("probe <event> <ms> <value>") from its output.
class Program
{
public:
    explicit Program(const QStringList& environment = {});
    explicit Program(const ProgramStart& start);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    qint64 pid() const { return process_.processId(); }
    QProcess& process() { return process_; }

    // The value of the first report of `event`, waiting up to `timeoutMs` for it.
    std::optional<long long> waitForReport(const char* event, int timeoutMs);
    // Whether a report of `event` with `value` comes within `timeoutMs`.
    bool waitForValue(const char* event, long long value, int timeoutMs);
    // How many reports of `event` have come so far.
    int reportCount(const char* event);
    // Whether the program has ended, or ends within `timeoutMs`. Unlike QProcess's wait, true
    // for a program that ended while the test's event loop ran, as it does while xdotool types.
    bool waitForEnd(int timeoutMs);
    // Everything the program has written to its standard output and error so far.
    QString output();

private:
    void readOutput();

    QProcess process_;
    QStringList reports_;
    QString output_;
};

} // namespace tarvelin
