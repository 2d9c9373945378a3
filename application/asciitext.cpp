/*
 * Case mapping touches only 'A'..'Z' and 'a'..'z' through two private helpers shared by the
 * converters and the comparison; classification and trimming likewise look at single bytes.
 */
#include "application/asciitext.h"

#include <algorithm>

namespace tarvelin {

namespace {

constexpr std::string_view kBlanks = " \t";

char LowerLetter(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char UpperLetter(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsAsciiHexDigit(char c)
{
    return IsAsciiDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool IsAsciiAlphanumeric(char c)
{
    return IsAsciiDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string AsciiLower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), LowerLetter);
    return out;
}

std::string AsciiUpper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), UpperLetter);
    return out;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    // The four-iterator form yields false when the lengths differ, so "Ab" and "abc" do not match;
    // two empty views match.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerLetter(x) == LowerLetter(y); });
}

std::string_view TrimBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // Example: "  ab\t" gives first 2 and last 3, so the length is 2 and the view is "ab"; the
    // view points into `text`, which must outlive it.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

} // namespace tarvelin
