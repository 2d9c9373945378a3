#pragma once

#include "application/cipher.h"
#include "application/initext.h"
#include "application/settings.h"
#include "reader/text/finding.h"

#include <QString>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// One application file as the reader sees it.
struct ApplicationFile
{
    std::optional<Finding> error; // why the file gives no text at all; none when it was deciphered
    RecoveredText text; // windows-1251 bytes, cut after the final marker line when it has one
    std::vector<IniEntry> entries; // the text parsed once, for every check and listing
};

// Reads a file named on the command line (see FilePath), or by its path.
ApplicationFile ReadApplicationFile(const QString& fileName, const FileKey& key);
ApplicationFile ReadApplicationFile(const std::filesystem::path& path, const FileKey& key);

// The same for bytes that are not in a file of their own, such as a mail attachment.
ApplicationFile ReadApplicationBytes(std::string_view bytes, const FileKey& key);

// The first value of `key` in `section`.
std::optional<std::string> FindValue(std::span<const IniEntry> entries, std::string_view section,
                                     std::string_view key);

} // namespace tarvelin
