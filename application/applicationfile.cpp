/*
 * Makes the application file through a plain copy on disk: the text is written to the plain path,
 * read back and enciphered into that path plus ".bf2", while a guard removes the plain file
 * however the writer leaves.
 */
#include "application/applicationfile.h"

#include "application/cipher.h"

#include <fstream>
#include <iterator>

namespace tarvelin {

namespace {

// Removes the plain file however the writer leaves.
class PlainFileGuard
{
public:
    explicit PlainFileGuard(std::filesystem::path path) : path_(std::move(path)) {}
    PlainFileGuard(const PlainFileGuard&) = delete;
    PlainFileGuard& operator=(const PlainFileGuard&) = delete;
    ~PlainFileGuard()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

private:
    std::filesystem::path path_;
};

bool WritePlainFile(const std::filesystem::path& path, std::string_view text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    // Checked after close, so a failed open, a short write or a failed close all give false.
    return static_cast<bool>(file);
}

// A plain file that cannot be opened counts as empty.
std::string ReadPlainFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

} // namespace

// Appends to the whole name rather than swapping the extension: "data/app.txt" becomes
// "data/app.txt.bf2".
std::filesystem::path EncipheredPath(const std::filesystem::path& plainPath)
{
    std::filesystem::path path = plainPath;
    path += ".bf2";
    return path;
}

bool WriteApplicationFile(const std::filesystem::path& plainPath, std::string_view plainText,
                          const FileKey& key)
{
    // Declared first so it is destroyed last, after the enciphered stream has closed, and the
    // plain file goes even when a step throws.
    const PlainFileGuard guard(plainPath);
    const bool written = WritePlainFile(plainPath, plainText);
    const std::string enciphered = EncipherApplicationText(ReadPlainFile(plainPath), key);
    std::ofstream file(EncipheredPath(plainPath), std::ios::binary | std::ios::trunc);
    file.write(enciphered.data(), static_cast<std::streamsize>(enciphered.size()));
    return written;
}

} // namespace tarvelin
