// libFuzzer target over the reader's path: the settings text and its key, then one application
// file deciphered, checked as --check does and turned into CSV and terminal text.
#include "application/cipher.h"
#include "application/initext.h"
#include "application/settings.h"
#include "applicationfile.h"
#include "fuzzinput.h"
#include "textoutput.h"

#include <QString>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

using namespace tarvelin;

namespace {

// The reader takes file names: each input becomes the content of one in-memory file.
class MemoryFile
{
public:
    MemoryFile() : fd_(memfd_create("fuzz.bf2", 0))
    {
        if (fd_ < 0) {
            std::abort();
        }
    }

    QString Name() const { return QStringLiteral("/proc/self/fd/%1").arg(fd_); }

    void Fill(std::string_view bytes)
    {
        const auto size = static_cast<ssize_t>(bytes.size());
        if (ftruncate(fd_, 0) != 0 || pwrite(fd_, bytes.data(), bytes.size(), 0) != size) {
            std::abort();
        }
    }

private:
    int fd_;
};

FileKey ConfiguredKey(std::string_view settingsText)
{
    try {
        return ParseSettings(std::string(settingsText)).fileKey;
    } catch (const SettingsError&) {
        // The reader stops here; the file is still worth reading with the built-in key.
        return Settings::DefaultFileKey();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MemoryFile file;
    const fuzz::ReaderInput input =
        fuzz::SplitReaderInput({reinterpret_cast<const char*>(data), size});
    const FileKey key = ConfiguredKey(input.settings);
    file.Fill(input.plain ? EncipherApplicationText(input.file, key) : std::string(input.file));

    const ApplicationFile read = ReadApplicationFile(file.Name(), key);
    const std::vector<std::string> problems = FileProblems(read, key);
    if (read.error.empty()) {
        // The reader prints the first problem of an incomplete text.
        if (!read.text.complete && problems.empty()) {
            std::abort();
        }
        CsvRecord(CsvRow("fuzz.bf2", ParseIni(read.text.text)));
        ReadableUtf8(read.text.text);
    }
    return 0;
}
