#pragma once

#include "reader/text/finding.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace tarvelin {

// A file opened read-only, if it is a regular file: a named pipe would block the run and a
// device need never end. Either `descriptor` is open and the caller owns it, or `problem` says
// why not ("cannot be read: ...").
struct OpenedFile
{
    int descriptor = -1;
    std::optional<Finding> problem;
};

OpenedFile OpenRegularFile(const std::filesystem::path& path);

// The whole of a regular file of at most `limit` bytes, or why not ("cannot be read: ...", or
// "far too large: ..." beyond the limit).
struct FileBytes
{
    std::string bytes;
    std::optional<Finding> problem;
};

FileBytes ReadRegularFile(const std::filesystem::path& path, std::size_t limit);

// When the file was last written, in seconds since 1970; 0 when it has no time to give.
std::int64_t ModificationTime(const std::filesystem::path& path);

// A file the run needs beside its applications (the ban list, the report) cannot be used; the
// message names it.
class FileError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace tarvelin
