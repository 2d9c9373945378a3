#pragma once

#include "reader/checks/duplicates.h"
#include "reader/reading/commandline.h"
#include "reader/reading/reading.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

// One application as the report keeps it.
struct ReportEntry
{
    std::int64_t time = 0; // when it came in (Origin::time); 0 unknown
    bool hasText = false;
    bool sound = true; // no findings but ban matches
    bool banned = false;
    std::optional<long long> score; // UserScore, when a whole number
    std::string row;                // its row in the page's data (JSON, UTF-8)
    std::string record;             // its record and origin (JSON, UTF-8)
};

// `index` is the application's place in reading order, by which the page names it.
ReportEntry ReportEntryOf(const Application& application, std::size_t index);

// Takes each piece of the page in turn.
using PageWriter = std::function<void(std::string_view)>;

// The parts of a page by name, each writing itself.
using PageParts = std::map<std::string, std::function<void()>, std::less<>>;

// Writes the template `page` with each {{name}} of a part replaced by what the part writes; braces
// around anything else, or never closed, are written as they stand.
void WriteFilled(std::string_view page, const PageParts& parts, const PageWriter& write);

// The report: one self-contained HTML page of the entries (in reading order; `listings` are
// theirs, for the duplicate groups) that shows them newest first, sortable and filterable by its
// own script, with the duplicate groups, the ban matches, each application's record and mail,
// and charts of the scores and the applications per day. `generated` is when it was written
// (seconds since 1970). Nothing from an application or a mail reaches the page but as escaped
// text; its Content-Security-Policy admits its own inline script and style only.
void WriteReportPage(const std::vector<ReportEntry>& entries, const std::vector<Listing>& listings,
                     bool withBans, std::int64_t generated, const PageWriter& write);

// The applications of a report as they are read, in reading order.
struct ReportContents
{
    std::vector<ReportEntry> entries;
    std::vector<Listing> listings; // the entries', for the duplicate groups

    void Add(const Application& application);
};

// The figures the report's summary shows.
struct ReportCounts
{
    std::size_t applications = 0;
    std::size_t withFindings = 0; // findings other than ban matches
    std::size_t banned = 0;
    std::size_t groups = 0;   // of duplicates
    std::size_t inGroups = 0; // the applications in them
};

ReportCounts CountReport(const std::vector<ReportEntry>& entries,
                         const std::vector<DuplicateGroup>& groups);

// Writes the report page of `contents` to `file` through a temporary file renamed into place,
// so that a failure leaves no part of a report; the file is its owner's alone. Throws FileError
// when it cannot be written.
void SaveReport(const QString& file, const ReportContents& contents, bool withBans,
                std::int64_t generated);

// --html: reads the command's applications and writes the report to the command's report file,
// through a temporary file renamed into place, so that a failed run leaves no part of a report.
// Problems go to standard error as with --csv. True when every application was sound; throws
// FileError when the report cannot be written.
bool WriteHtmlReport(const ReaderCommand& command, const Reading& reading);

} // namespace tarvelin
