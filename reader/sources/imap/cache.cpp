/*
 * Keeps the messages fetched from one IMAP folder on disk so that a later run fetches only new
 * UIDs. ImapCache builds a private tree of root, then a SHA-256 key of the account URL, then a
 * folder named by UIDVALIDITY, and takes the lock file before it drops other UIDVALIDITY folders.
 * Keep, Uids, Load and Forget then work on one file per UID, named by the UID: a head line with
 * INTERNALDATE and size, then the raw message. ImapRunCache gives one run a temporary root and, on
 * POSIX, removes it from a SIGINT or SIGTERM handler that uses system calls only.
 */
#include "reader/sources/imap/cache.h"

#include "reader/text/filenames.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <charconv>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tarvelin {

namespace {

// A message is written under "<uid>.part" before its rename; Uids removes any such leftover, since
// NumberOf rejects "12.part".
constexpr std::string_view kPartSuffix = ".part";
// The constructor's purge keeps this file, so the lock in use is never removed.
constexpr std::string_view kLockName = "lock";

// Throws with both an English and a Russian text naming the path and the reason; it never returns.
[[noreturn]] void Unusable(const std::filesystem::path& path, const std::string& why)
{
    const std::string place = PathBytes(path);
    throw ImapError(ImapFault::CacheUnusable,
                    "the cache of fetched messages " + place + " cannot be used: " + why,
                    "кэш загруженных писем " + place + " недоступен: " + why);
}

// Makes `path` a folder only its owner may enter.
void MakePrivateFolder(const std::filesystem::path& path)
{
    // An existing folder is no error for create_directory, and its permissions are still replaced
    // with 0700.
    std::error_code error;
    std::filesystem::create_directory(path, error);
    if (!error) {
        std::filesystem::permissions(path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    if (error) {
        Unusable(path, error.message());
    }
}

// Makes `root` and the folder above it private; returns `root`.
const std::filesystem::path& PrivateRoot(const std::filesystem::path& root)
{
    // Any failure here is left to MakePrivateFolder below to report. For root
    // ~/.cache/tarvelin/imap, this creates ~/.cache and makes tarvelin and imap private.
    std::error_code error;
    std::filesystem::create_directories(root.parent_path().parent_path(), error);
    MakePrivateFolder(root.parent_path());
    MakePrivateFolder(root);
    return root;
}

// The folder's URL with the user the session logged in as, who may come from the settings.
ImapUrl AccountUrl(const ImapConnection& connection)
{
    // Replacing the URL's user with the session's means an account logged in under a user from the
    // settings gets its own cache.
    ImapUrl url = connection.url;
    url.user = connection.user;
    return url;
}

// The 64 hex digits of the URL's SHA-256 give a folder name of fixed length with none of the URL's
// characters.
std::string FolderKey(const ImapUrl& url)
{
    const std::string text = url.Text();
    return QCryptographicHash::hash(
               QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Only text that is wholly one number passes: "", "12.part", a sign on an unsigned type and a
// value out of range all give nothing.
template <typename Number> std::optional<Number> NumberOf(std::string_view text)
{
    Number number = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return number;
}

// remove_all takes a file or a whole tree, and a path that is already gone is no error, so Forget
// of an unkept UID does nothing.
void Remove(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) {
        Unusable(path, error.message());
    }
}

// A kept message starts with "<INTERNALDATE> <size of the message>\n", so that a file cut
// short shows.
struct Head
{
    std::int64_t arrival = 0;
    std::uintmax_t size = 0;
    std::uintmax_t length = 0; // of the line
};

// Reaching end of file inside getline means the head line has no newline, so the file was cut
// inside it. For "1700000000 532\n" this gives arrival 1700000000, size 532 and length 15.
std::optional<Head> ReadHead(std::istream& file)
{
    std::string line;
    if (!std::getline(file, line) || file.eof()) {
        return std::nullopt;
    }
    const std::size_t blank = line.find(' ');
    const auto arrival = NumberOf<std::int64_t>(std::string_view(line).substr(0, blank));
    const auto size = blank == std::string::npos
                          ? std::nullopt
                          : NumberOf<std::uintmax_t>(std::string_view(line).substr(blank + 1));
    if (!arrival || !size) {
        return std::nullopt;
    }
    return Head{*arrival, *size, line.size() + 1};
}

// Whether the file at `path` can be read and holds the whole message its head announces.
bool Whole(const std::filesystem::path& path)
{
    // A file is whole when its size is the head line plus the announced bytes, e.g. 15 + 532 =
    // 547. An unreadable head or size counts as not whole.
    std::ifstream file(path, std::ios::binary);
    const std::optional<Head> head = ReadHead(file);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return head && !error && size == head->length + head->size;
}

// A short write counts as a failure.
bool WriteAll(QFile& file, std::string_view bytes)
{
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) ==
           static_cast<qint64>(bytes.size());
}

// Puts what was written to `file` on the disk, so that a rename after it never names a file
// that a crash left empty.
bool SyncToDisk(QFile& file)
{
#ifdef _WIN32
    // flush moves Qt's buffer to the system, and _commit then forces it to the disk.
    return file.flush() && _commit(file.handle()) == 0;
#else
    // flush moves Qt's buffer to the system, and fsync then forces it to the disk.
    return file.flush() && fsync(file.handle()) == 0;
#endif
}

// Flushed so that the notice shows before the lock call blocks.
void SayWaiting(const ImapUrl& url)
{
    const std::string shown = url.Text();
    std::cerr << "tarvelin-read: another run of tarvelin-read is reading " << shown
              << " into its cache; waiting until it ends\n"
              << "tarvelin-read: другой запуск tarvelin-read читает " << shown
              << " в свой кэш; ожидание его завершения\n"
              << std::flush;
}

#ifndef _WIN32
// The folder of this run's own cache, for the signal handler, which may not allocate.
char runFolder[4096];
// The handlers in place before RemoveRunFolderOnSignals, which KeepRunFolderOnSignals puts back.
struct sigaction savedInterrupt;
struct sigaction savedTerminate;

bool IsDotOrDotDot(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Empties the open folder `folder` with system calls only, as a signal handler may.
void EmptyFolder(int folder)
{
    // Each pass rewinds and rereads the folder, because entries removed while it is being read can
    // be skipped. Passes repeat until one finds nothing but "." and "..". The buffer is aligned so
    // it can be read as dirent64 records.
    alignas(dirent64) char entries[4096];
    for (bool removed = true; removed;) {
        removed = false;
        lseek(folder, 0, SEEK_SET);
        for (ssize_t count = 0; (count = getdents64(folder, entries, sizeof entries)) > 0;) {
            for (ssize_t at = 0; at < count;) {
                const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                at += entry->d_reclen;
                if (IsDotOrDotDot(entry->d_name)) {
                    continue;
                }
                // On Linux, unlinkat without AT_REMOVEDIR fails with EISDIR on a folder. Such a
                // folder is emptied through its own descriptor, then removed.
                if (unlinkat(folder, entry->d_name, 0) != 0 && errno == EISDIR) {
                    const int inner =
                        openat(folder, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
                    if (inner >= 0) {
                        EmptyFolder(inner);
                        close(inner);
                    }
                    unlinkat(folder, entry->d_name, AT_REMOVEDIR);
                }
                removed = true;
            }
        }
    }
}

// Removes the run's folder, then ends the run by the same signal: the handler was reset.
void RemoveRunFolderAndEnd(int signal)
{
    // It uses only open, close, rmdir and raise on the static path. SA_RESETHAND has already
    // restored the default action, so the raised signal ends the process once the handler returns.
    const int folder = open(runFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (folder >= 0) {
        EmptyFolder(folder);
        close(folder);
    }
    rmdir(runFolder);
    raise(signal);
}

void RemoveRunFolderOnSignals()
{
    // Both signals are blocked while the handler runs, so the other one cannot cut the removal
    // short.
    struct sigaction action
    {};
    action.sa_handler = RemoveRunFolderAndEnd;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, &savedInterrupt);
    sigaction(SIGTERM, &action, &savedTerminate);
}

// Puts back the earlier handlers, so a signal after the run cache is gone no longer acts on its
// path.
void KeepRunFolderOnSignals()
{
    sigaction(SIGINT, &savedInterrupt, nullptr);
    sigaction(SIGTERM, &savedTerminate, nullptr);
}
#endif

} // namespace

// An exclusive lock on a lock file, held while the object lives; the system drops it when the
// process ends, however it ends.
class ImapCache::Lock
{
public:
    // Takes the lock, calling `onWait` first when another process holds it.
    Lock(const std::filesystem::path& path, const std::function<void()>& onWait)
    {
#ifdef _WIN32
        // OPEN_ALWAYS creates the lock file on first use. The share flags let other runs open it
        // to wait on the lock, which covers one byte at offset 0.
        handle_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        OVERLAPPED start{};
        if (handle_ == INVALID_HANDLE_VALUE) {
            Unusable(path, "it cannot be opened");
        }
        if (LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                       &start)) {
            return;
        }
        onWait();
        if (!LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &start)) {
            CloseHandle(handle_);
            Unusable(path, "it cannot be locked");
        }
#else
        // The file is created 0600, and O_CLOEXEC keeps the descriptor, and with it the lock, from
        // child programs.
        descriptor_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (descriptor_ < 0) {
            Unusable(path, std::generic_category().message(errno));
        }
        // The non-blocking try comes first, so onWait runs only when another process really holds
        // the lock.
        if (flock(descriptor_, LOCK_EX | LOCK_NB) == 0) {
            return;
        }
        onWait();
        int taken = -1;
        // A blocking flock that a signal interrupts is retried.
        while ((taken = flock(descriptor_, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (taken != 0) {
            // errno is saved because close may change it.
            const int error = errno;
            close(descriptor_);
            Unusable(path, std::generic_category().message(error));
        }
#endif
    }

    // Closing the handle or descriptor releases the lock.
    ~Lock()
    {
#ifdef _WIN32
        CloseHandle(handle_);
#else
        close(descriptor_);
#endif
    }

    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int descriptor_ = -1;
#endif
};

// The user's writable generic cache location, as Qt reports it, with tarvelin/imap appended.
std::filesystem::path ImapCacheRoot()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return FilePath(base) / "tarvelin" / "imap";
}

// The lock is taken before the purge, so a waiting run never removes files that the running one is
// writing. With uidValidity 7, entries "5" and "5.part" go while "7" and "lock" stay.
ImapCache::ImapCache(const std::filesystem::path& root, const ImapConnection& connection,
                     std::uint32_t uidValidity)
{
    const ImapUrl account = AccountUrl(connection);
    const std::filesystem::path server = PrivateRoot(root) / FolderKey(account);
    MakePrivateFolder(server);
    // The lambda holds account by reference, which is safe because only the Lock constructor calls
    // it.
    lock_ = std::make_unique<Lock>(server / kLockName, [&] { SayWaiting(account); });
    const std::string validity = std::to_string(uidValidity);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(server, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::filesystem::path name = entry->path().filename();
        if (name != validity && name != kLockName) {
            Remove(entry->path());
        }
    }
    if (error) {
        Unusable(server, error.message());
    }
    folder_ = server / validity;
    MakePrivateFolder(folder_);
}

ImapCache::~ImapCache() = default;

// Any entry that is not a bare UID holding its whole message is removed here, so Load only meets
// files that were whole at this point.
std::vector<std::uint32_t> ImapCache::Uids() const
{
    std::vector<std::uint32_t> uids;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder_, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const auto uid = NumberOf<std::uint32_t>(entry->path().filename().string());
        if (uid && Whole(entry->path())) {
            uids.push_back(*uid);
        } else {
            Remove(entry->path()); // cut short by an earlier run, or spoilt since: fetched again
        }
    }
    if (error) {
        Unusable(folder_, error.message());
    }
    std::sort(uids.begin(), uids.end());
    return uids;
}

// The message goes to "<uid>.part" with mode 0600, is synced, then renamed over "<uid>", replacing
// any earlier copy. Arrival 1700000000 and 532 bytes give the head "1700000000 532\n". On failure
// a .part file may stay behind, and the next Uids removes it.
void ImapCache::Keep(const ServerMessage& message) const
{
    const std::filesystem::path path = folder_ / std::to_string(message.uid);
    std::filesystem::path part = path;
    part += kPartSuffix;
    QFile file(QString::fromStdU16String(part.u16string()));
    const std::string head =
        std::to_string(message.arrival) + " " + std::to_string(message.bytes.size()) + "\n";
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                                   QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         WriteAll(file, head) && WriteAll(file, message.bytes) && SyncToDisk(file);
    file.close();
    std::error_code error;
    if (written) {
        std::filesystem::rename(part, path, error);
    }
    if (!written || error) {
        Unusable(path, written ? error.message() : file.errorString().toStdString());
    }
}

// Removes the UID's file; a UID never kept is no error.
void ImapCache::Forget(std::uint32_t uid) const
{
    Remove(folder_ / std::to_string(uid));
}

// Expects a UID that Uids reported. The head gives the arrival, the rest of the file becomes the
// bytes, and a count that differs from the announced size throws.
ServerMessage ImapCache::Load(std::uint32_t uid) const
{
    const std::filesystem::path path = folder_ / std::to_string(uid);
    std::ifstream file(path, std::ios::binary);
    const std::optional<Head> head = ReadHead(file);
    if (!head) {
        Unusable(path, "it cannot be read");
    }
    ServerMessage message{uid, head->arrival, {}};
    message.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad() || message.bytes.size() != head->size) {
        Unusable(path, "it cannot be read");
    }
    return message;
}

// QTemporaryDir replaces XXXXXX with random characters. The path is copied into the static
// runFolder because the signal handler may not allocate, and one that leaves no room for its
// terminating zero is refused. A second run cache would overwrite runFolder and the saved
// handlers.
ImapRunCache::ImapRunCache()
    : folder_(QString::fromStdU16String((PrivateRoot(ImapCacheRoot()) / "run-XXXXXX").u16string()))
{
    if (!folder_.isValid()) {
        Unusable(ImapCacheRoot(), folder_.errorString().toStdString());
    }
#ifndef _WIN32
    const QByteArray path = QFile::encodeName(folder_.path());
    if (static_cast<std::size_t>(path.size()) >= sizeof runFolder) {
        Unusable(root(), "its name is too long");
    }
    std::copy(path.begin(), path.end(), runFolder);
    runFolder[path.size()] = '\0';
    RemoveRunFolderOnSignals();
#endif
}

// The handlers are restored before the QTemporaryDir member is destroyed, which removes the folder
// after this body ends.
ImapRunCache::~ImapRunCache()
{
#ifndef _WIN32
    KeepRunFolderOnSignals();
#endif
}

std::filesystem::path ImapRunCache::root() const
{
    return FilePath(folder_.path());
}

} // namespace tarvelin
