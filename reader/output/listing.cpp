/*
 * Prints the command's applications in three ways: the text of each under a header line, a
 * one-line verdict each for --check, or a CSV table. Each way walks the applications through
 * EveryApplication and returns its result. The CSV path uses CsvTable to put message columns
 * before CsvHeader's and a Banned column after them. It writes the header only when the first row
 * comes or the walk ends.
 */
#include "reader/output/listing.h"

#include "reader/checks/verdict.h"
#include "reader/output/csv.h"
#include "reader/text/safetext.h"

#include <iostream>
#include <utility>

namespace tarvelin {

bool PrintMailboxes(const ReaderCommand& command, const Reading& reading)
{
    return EveryApplication(command, reading, [](const Application& application) {
        if (!application.file.error) {
            std::cout << "==> " << Describe(application.origin) << " <==\n"
                      << ReadableUtf8(application.file.text.text) << '\n';
        }
        // Standard output is flushed before problems are reported, so the text already printed
        // comes out ahead of them.
        if (!IsSound(application)) {
            std::cout << std::flush;
            ReportProblems(application);
        }
    });
}

bool CheckApplications(const ReaderCommand& command, const Reading& reading)
{
    return EveryApplication(command, reading, [](const Application& application) {
        std::cout << Describe(application.origin) << ": "
                  << (IsSound(application)
                          ? "OK"
                          : OneLineUtf8(JoinFindings(English(AllFindings(application)))))
                  << '\n';
    });
}

std::string CsvTable::Header() const
{
    std::vector<std::string> header = CsvHeader();
    // Message columns go first and Banned last; Row builds its cells in the same order so they
    // line up.
    if (fromMail_) {
        header = Concatenated(MessageCsvHeader(), header);
    }
    if (withBans_) {
        header.emplace_back("Banned");
    }
    return CsvRecord(header);
}

std::string CsvTable::Row(const Application& application) const
{
    // A file that failed to read gives an empty string, so no line is written; the caller still
    // reports its problems.
    if (application.file.error) {
        return {};
    }
    std::vector<std::string> row =
        CsvRow(OneLineUtf8(application.origin.file), application.file.entries,
               English(AllFindings(application)));
    if (fromMail_) {
        row = Concatenated(MessageCsvFields(application.origin), row);
    }
    if (withBans_) {
        row.push_back(JoinFindings(application.banned));
    }
    return CsvRecord(row);
}

bool CsvApplications(const ReaderCommand& command, const Reading& reading)
{
    // Any input other than plain files comes from mail, so the message columns are added.
    const CsvTable table(command.input != ReaderInput::Files, reading.bans.has_value());
    // The header comes with the first row, so that a read that fails before any (a server's
    // fault) leaves no table behind that looks whole.
    bool headed = false;
    const auto head = [&] {
        if (!std::exchange(headed, true)) {
            std::cout << table.Header();
        }
    };
    const bool sound = EveryApplication(command, reading, [&](const Application& application) {
        head();
        std::cout << table.Row(application);
        if (!IsSound(application)) {
            ReportProblems(application);
        }
    });
    // Called again after the walk so a run with no applications still prints the header;
    // std::exchange makes this do nothing once a row has printed it.
    head();
    return sound;
}

} // namespace tarvelin
