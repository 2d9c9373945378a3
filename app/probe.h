#pragma once

class QWidget;

namespace tarvelin::probe {

// Measurements of the running program for the benchmarks and the desktop tests, switched on by
// the environment variable TARVELIN_PROBE=1 and silent otherwise. Each report is one line on
// standard error: "probe <event> <milliseconds since the process started> [details]".
bool Enabled();

// "probe <event> <milliseconds> <value>"
void Report(const char* event, long long value);

// Reports `event` once the first paint of `watched` is done and flushed, with the resident memory
// then in KiB, and from then on watches the event loop for `watchSeconds`: its longest stall is
// reported as "stall" with the stall's length in milliseconds.
void ReportFirstPaint(QWidget* watched, const char* event, int watchSeconds);

} // namespace tarvelin::probe
