/*
 * Turns an application file, given as a path or as bytes, into its deciphered text and parsed INI
 * entries, or into a single Finding saying why there is no text. The path route checks the file's
 * type and size before opening it, reads every byte and passes them to ReadApplicationBytes. That
 * function bounds the size again, deciphers, rejects a text that does not begin like the General
 * header, then recovers the plain text and parses it once. FindValue looks values up in those
 * entries.
 */
#include "reader/applications/applicationfile.h"

#include "application/codepage.h"
#include "reader/text/filenames.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace tarvelin {

namespace {

// An application file holds a few kilobytes; anything far larger is some other file.
constexpr std::uintmax_t kMaxFileSize = 1 << 20;
constexpr std::string_view kFirstLine = "[General]\r\n";

// A failure carries only the finding; text and entries stay empty.
ApplicationFile Failed(Finding why)
{
    return {std::move(why), {}, {}};
}

Finding Unreadable(std::string reason)
{
    return {&findingwords::kUnreadable, {std::move(reason)}};
}

// Every application text starts with the General header; a cut text only has to agree as far as
// it goes. Garbage, or a file enciphered with another key, fails here.
bool StartsLikeApplicationText(std::string_view deciphered)
{
    // Example: a deciphered "[Gen" of four bytes is compared with the header's first four and
    // passes, and an empty deciphered text passes as well.
    const std::size_t length = std::min(deciphered.size(), kFirstLine.size());
    return deciphered.substr(0, length) == kFirstLine.substr(0, length);
}

std::optional<Finding> SizeProblem(std::uintmax_t size)
{
    // Exactly 1 << 20 = 1048576 bytes is allowed; one byte more is refused.
    if (size > kMaxFileSize) {
        return Finding{&findingwords::kFarTooLarge, {std::to_string(size)}};
    }
    return std::nullopt;
}

// A missing file, a directory and any non-regular file each get their own finding, and other
// status errors give their message. When file_size fails, no finding is made here, and opening and
// reading the file decide instead.
std::optional<Finding> UnreadableReason(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return Finding{&findingwords::kNoSuchFile, {}};
    }
    if (error) {
        return Unreadable(error.message());
    }
    if (std::filesystem::is_directory(status)) {
        return Finding{&findingwords::kDirectory, {}};
    }
    if (!std::filesystem::is_regular_file(status)) {
        return Finding{&findingwords::kNotRegularFile, {}};
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? std::nullopt : SizeProblem(size);
}

} // namespace

ApplicationFile ReadApplicationFile(const QString& fileName, const FileKey& key)
{
    return ReadApplicationFile(FilePath(fileName), key);
}

ApplicationFile ReadApplicationFile(const std::filesystem::path& path, const FileKey& key)
{
    if (const auto reason = UnreadableReason(path)) {
        return Failed(*reason);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return Failed(Unreadable(std::generic_category().message(errno)));
    }
    // Reads the whole file; its size was bounded beforehand, although it may have changed since.
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        return Failed(Unreadable(std::generic_category().message(errno)));
    }
    return ReadApplicationBytes(bytes, key);
}

ApplicationFile ReadApplicationBytes(std::string_view bytes, const FileKey& key)
{
    // Checked again because bytes from an attachment never went through UnreadableReason.
    if (const auto tooLarge = SizeProblem(bytes.size())) {
        return Failed(*tooLarge);
    }
    std::string deciphered;
    try {
        deciphered = DecipherApplicationFile(bytes, key);
    } catch (const std::invalid_argument&) {
        // The cipher refuses only a length that is not whole blocks.
        return Failed({&findingwords::kNotWholeBlocks, {std::to_string(bytes.size())}});
    }
    if (!StartsLikeApplicationText(deciphered)) {
        return Failed({&findingwords::kNotApplicationText, {}});
    }
    // The recovered text, not the raw deciphered bytes, is what gets parsed and stored.
    RecoveredText text = RecoverPlainText(deciphered);
    std::vector<IniEntry> entries = ParseIni(text.text);
    return {{}, std::move(text), std::move(entries)};
}

// Matches section and key by exact string comparison. A later duplicate is ignored, and nullopt
// for an absent key stays distinct from an empty value.
std::optional<std::string> FindValue(std::span<const IniEntry> entries, std::string_view section,
                                     std::string_view key)
{
    const auto found = std::find_if(entries.begin(), entries.end(), [&](const IniEntry& entry) {
        return entry.section == section && entry.key == key;
    });
    if (found == entries.end()) {
        return std::nullopt;
    }
    return found->value;
}

} // namespace tarvelin
