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

} // namespace tarvelin
