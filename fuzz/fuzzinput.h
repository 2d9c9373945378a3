#pragma once

#include <string_view>

namespace tarvelin::fuzz {

// One input of the reader's fuzzer: the settings text, a NUL byte, a mode byte, then the file.
// Mode 'p': the rest is plain text, enciphered with the configured key before it is read, so that
// mutations reach the parsing behind the decipher step. Any other mode: the file as it stands.
struct ReaderInput
{
    std::string_view settings;
    bool plain = false;
    std::string_view file;
};

inline constexpr char kPlainMode = 'p';
inline constexpr char kFileMode = 'f';

inline ReaderInput SplitReaderInput(std::string_view data)
{
    const std::size_t end = data.find('\0');
    if (end == std::string_view::npos) {
        return {data, false, {}};
    }
    const std::string_view rest = data.substr(end + 1);
    if (rest.empty()) {
        return {data.substr(0, end), false, {}};
    }
    return {data.substr(0, end), rest.front() == kPlainMode, rest.substr(1)};
}

} // namespace tarvelin::fuzz
