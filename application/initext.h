#pragma once

#include "application/record.h"
#include "application/settings.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// "k0 k1 ... k7" with every word as a signed 32-bit decimal.
std::string FormatFileKey(const FileKey& key);

// `text` as one line: every control character (C0, DEL, C1), line breaks included, becomes a blank,
// so that a value can never start a line of its own.
std::u16string SingleLineValue(std::u16string_view text);

// The plain application text: INI sections and keys in their fixed order, CR LF line ends,
// values as they stand in the record but on a single line each, EndOfFile last.
std::u16string BuildApplicationText(const ApplicationRecord& record, std::int64_t userScore,
                                    const FileKey& key);

// The same text in windows-1251, the bytes the application file enciphers.
std::string EncodeApplicationText(const ApplicationRecord& record, std::int64_t userScore,
                                  const FileKey& key);

struct IniEntry
{
    std::string section;
    std::string key;
    std::string value; // everything after the first '=', untouched
};

// Reads INI lines (CR LF or LF, blank lines between sections allowed). Lines that are neither a
// section header nor a key line are skipped, as are lines starting with ';' or '#'.
std::vector<IniEntry> ParseIni(std::string_view text);

} // namespace tarvelin
