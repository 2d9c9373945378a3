#pragma once

#include "application/settings.h"

#include <filesystem>
#include <string_view>

namespace tarvelin {

// Writes the plain text into `plainPath`, enciphers that file into `plainPath` + ".bf2" and
// deletes the plain file on every path, since it holds the player's data in the clear.
// False when the plain text could not be written completely; the application file is then made
// from whatever was written, so a reader sees the text stopped early.
bool WriteApplicationFile(const std::filesystem::path& plainPath, std::string_view plainText,
                          const FileKey& key);

// The application file that belongs to a plain file.
std::filesystem::path EncipheredPath(const std::filesystem::path& plainPath);

} // namespace tarvelin
