#pragma once

#include "application/settings.h"

#include <filesystem>
#include <string_view>

namespace tarvelin {

// Enciphers the plain text in memory and writes it as `basePath` + ".bf2": into a new temporary
// file beside it, flushed to the disk, then renamed over the application file. The plain text
// never touches the disk, and a reader sees the old file or the new one, never a part of it.
// False when any step fails; the temporary file is then removed and the application file is
// left as it was.
bool WriteApplicationFile(const std::filesystem::path& basePath, std::string_view plainText,
                          const FileKey& key);

// The application file that belongs to a base path: the path followed by ".bf2".
std::filesystem::path EncipheredPath(const std::filesystem::path& basePath);

} // namespace tarvelin
