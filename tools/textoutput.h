#pragma once

#include "application/initext.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// windows-1251 text as UTF-8 for a terminal or a spreadsheet: CR LF becomes "\n", and control
// characters a crafted file could use to steer a terminal become U+FFFD.
std::string ReadableUtf8(std::string_view windows1251);

// The CSV header: "File", then the keys of the General, Gamer, Personal, System and Examine
// sections in file order.
std::vector<std::string> CsvHeader();

// One file's row under CsvHeader(); keys the text lacks give empty fields.
std::vector<std::string> CsvRow(std::string_view fileNameUtf8,
                                const std::vector<IniEntry>& entries);

// One RFC 4180 record: fields quoted where needed, joined by commas, ended by CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);

// Problems in one line, joined by "; ".
std::string JoinedProblems(const std::vector<std::string>& problems);

} // namespace tarvelin
