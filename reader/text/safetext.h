#pragma once

#include "application/initext.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// windows-1251 text as UTF-8 for a terminal or a spreadsheet: CR LF becomes "\n", and control
// characters a crafted file could use to steer a terminal become U+FFFD.
std::string ReadableUtf8(std::string_view windows1251);

// A file name or a message as UTF-8 for a terminal: every control character, line breaks and
// tabs included, and every lone surrogate (a byte of a name that was not UTF-8) become U+FFFD.
std::string SafeUtf8(std::u16string_view text);

// Bytes as one line of UTF-8 for a terminal: as SafeUtf8, and every byte that is not part of
// valid UTF-8 becomes U+FFFD.
std::string OneLineUtf8(std::string_view bytes);

// A time as "2026-03-05 07:08:09 UTC".
std::string UtcTimeText(std::int64_t secondsSince1970);

// Findings or problems as one text, joined by "; ".
std::string JoinFindings(const std::vector<std::string>& findings);

// The CSV header: "File", then the keys of the General, Gamer, Personal, System and Examine
// sections in file order, then "Findings".
std::vector<std::string> CsvHeader();

// One file's row under CsvHeader(); keys the text lacks give empty fields.
std::vector<std::string> CsvRow(std::string_view fileNameUtf8, std::span<const IniEntry> entries,
                                const std::vector<std::string>& findings = {});

// One RFC 4180 record: fields quoted where needed, joined by commas, ended by CR LF. A field that
// a spreadsheet would take for a formula (starting with '=', '+', '-', '@', a tab or CR, other
// than a plain negative number) gets a leading apostrophe, so it shows as text.
std::string CsvRecord(const std::vector<std::string>& fields);

} // namespace tarvelin
