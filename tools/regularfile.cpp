#include "regularfile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelin {

namespace {

std::string KindProblem(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return "it is a directory";
    }
    if (S_ISFIFO(mode)) {
        return "it is a named pipe, not a regular file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "it is a device, not a regular file";
    }
    if (S_ISSOCK(mode)) {
        return "it is a socket, not a regular file";
    }
    return "not a regular file";
}

} // namespace

OpenedFile OpenRegularFile(const std::filesystem::path& path)
{
    // Without O_NONBLOCK, opening a named pipe waits for a writer; on a regular file it changes
    // nothing. The kind is taken from the descriptor, so the file cannot be swapped in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        return {-1, std::string("cannot be read: ") +
                        (error == ENOENT ? "no such file" : std::strerror(error))};
    }
    struct stat status = {};
    const bool known = ::fstat(fd, &status) == 0;
    if (known && S_ISREG(status.st_mode)) {
        return {fd, {}};
    }
    const std::string why = known ? KindProblem(status.st_mode) : std::strerror(errno);
    ::close(fd);
    return {-1, "cannot be read: " + why};
}

} // namespace tarvelin
