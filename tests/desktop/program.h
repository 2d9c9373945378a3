#pragma once

#include <QProcess>
#include <QStringList>
#include <optional>

namespace tarvelin {

// The shipped program, build/bin/tarvelin, started from its own directory with its probe on, so
// that the test reads the probe's reports ("probe <event> <ms> <value>") from its output.
class Program
{
public:
    explicit Program(const QStringList& environment = {});
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    qint64 pid() const { return process_.processId(); }
    QProcess& process() { return process_; }

    // The value of the first report of `event`, waiting up to `timeoutMs` for it.
    std::optional<long long> waitForReport(const char* event, int timeoutMs);
    // How many reports of `event` have come so far.
    int reportCount(const char* event);

private:
    void readOutput();

    QProcess process_;
    QStringList reports_;
};

} // namespace tarvelin
