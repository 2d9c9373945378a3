#pragma once

#include "reader/output/report/report.h"
#include "reader/reading/reading.h"

#include <QString>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tarvelin {

// The reading was stopped by the administrator.
class ReadingCancelled : public std::runtime_error
{
public:
    ReadingCancelled() : std::runtime_error("the reading was cancelled") {}
};

// How far a reading on another thread has come, and whether it is to stop. The reading checks
// between applications and between batches of fetched messages, so that what it has kept (the
// IMAP cache) stays whole.
class DeskProgress
{
public:
    struct Figures
    {
        std::size_t applications = 0;
        std::size_t fetched = 0; // new IMAP messages fetched
        std::size_t toFetch = 0; // of how many; 0 while none are known
    };

    void Cancel() { cancelled_ = true; }
    // Throw ReadingCancelled once Cancel() has been called.
    void Found();
    void Fetched(std::size_t fetched, std::size_t total);
    Figures figures() const;
    // The figures as the window shows them: the messages fetched while they are fetched, then
    // the applications found.
    static QString Text(const Figures& figures);

private:
    void StopWhenCancelled() const;

    std::atomic<bool> cancelled_ = false;
    std::atomic<std::size_t> applications_ = 0;
    std::atomic<std::size_t> fetched_ = 0;
    std::atomic<std::size_t> toFetch_ = 0;
};

struct DeskResult
{
    ReportCounts counts;
    std::string csv; // as --csv writes it: the header, then a record per application with a text
};

// Reads the command's applications, telling `progress` of each, and writes their report to
// `reportFile` (as --html does). Throws ReadingCancelled, and what the reader throws: ImapError,
// FileError, SettingsError, UsageError.
DeskResult ReadForDesk(const ReaderCommand& command, Reading reading, DeskProgress& progress,
                       const QString& reportFile);

// What the window reads with: the settings' key and [Inbox], the ban list the command names, and
// `password` for the mailbox on its server where the settings and ~/.netrc give none.
Reading DeskReadingFor(const ReaderCommand& command, const Settings& settings,
                       const QString& password);

// A whole reading of the window, on its own thread: the program's settings (found from
// `programDir` as the reader finds them), then ReadForDesk.
DeskResult ReadSource(const ReaderCommand& command, const QString& password,
                      const std::filesystem::path& programDir, DeskProgress& progress,
                      const QString& reportFile);

// The CSV file's bytes: a UTF-8 byte order mark, by which spreadsheets know the encoding, then
// the CSV.
QByteArray CsvFileBytes(const std::string& csv);

} // namespace tarvelin
