// The application file's parts on the Windows API: the code page conversions go through
// WideCharToMultiByte there, and the copy through the Windows file system.
#include "application/applicationfilewriter.h"
#include "application/cipher.h"
#include "application/codepage.h"
#include "application/filecopy.h"
#include "application/initext.h"
#include "checks.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace tarvelin;

namespace {

namespace fs = std::filesystem;

const FileKey kKey{0x5A8FD529u, 0x9E3779B9u, 0x30303030u, 0xDEADBEEFu,
                   0x789ABCDEu, 0xBEEFFEEEu, 0x12345678u, 0x87654321u};

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

void CheckCodePage()
{
    checks::Equal(EncodeWindows1251(u"Ёжик €5 日本"),
                  std::string("\xA8\xE6\xE8\xEA \x88"
                              "5 ??"),
                  "windows-1251 with ? for what it cannot hold");
    const std::u16string russian = u"Привет, VELMORA! №1 «ок»";
    checks::True(DecodeWindows1251(EncodeWindows1251(russian)) == russian,
                 "windows-1251 decodes back");
    checks::Equal(ToUtf8(u"Ёж"), std::string("\xD0\x81\xD0\xB6"), "UTF-8 of Cyrillic");
    checks::True(FromUtf8("\xD0\x81\xD0\xB6 \xF0\x9F\x98\x80") == u"Ёж 😀",
                 "UTF-8 back to UTF-16 with a surrogate pair");
}

void CheckCipher()
{
    checks::Equal(EncipherApplicationText("[General", FileKey{}),
                  std::string("\x65\x72\x61\x6C\x3E\x35\x04\x02"), "zero key block");
    const std::string tail("\x5B\x47\x65\x6E\x65\x72\x61\x6C\x5D\x0D\x0A\x41\x70\x70", 14);
    checks::Equal(
        EncipherApplicationText(tail, FileKey{}),
        std::string("\x65\x72\x61\x6C\x3E\x35\x04\x02\x70\x70\x04\x02\x2D\x7D\x0E\x43", 16),
        "tail of six bytes");
}

void CheckApplicationFile(const fs::path& dir)
{
    ApplicationRecord record;
    record.Name = u"Иван";
    record.PID = u"43215";
    const std::string plain = EncodeApplicationText(record, 150, kKey);
    checks::True(plain.find("Name=\xC8\xE2\xE0\xED\r\n") != std::string::npos,
                 "the name in windows-1251");
    const fs::path plainPath = dir / "43215";
    checks::True(WriteApplicationFile(plainPath, plain, kKey), "written");
    checks::True(!fs::exists(plainPath), "no plain file left");
    const RecoveredText recovered =
        RecoverPlainText(DecipherApplicationFile(ReadFile(EncipheredPath(plainPath)), kKey));
    checks::True(recovered.complete, "complete text");
    checks::True(recovered.text == plain, "the text comes back byte for byte");
    record.Name = u"Пётр";
    const std::string second = EncodeApplicationText(record, 150, kKey);
    checks::True(WriteApplicationFile(plainPath, second, kKey), "written over the first");
    checks::True(
        RecoverPlainText(DecipherApplicationFile(ReadFile(EncipheredPath(plainPath)), kKey)).text ==
            second,
        "the second text replaced the first");
    checks::Equal(
        static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())), 1,
        "no temporary file left");
}

void CheckCopy(const fs::path& dir)
{
    const fs::path source = dir / "source.bf2";
    WriteFile(source, "application bytes");
    const auto written = fs::file_time_type::clock::now() - std::chrono::hours(24) +
                         std::chrono::seconds(1) - std::chrono::milliseconds(300);
    fs::last_write_time(source, written);
    const fs::path target = dir / "copy.bf2";
    CopyApplicationFile(source, target);
    checks::Equal(ReadFile(target), ReadFile(source), "exact copy");
    const auto difference = fs::last_write_time(source) - fs::last_write_time(target);
    checks::True(difference >= std::chrono::seconds(0) && difference < std::chrono::seconds(2),
                 "last-write time at two-second resolution");
    bool refused = false;
    try {
        CopyApplicationFile(source, dir / "." / "source.bf2");
    } catch (const FileCopyError&) {
        refused = true;
    }
    checks::True(refused, "copying onto the source itself is refused");
    checks::Equal(ReadFile(source), std::string("application bytes"), "the source is unchanged");
}

} // namespace

int main()
{
    const fs::path dir = fs::temp_directory_path() / "tarvelin-application-test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    CheckCodePage();
    CheckCipher();
    CheckApplicationFile(dir);
    CheckCopy(dir);
    fs::remove_all(dir);
    return checks::Finish();
}
