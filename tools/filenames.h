#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>

namespace tarvelin {

// The program's arguments without the program name. A POSIX file name is bytes, not always
// UTF-8: each byte that is not part of valid UTF-8 is kept as the lone surrogate U+DC00 + byte,
// so that FilePath gives back the very name.
QStringList ProgramArguments(int argc, char* argv[]);

// The file an argument names.
std::filesystem::path FilePath(const QString& argument);

} // namespace tarvelin
