#pragma once

#include <string>
#include <string_view>

namespace tarvelin {

// windows-1251 is pinned on every platform: it is the code page the mail declares and the
// readers of application files expect. Characters it cannot hold become '?'.
std::string EncodeWindows1251(std::u16string_view text);
std::u16string DecodeWindows1251(std::string_view bytes);

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view text);

} // namespace tarvelin
