#pragma once

#include "application/cipher.h"
#include "application/initext.h"
#include "reader/applications/applicationfile.h"
#include "reader/text/finding.h"

#include <span>
#include <string>
#include <vector>

namespace tarvelin {

// The sections and keys of the format in file order, taken from the writer's own text of a blank
// record (no [Comment] lines).
const std::vector<IniEntry>& FormatKeys();

// What a forged or damaged application text shows, besides an incomplete text: duplicate
// sections or keys, lines, sections and keys outside the format, keys missing from a complete
// text, and values the program never writes (the test's fixed counts, a score or time it cannot
// reach, year counts that disagree with their dates, a licence other than "I Agree"). Texts from
// the file in their details are shown as UTF-8 with control characters replaced.
// `entries` are the text's, as ParseIni reads them.
std::vector<Finding> TextFindings(const RecoveredText& text, std::span<const IniEntry> entries);

// The whole years between two dates as the writer counts them (day difference / 365, truncated
// toward zero), for every reading of the two short-date texts: they hold three groups of ASCII
// digits in the order day-month-year, month-day-year or year-month-day, the same order in both,
// and a two-digit year may be of either century. Empty when no reading gives two real dates.
std::vector<long long> PossibleWholeYears(std::string_view fromDate, std::string_view toDate);

// Everything wrong with a file: its reading error, or an incomplete text, an HWID that is not the
// fingerprint of HDDSN, an EncryptionKey other than `key`, and the findings of TextFindings.
// Empty when the file is sound.
std::vector<Finding> FileProblems(const ApplicationFile& file, const FileKey& key);

} // namespace tarvelin
