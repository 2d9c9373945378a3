#include "reader/applications/applicationfile.h"

#include "application/codepage.h"
#include "reader/text/filenames.h"
#include "reader/checks/findings.h"
#include "sysinfo/fingerprint.h"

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

ApplicationFile Failed(std::string why)
{
    return {std::move(why), {}, {}};
}

// Every application text starts with the General header; a cut text only has to agree as far as
// it goes. Garbage, or a file enciphered with another key, fails here.
bool StartsLikeApplicationText(std::string_view deciphered)
{
    const std::size_t length = std::min(deciphered.size(), kFirstLine.size());
    return deciphered.substr(0, length) == kFirstLine.substr(0, length);
}

std::optional<std::string> SizeProblem(std::uintmax_t size)
{
    if (size > kMaxFileSize) {
        return "not an application file: " + std::to_string(size) + " bytes is far too large";
    }
    return std::nullopt;
}

std::optional<std::string> UnreadableReason(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) {
        return "cannot be read: no such file";
    }
    if (error) {
        return "cannot be read: " + error.message();
    }
    if (std::filesystem::is_directory(status)) {
        return "cannot be read: it is a directory";
    }
    if (!std::filesystem::is_regular_file(status)) {
        return "cannot be read: not a regular file";
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? std::nullopt : SizeProblem(size);
}

std::string IncompleteProblem(const RecoveredText& text)
{
    return text.text.empty() ? "incomplete text: the file is empty"
                             : "incomplete text: the final TarvelinCryKey line is missing";
}

std::optional<std::string> FingerprintProblem(const std::vector<IniEntry>& entries)
{
    const auto serial = FindValue(entries, "System", "HDDSN");
    const auto fingerprint = FindValue(entries, "System", "HWID");
    if (!serial || !fingerprint) {
        return "HDDSN or HWID is missing";
    }
    if (*fingerprint != ComputeFingerprint(DecodeWindows1251(*serial))) {
        return "HWID does not match HDDSN";
    }
    return std::nullopt;
}

std::optional<std::string> KeyProblem(const std::vector<IniEntry>& entries, const FileKey& key)
{
    const auto written = FindValue(entries, "EndOfFile", "EncryptionKey");
    if (!written) {
        return "EncryptionKey is missing";
    }
    if (*written != FormatFileKey(key)) {
        return "EncryptionKey differs from the key used";
    }
    return std::nullopt;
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
        return Failed("cannot be read: " + std::generic_category().message(errno));
    }
    const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad()) {
        return Failed("cannot be read: " + std::generic_category().message(errno));
    }
    return ReadApplicationBytes(bytes, key);
}

ApplicationFile ReadApplicationBytes(std::string_view bytes, const FileKey& key)
{
    if (const auto tooLarge = SizeProblem(bytes.size())) {
        return Failed(*tooLarge);
    }
    std::string deciphered;
    try {
        deciphered = DecipherApplicationFile(bytes, key);
    } catch (const std::invalid_argument& error) {
        return Failed(std::string("not an application file: ") + error.what());
    }
    if (!StartsLikeApplicationText(deciphered)) {
        return Failed("not an application file, or enciphered with another key: it does not "
                      "begin with [General]");
    }
    RecoveredText text = RecoverPlainText(deciphered);
    std::vector<IniEntry> entries = ParseIni(text.text);
    return {{}, std::move(text), std::move(entries)};
}

std::vector<std::string> FileProblems(const ApplicationFile& file, const FileKey& key)
{
    if (!file.error.empty()) {
        return {file.error};
    }
    std::vector<std::string> problems;
    if (!file.text.complete) {
        problems.push_back(IncompleteProblem(file.text));
    }
    for (const auto& problem : {FingerprintProblem(file.entries), KeyProblem(file.entries, key)}) {
        if (problem) {
            problems.push_back(*problem);
        }
    }
    const std::vector<std::string> findings = TextFindings(file.text, file.entries);
    problems.insert(problems.end(), findings.begin(), findings.end());
    return problems;
}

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
