/*
 * Implements --duplicates. ListDuplicates collects a Listing for each application whose file read
 * without error and calls ReportProblems for unsound ones. It then hands the listings to
 * GroupDuplicates and prints the groups as text or CSV. Groups hold indices into the listings
 * vector, so both printers take both and look each member up. They share ListingFields and
 * TimeText, and the CSV form adds the message columns and, when a ban list was read, a Banned
 * column.
 */
#include "reader/output/duplicatelist.h"

#include "reader/checks/duplicates.h"
#include "reader/checks/verdict.h"
#include "reader/output/csv.h"
#include "reader/text/safetext.h"

#include <iostream>

namespace tarvelin {

namespace {

// A zero time is shown as "no date" rather than as the epoch.
std::string TimeText(std::int64_t time)
{
    return time == 0 ? "no date" : UtcTimeText(time);
}

// The order is fixed: PrintText reads fields[0] to fields[3] as nick, PID, MAC and HWID, and the
// CSV header names them in this order.
std::vector<std::string> ListingFields(const Listing& listing)
{
    return {ReadableUtf8(listing.nick), ReadableUtf8(listing.identity.pid),
            ReadableUtf8(listing.identity.mac), ReadableUtf8(listing.identity.hwid)};
}

void PrintText(const std::vector<Listing>& listings, const std::vector<DuplicateGroup>& groups)
{
    // With no groups only this line is printed, while the CSV form prints just its header.
    if (groups.empty()) {
        std::cout << "No applications share an HWID, a MAC or a PID.\n";
    }
    // Groups are numbered from 1, with a blank line between groups but none before the first.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        std::cout << (g == 0 ? "" : "\n") << "Group " << g + 1 << ": "
                  << JoinFindings(groups[g].shared) << '\n';
        for (const std::size_t member : groups[g].members) {
            const Listing& listing = listings[member];
            const std::vector<std::string> fields = ListingFields(listing);
            std::cout << "  " << TimeText(listing.origin.time) << "  " << Describe(listing.origin)
                      << "\n    Nick " << fields[0] << ", PID " << fields[1] << ", MAC "
                      << fields[2] << ", HWID " << fields[3] << '\n';
            if (!listing.banned.empty()) {
                std::cout << "    Banned: " << OneLineUtf8(JoinFindings(listing.banned)) << '\n';
            }
        }
    }
}

void PrintCsv(const std::vector<Listing>& listings, const std::vector<DuplicateGroup>& groups,
              bool withBans)
{
    // Column order: Group, Shared, Time, the four message columns, File, Nick, PID, MAC, HWID,
    // then Banned when a ban list was read. Each row below is built in the same order.
    std::vector<std::string> header =
        Concatenated(Concatenated({"Group", "Shared", "Time"}, MessageCsvHeader()),
                     {"File", "Nick", "PID", "MAC", "HWID"});
    if (withBans) {
        header.emplace_back("Banned");
    }
    std::cout << CsvRecord(header);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (const std::size_t member : groups[g].members) {
            const Listing& listing = listings[member];
            // Every member row repeats its group's number and shared findings, so each CSV line
            // stands on its own.
            const std::vector<std::string> head = {std::to_string(g + 1),
                                                   JoinFindings(groups[g].shared),
                                                   TimeText(listing.origin.time)};
            std::vector<std::string> row =
                Concatenated(Concatenated(Concatenated(head, MessageCsvFields(listing.origin)),
                                          {OneLineUtf8(listing.origin.file)}),
                             ListingFields(listing));
            if (withBans) {
                row.push_back(JoinFindings(listing.banned));
            }
            std::cout << CsvRecord(row);
        }
    }
}

} // namespace

bool ListDuplicates(const ReaderCommand& command, const Reading& reading, bool asCsv)
{
    std::vector<Listing> listings;
    // Every application is visited, including failed ones: those are left out of grouping but
    // still count in the returned result.
    const bool sound = EveryApplication(command, reading, [&](const Application& application) {
        if (!application.file.error) {
            listings.push_back(ListingOf(application));
        }
        if (!IsSound(application)) {
            ReportProblems(application);
        }
    });
    // Grouping needs the whole set, so nothing is printed until every application has been read.
    const std::vector<DuplicateGroup> groups = GroupDuplicates(listings);
    if (asCsv) {
        PrintCsv(listings, groups, reading.bans.has_value());
    } else {
        PrintText(listings, groups);
    }
    return sound;
}

} // namespace tarvelin
