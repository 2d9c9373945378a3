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
        if (application.file.error.empty()) {
            std::cout << "==> " << Describe(application.origin) << " <==\n"
                      << ReadableUtf8(application.file.text.text) << '\n';
        }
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
                  << (IsSound(application) ? "OK"
                                           : OneLineUtf8(JoinFindings(AllFindings(application))))
                  << '\n';
    });
}

bool CsvApplications(const ReaderCommand& command, const Reading& reading)
{
    const bool fromMail = command.input != ReaderInput::Files;
    const bool withBans = reading.bans.has_value();
    std::vector<std::string> header = CsvHeader();
    if (fromMail) {
        header = Concatenated(MessageCsvHeader(), header);
    }
    if (withBans) {
        header.emplace_back("Banned");
    }
    // The header comes with the first row, so that a read that fails before any (a server's
    // fault) leaves no table behind that looks whole.
    bool headed = false;
    const auto head = [&] {
        if (!std::exchange(headed, true)) {
            std::cout << CsvRecord(header);
        }
    };
    const bool sound = EveryApplication(command, reading, [&](const Application& application) {
        head();
        if (application.file.error.empty()) {
            std::vector<std::string> row =
                CsvRow(OneLineUtf8(application.origin.file), application.file.entries,
                       AllFindings(application));
            if (fromMail) {
                row = Concatenated(MessageCsvFields(application.origin), row);
            }
            if (withBans) {
                row.push_back(JoinFindings(application.banned));
            }
            std::cout << CsvRecord(row);
        }
        if (!IsSound(application)) {
            ReportProblems(application);
        }
    });
    head();
    return sound;
}

} // namespace tarvelin
