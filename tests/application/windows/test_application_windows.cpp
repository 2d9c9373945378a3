// The application file's parts on the Windows API: the code page conversions go through
// WideCharToMultiByte there, and the copy through the Windows file system.
#include "application/applicationfilewriter.h"
#include "application/cipher.h"
#include "application/codepage.h"
#include "application/filecopy.h"
#include "application/initext.h"
#include "application/settings.h"
#include "checks.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
#include <windows.h>

using namespace tarvelin;

namespace {

namespace fs = std::filesystem;

// Every write and decipher below uses this one key. The text only comes back when the same key is
// given both ways.
const FileKey kKey{0x5A8FD529u, 0x9E3779B9u, 0x30303030u, 0xDEADBEEFu,
                   0x789ABCDEu, 0xBEEFFEEEu, 0x12345678u, 0x87654321u};

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of the statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

void CheckCodePage()
{
    // Each input code unit yields one byte: the four Cyrillic letters, the euro sign, "5" and the
    // spaces have their own bytes, and each of the two CJK characters becomes "?". The literal is
    // split after \x88 because a hex escape would otherwise swallow the "5".
    checks::Equal(EncodeWindows1251(u"Ёжик €5 日本"),
                  std::string("\xA8\xE6\xE8\xEA \x88"
                              "5 ??"),
                  "windows-1251 with ? for what it cannot hold");
    const std::u16string russian = u"Привет, VELMORA! №1 «ок»";
    // The round trip only holds because every character of this text exists in windows-1251.
    checks::True(DecodeWindows1251(EncodeWindows1251(russian)) == russian,
                 "windows-1251 decodes back");
    // No best fit: a letter windows-1251 lacks is "?", as on Linux, never a look-alike.
    checks::Equal(EncodeWindows1251(u"café Ÿ ł ß"), std::string("caf? ? ? ?"),
                  "windows-1251 without best-fit look-alikes");
    checks::Equal(ToUtf8(u"Ёж"), std::string("\xD0\x81\xD0\xB6"), "UTF-8 of Cyrillic");
    // The four-byte sequence must come out as the two code units of one surrogate pair.
    checks::True(FromUtf8("\xD0\x81\xD0\xB6 \xF0\x9F\x98\x80") == u"Ёж 😀",
                 "UTF-8 back to UTF-16 with a surrogate pair");
}

void CheckCipher()
{
    // Eight input bytes give eight output bytes, so a full block is enciphered without padding.
    checks::Equal(EncipherApplicationText("[General", FileKey{}),
                  std::string("\x65\x72\x61\x6C\x3E\x35\x04\x02"), "zero key block");
    // Fourteen bytes: a full block of eight and a tail of six. The expected output has sixteen
    // bytes, and its first eight match the previous check.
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
    // The record's fields are encoded in windows-1251 and their lines end in CR LF.
    checks::True(plain.find("Name=\xC8\xE2\xE0\xED\r\n") != std::string::npos,
                 "the name in windows-1251");
    // The base path is named after the PID. Only its enciphered form may remain on disk after the
    // write.
    const fs::path plainPath = dir / "43215";
    checks::True(WriteApplicationFile(plainPath, plain, kKey), "written");
    checks::True(!fs::exists(plainPath), "no plain file left");
    // The text must be complete and byte for byte equal to what was written.
    const RecoveredText recovered =
        RecoverPlainText(DecipherApplicationFile(ReadFile(EncipheredPath(plainPath)), kKey));
    checks::True(recovered.complete, "complete text");
    checks::True(recovered.text == plain, "the text comes back byte for byte");
    record.Name = u"Пётр";
    const std::string second = EncodeApplicationText(record, 150, kKey);
    // A second write onto an existing enciphered file must replace it.
    checks::True(WriteApplicationFile(plainPath, second, kKey), "written over the first");
    checks::True(
        RecoverPlainText(DecipherApplicationFile(ReadFile(EncipheredPath(plainPath)), kKey)).text ==
            second,
        "the second text replaced the first");
    // main emptied the directory first, so exactly one entry means neither the plain file nor a
    // temporary file survived.
    checks::Equal(
        static_cast<int>(std::distance(fs::directory_iterator(dir), fs::directory_iterator())), 1,
        "no temporary file left");
}

// Holds a file open as a virus scanner or the search indexer does, so that no one may delete or
// replace it, and lets it go after `releaseAfterMs` on a thread of its own.
class Holder
{
public:
    // Sharing only FILE_SHARE_READ makes any open for writing or deleting fail while the handle is
    // held. The thread is created last, matching the member order, so Release sees file_ and
    // releaseAfterMs_ already set.
    Holder(const fs::path& path, DWORD releaseAfterMs)
        : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)),
          releaseAfterMs_(releaseAfterMs),
          thread_(CreateThread(nullptr, 0, &Holder::Release, this, 0, nullptr))
    {
        checks::True(file_ != INVALID_HANDLE_VALUE, "the file is held");
    }
    ~Holder()
    {
        // Waiting for the thread ensures the file is closed, and that `this` is no longer used by
        // Release, before the Holder goes away.
        WaitForSingleObject(thread_, INFINITE);
        CloseHandle(thread_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

private:
    static DWORD WINAPI Release(void* self)
    {
        auto* holder = static_cast<Holder*>(self);
        Sleep(holder->releaseAfterMs_);
        CloseHandle(holder->file_);
        return 0;
    }

    HANDLE file_;
    DWORD releaseAfterMs_;
    HANDLE thread_;
};

// Reads back the text currently stored under `base`, as CheckApplicationFile does.
std::string TextOf(const fs::path& base)
{
    return RecoverPlainText(DecipherApplicationFile(ReadFile(EncipheredPath(base)), kKey)).text;
}

void CheckReplacingAHeldFile(const fs::path& dir)
{
    ApplicationRecord record;
    record.PID = u"51234";
    const fs::path base = dir / "51234";
    std::vector<std::string> texts;
    // Three texts that differ only in the name.
    for (const char16_t* name : {u"Иван", u"Пётр", u"Анна"}) {
        record.Name = name;
        texts.push_back(EncodeApplicationText(record, 150, kKey));
    }
    checks::True(WriteApplicationFile(base, texts[0], kKey), "the first file");
    {
        // Held for 300 ms: the writer must retry until the hold ends, and then succeed.
        const Holder briefly(EncipheredPath(base), 300);
        checks::True(WriteApplicationFile(base, texts[1], kKey), "replaced once it is let go");
    }
    checks::True(TextOf(base) == texts[1], "the second text is there");

    bool written = true;
    auto waited = std::chrono::steady_clock::duration();
    {
        // Held for 8 s: the writer must give up within 5 s. The destructor then waits out the rest
        // of the hold before the file is read back.
        const Holder long_(EncipheredPath(base), 8000);
        const auto start = std::chrono::steady_clock::now();
        written = WriteApplicationFile(base, texts[2], kKey);
        waited = std::chrono::steady_clock::now() - start;
    }
    checks::True(!written, "a file held for long is reported as not written");
    checks::True(waited < std::chrono::seconds(5), "the retries end");
    // The failed write leaves the second text in place.
    checks::True(TextOf(base) == texts[1], "the held file is as it was");
}

// The settings file in a folder with a Cyrillic name, named by TARVELIN_CONFIG: found, and its
// problems named in UTF-8, whatever the system's code page.
void CheckSettingsInACyrillicFolder(const fs::path& dir)
{
    // The folder name makes the path non-ASCII, so the wide _wputenv_s is used to keep it intact.
    const fs::path folder = dir / u"Настройки";
    fs::create_directories(folder);
    const fs::path file = folder / u"tarvelin.ini";
    WriteFile(file, "[Mail]\r\nPort=2525\r\n");
    _wputenv_s(L"TARVELIN_CONFIG", file.c_str());
    // dir is passed, but the variable points elsewhere, so the value 2525 can only come from the
    // named file.
    checks::Equal(LoadProgramSettings(dir).mail.port, 2525, "the named file is read");
    WriteFile(file, "[Mail]\r\nPort=0\r\n");
    std::string problem;
    try {
        LoadProgramSettings(dir);
    } catch (const SettingsError& error) {
        problem = error.what();
    }
    // Cleared before the checks, so a failing check does not leave later loads pointed at this
    // file.
    _wputenv_s(L"TARVELIN_CONFIG", L"");
    // u8string gives the path's UTF-8 bytes, which are copied into std::string for the comparison.
    const std::u8string name = file.u8string();
    checks::True(problem.starts_with(std::string(name.begin(), name.end()) + ": Line 2: "),
                 "the problem names the file in UTF-8: " + problem);
}

void CheckCopy(const fs::path& dir)
{
    const fs::path source = dir / "source.bf2";
    WriteFile(source, "application bytes");
    // The time ends 0.7 s into a second, so a copy that rounds to two seconds differs visibly. The
    // check below then accepts any difference from 0 up to under 2 s.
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
        // The "." component makes the path differ as a string while naming the same file, so the
        // refusal has to compare files, not strings.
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
    // Clears what an earlier run may have left, so the directory count in CheckApplicationFile
    // holds.
    fs::remove_all(dir);
    fs::create_directories(dir);
    CheckCodePage();
    CheckCipher();
    CheckApplicationFile(dir);
    CheckReplacingAHeldFile(dir);
    CheckSettingsInACyrillicFolder(dir);
    CheckCopy(dir);
    fs::remove_all(dir);
    return checks::Finish();
}
