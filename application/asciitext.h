#pragma once

#include <string>
#include <string_view>

namespace tarvelin {

// Byte-wise text helpers for the ASCII parts of the formats (setting names, mail addresses, the
// application file's identifiers, the ban list): the same in every locale, and any byte outside
// ASCII passes unchanged.

bool IsAsciiDigit(char c);
bool IsAsciiHexDigit(char c);
bool IsAsciiAlphanumeric(char c);

std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

// `text` without the blanks (spaces and tabs) at its ends.
std::string_view TrimBlanks(std::string_view text);

} // namespace tarvelin
