#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvelin {

// The program's arguments without the program name. A POSIX file name is bytes, not always
// UTF-8: each byte that is not part of valid UTF-8 is kept as the lone surrogate U+DC00 + byte,
// so that FilePath gives back the very name.
QStringList ProgramArguments(int argc, char* argv[]);

// Bytes as ProgramArguments keeps them: UTF-8 decoded, every other byte as U+DC00 + byte.
QString TextKeepingBytes(std::string_view bytes);

// The file an argument names.
std::filesystem::path FilePath(const QString& argument);

// A path's name as bytes: UTF-8 where the name is (always on Windows), its own bytes elsewhere.
// On Windows its parts are joined by "/" as on POSIX, so that a listing of the same files reads
// the same on both.
std::string PathBytes(const std::filesystem::path& path);

// The name by which Qt opens the file at `path`: on Windows through its wide-character calls,
// elsewhere with the path's own bytes.
QString QtFileName(const std::filesystem::path& path);

} // namespace tarvelin
