#include "application/applicationfilewriter.h"

#include "application/cipher.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tarvelin {

namespace {

// A name beside the target that no other writer picks: creation fails rather than reuse a file.
std::filesystem::path TemporaryPathBeside(const std::filesystem::path& target)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device random;
    std::string suffix = ".";
    for (int i = 0; i < 16; ++i) {
        suffix += kHex[random() % 16];
    }
    std::filesystem::path path = target;
    path += suffix + ".tmp";
    return path;
}

#ifdef _WIN32

// Creates `path`, which must not exist yet, writes `bytes` and flushes them to the disk.
bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool ok = true;
    while (ok && !bytes.empty()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
        ok = WriteFile(file, bytes.data(), chunk, &written, nullptr) != 0 && written > 0;
        bytes.remove_prefix(ok ? written : 0);
    }
    ok = ok && FlushFileBuffers(file) != 0;
    return CloseHandle(file) != 0 && ok;
}

// A virus scanner or the search indexer may hold the old file open for a moment after it was
// written: the rename is tried again for a while before it counts as failed.
bool ReplaceWith(const std::filesystem::path& from, const std::filesystem::path& to)
{
    constexpr int kAttempts = 20;
    constexpr DWORD kPauseMs = 100;
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0) {
            return true;
        }
        const DWORD error = GetLastError();
        const bool held = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                          error == ERROR_LOCK_VIOLATION;
        if (!held || attempt == kAttempts) {
            return false;
        }
        Sleep(kPauseMs);
    }
}

#else

bool WriteAll(int descriptor, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Creates `path`, which must not exist yet (a link planted there is not followed), writes
// `bytes` and flushes them to the disk. Only the player may read it.
bool WriteNewFile(const std::filesystem::path& path, std::string_view bytes)
{
    const int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        return false;
    }
    const bool ok = WriteAll(descriptor, bytes) && ::fsync(descriptor) == 0;
    return ::close(descriptor) == 0 && ok;
}

bool ReplaceWith(const std::filesystem::path& from, const std::filesystem::path& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

#endif

} // namespace

std::filesystem::path EncipheredPath(const std::filesystem::path& basePath)
{
    std::filesystem::path path = basePath;
    path += ".bf2";
    return path;
}

bool WriteApplicationFile(const std::filesystem::path& basePath, std::string_view plainText,
                          const FileKey& key)
{
    const std::filesystem::path target = EncipheredPath(basePath);
    const std::filesystem::path temporary = TemporaryPathBeside(target);
    const std::string enciphered = EncipherApplicationText(plainText, key);
    if (WriteNewFile(temporary, enciphered) && ReplaceWith(temporary, target)) {
        return true;
    }
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return false;
}

} // namespace tarvelin
