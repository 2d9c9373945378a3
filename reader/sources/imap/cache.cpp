#include "reader/sources/imap/cache.h"

#include "reader/text/filenames.h"

#include <QCryptographicHash>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>

namespace tarvelin {

namespace {

constexpr std::string_view kPartSuffix = ".part";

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

std::string FolderKey(const ImapUrl& url)
{
    const std::string text = url.Text();
    return QCryptographicHash::hash(
               QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
               QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

std::optional<std::uint32_t> UidOf(const std::string& name)
{
    std::uint32_t uid = 0;
    const auto result = std::from_chars(name.data(), name.data() + name.size(), uid);
    if (name.empty() || result.ec != std::errc() || result.ptr != name.data() + name.size()) {
        return std::nullopt;
    }
    return uid;
}

void Remove(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error) {
        Unusable(path, error.message());
    }
}

} // namespace

std::filesystem::path ImapCacheRoot()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return FilePath(base) / "tarvelin" / "imap";
}

ImapCache::ImapCache(const std::filesystem::path& root, const ImapUrl& url,
                     std::uint32_t uidValidity)
{
    std::error_code error;
    std::filesystem::create_directories(root.parent_path().parent_path(), error);
    MakePrivateFolder(root.parent_path());
    MakePrivateFolder(root);
    const std::filesystem::path server = root / FolderKey(url);
    MakePrivateFolder(server);
    const std::string validity = std::to_string(uidValidity);
    for (std::filesystem::directory_iterator entry(server, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (entry->path().filename() != validity) {
            Remove(entry->path());
        }
    }
    if (error) {
        Unusable(server, error.message());
    }
    folder_ = server / validity;
    MakePrivateFolder(folder_);
}

std::vector<std::uint32_t> ImapCache::Uids() const
{
    std::vector<std::uint32_t> uids;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder_, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (const auto uid = UidOf(entry->path().filename().string())) {
            uids.push_back(*uid);
        } else {
            Remove(entry->path()); // a message cut short by an earlier run
        }
    }
    if (error) {
        Unusable(folder_, error.message());
    }
    std::sort(uids.begin(), uids.end());
    return uids;
}

void ImapCache::Keep(const ServerMessage& message) const
{
    const std::filesystem::path path = folder_ / std::to_string(message.uid);
    std::filesystem::path part = path;
    part += kPartSuffix;
    QFile file(QString::fromStdU16String(part.u16string()));
    const std::string head = std::to_string(message.arrival) + "\n";
    const bool written =
        file.open(QIODevice::WriteOnly | QIODevice::Truncate,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        file.write(head.data(), static_cast<qint64>(head.size())) ==
            static_cast<qint64>(head.size()) &&
        file.write(message.bytes.data(), static_cast<qint64>(message.bytes.size())) ==
            static_cast<qint64>(message.bytes.size()) &&
        file.flush();
    file.close();
    std::error_code error;
    if (written) {
        std::filesystem::rename(part, path, error);
    }
    if (!written || error) {
        Unusable(path, written ? error.message() : file.errorString().toStdString());
    }
}

void ImapCache::Forget(std::uint32_t uid) const
{
    Remove(folder_ / std::to_string(uid));
}

ServerMessage ImapCache::Load(std::uint32_t uid) const
{
    const std::filesystem::path path = folder_ / std::to_string(uid);
    std::ifstream file(path, std::ios::binary);
    ServerMessage message{uid, 0, {}};
    std::string head;
    if (!std::getline(file, head)) {
        Unusable(path, "it cannot be read");
    }
    std::from_chars(head.data(), head.data() + head.size(), message.arrival);
    message.bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        Unusable(path, "it cannot be read");
    }
    return message;
}

} // namespace tarvelin
