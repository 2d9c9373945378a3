#pragma once

#include <string>
#include <string_view>

namespace tarvelin {

// Conversions between the platform's UTF-16 texts and the UTF-8 texts handed to callers.
// Malformed sequences become U+FFFD, so a conversion never fails.
std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

} // namespace tarvelin
