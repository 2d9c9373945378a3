#pragma once

#include "application/initext.h"
#include "reader/applications/application.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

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

// The CSV columns that name a message, and their values for an origin.
std::vector<std::string> MessageCsvHeader();
std::vector<std::string> MessageCsvFields(const Origin& origin);

std::vector<std::string> Concatenated(std::vector<std::string> first,
                                      const std::vector<std::string>& second);

} // namespace tarvelin
