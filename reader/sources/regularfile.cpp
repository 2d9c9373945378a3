/*
 * Opens a path for reading only when its descriptor refers to a regular file, and otherwise names
 * what it is: a directory, a pipe, a device or a socket. Small wrappers for open, fstat, read and
 * close hide the differences between the Windows runtime and POSIX, so the three public functions
 * share one body. OpenRegularFile hands its descriptor to the caller to close. ReadRegularFile
 * opens through it, reads 64 KiB chunks up to a byte limit and closes the descriptor itself.
 */
#include "reader/sources/regularfile.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tarvelin {

namespace {

#ifdef _WIN32
using Status = struct _stat64;
constexpr int kFileType = _S_IFMT;
constexpr int kRegular = _S_IFREG;
constexpr int kDirectory = _S_IFDIR;
constexpr int kPipe = _S_IFIFO;
constexpr int kDevice = _S_IFCHR;
// Windows has no block devices or sockets among its files.
constexpr int kBlockDevice = -1;
constexpr int kSocket = -1;

int OpenForReading(const std::filesystem::path& path)
{
    // _O_NOINHERIT keeps the descriptor from child processes, as O_CLOEXEC does elsewhere;
    // _O_BINARY stops newline translation.
    return _wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int StatusOf(int fd, Status& status)
{
    return _fstat64(fd, &status);
}

long long ReadSome(int fd, char* buffer, std::size_t size)
{
    return _read(fd, buffer, static_cast<unsigned>(size));
}

void Close(int fd)
{
    _close(fd);
}
#else
using Status = struct stat;
constexpr int kFileType = S_IFMT;
constexpr int kRegular = S_IFREG;
constexpr int kDirectory = S_IFDIR;
constexpr int kPipe = S_IFIFO;
constexpr int kDevice = S_IFCHR;
constexpr int kBlockDevice = S_IFBLK;
constexpr int kSocket = S_IFSOCK;

int OpenForReading(const std::filesystem::path& path)
{
    // Without O_NONBLOCK, opening a named pipe waits for a writer; on a regular file it changes
    // nothing.
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

int StatusOf(int fd, Status& status)
{
    return ::fstat(fd, &status);
}

long long ReadSome(int fd, char* buffer, std::size_t size)
{
    return ::read(fd, buffer, size);
}

void Close(int fd)
{
    ::close(fd);
}
#endif

const FindingWords& KindProblem(int type)
{
    if (type == kDirectory) {
        return findingwords::kDirectory;
    }
    if (type == kPipe) {
        return findingwords::kNamedPipe;
    }
    // On Windows kBlockDevice is -1, which no masked mode equals, so only character devices match
    // there.
    if (type == kDevice || type == kBlockDevice) {
        return findingwords::kDevice;
    }
    if (type == kSocket) {
        return findingwords::kSocket;
    }
    return findingwords::kNotRegularFile;
}

Finding SystemProblem(int error)
{
    // A missing file gets its own finding without system text; any other errno is reported with
    // strerror's text.
    if (error == ENOENT) {
        return {&findingwords::kNoSuchFile, {}};
    }
    return {&findingwords::kUnreadable, {std::strerror(error)}};
}

} // namespace

OpenedFile OpenRegularFile(const std::filesystem::path& path)
{
    const int fd = OpenForReading(path);
    if (fd < 0) {
        // errno is saved first because is_directory may overwrite it.
        const int error = errno;
        // Windows opens no directory as a file, and says only that access is denied.
        if (std::error_code kindError; std::filesystem::is_directory(path, kindError)) {
            return {-1, Finding{&KindProblem(kDirectory), {}}};
        }
        return {-1, SystemProblem(error)};
    }
    // The kind is taken from the descriptor, so the file cannot be swapped in between.
    Status status = {};
    // When fstat fails, status stays zeroed and type is 0, so only known decides the finding.
    const bool known = StatusOf(fd, status) == 0;
    const int type = static_cast<int>(status.st_mode) & kFileType;
    if (known && type == kRegular) {
        return {fd, {}};
    }
    Finding why = known ? Finding{&KindProblem(type), {}}
                        : Finding{&findingwords::kUnreadable, {std::strerror(errno)}};
    Close(fd);
    return {-1, std::move(why)};
}

FileBytes ReadRegularFile(const std::filesystem::path& path, std::size_t limit)
{
    const OpenedFile file = OpenRegularFile(path);
    if (file.descriptor < 0) {
        return {{}, file.problem};
    }
    std::string bytes;
    char buffer[65536];
    long long count = 0;
    // The size check comes before each read, so at most one buffer beyond limit is taken: with
    // limit 100, the loop stops after a single 65536-byte read.
    while (bytes.size() <= limit &&
           (count = ReadSome(file.descriptor, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    // errno is taken before Close, which may change it; it matters only when count is negative.
    const int error = errno;
    Close(file.descriptor);
    // count is 0 at end of file and stays positive when the loop stopped on the limit, so only a
    // failed read lands here.
    if (count < 0) {
        return {{}, Finding{&findingwords::kUnreadable, {std::strerror(error)}}};
    }
    if (bytes.size() > limit) {
        return {{}, Finding{&findingwords::kOverLimit, {std::to_string(limit)}}};
    }
    return {std::move(bytes), {}};
}

std::int64_t ModificationTime(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(path, error);
    // 0 stands for an unknown time, which callers cannot tell from a file dated at the epoch.
    if (error) {
        return 0;
    }
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::file_clock::to_sys(time).time_since_epoch())
        .count();
}

} // namespace tarvelin
