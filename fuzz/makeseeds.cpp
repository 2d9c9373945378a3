// Writes the fuzzers' seed corpus with the program's own functions: valid and damaged application
// files for the reader, and settings files. Usage: fuzz_seeds DIR (writes DIR/reader,
// DIR/settings).
#include "application/cipher.h"
#include "application/codepage.h"
#include "application/initext.h"
#include "application/settings.h"
#include "fuzzinput.h"
#include "sysinfo/fingerprint.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

using namespace tarvelin;

namespace {

// The score every sample record is encoded with, passed to EncodeApplicationText beside the record
// and the key.
constexpr std::int64_t kScore = 170;
// The key that SettingsText configures under [ApplicationFile] and that every valid seed file is
// encoded and enciphered with, so the fuzzer, reading the seed's own settings, deciphers those
// files with the same key.
const FileKey kKey{0x5A8F3E29u, 0x9E3779B9u, 0x30303030u, 0xDEADBEEFu,
                   0x789ABCDEu, 0xBEEFCAFEu, 0x12345678u, 0x87654321u};
// A second key: the "other-key" seed is enciphered with it while its settings name kKey, so the
// reader deciphers it with the wrong key; the "comments" settings seed configures it instead.
const FileKey kOtherKey{8, 7, 6, 5, 4, 3, 2, 1};

// One corpus file: its name inside the seed directory and its exact bytes.
struct Seed
{
    std::string name;
    std::string bytes;
};

// A complete record whose texts test the outputs: Name holds quotes and a comma, and Comment holds
// a terminal escape sequence, a comma and a semicolon, all of which CSV and terminal output must
// handle.
ApplicationRecord SampleRecord()
{
    ApplicationRecord r;
    r.AppName = u"Tarvelin";
    r.AppVer = u"1.01";
    r.RegType = u"Clan";
    r.RegDate = u"03.04.2026";
    r.License = u"I Agree";
    r.Nick = u"Wolf";
    r.PID = u"90817";
    r.Clan = u"VLM";
    r.Name = u"Анна \"Серая\", Волкова";
    r.AgeYears = u"29";
    r.City = u"Тверь";
    r.Email = u"anna@mail.example";
    r.HDDSN = u"1234ABCD";
    // HWID is computed from the same serial as HDDSN, so the two agree; "other-machine" changes
    // only HDDSN, which leaves this HWID standing against a different serial.
    r.HWID = FromUtf8(ComputeFingerprint(u"1234ABCD"));
    r.TestTime = 120;
    r.Comment = {u"строка", u"\x1b[2Jcleared", u"a,b;c"};
    return r;
}

// The application text before enciphering, always with kScore and kKey.
std::string Plain(const ApplicationRecord& record)
{
    return EncodeApplicationText(record, kScore, kKey);
}

// CRLF lines with the key as its last line; `extra` is appended after it and so falls in the
// [ApplicationFile] section.
std::string SettingsText(const std::string& extra)
{
    return "[Mail]\r\nHost=smtp.velmora.example\r\nPort=587\r\nStartTls=require\r\n"
           "[ApplicationFile]\r\nKey=" +
           FormatFileKey(kKey) + "\r\n" + extra;
}

// Builds the layout SplitReaderInput takes apart: settings, NUL, mode byte, file. The settings
// must hold no NUL, since the split is at the first one.
std::string ReaderSeed(const std::string& settings, char mode, const std::string& file)
{
    return settings + '\0' + mode + file;
}

// Plain-mode seeds are enciphered by the fuzzer before reading, and file-mode seeds are read as
// they stand. "cut-text" halves the plain text, "cut-file" drops the last three bytes of
// ciphertext, and "empty" is a file of no bytes.
std::vector<Seed> ReaderSeeds()
{
    const std::string settings = SettingsText("");
    const std::string plain = Plain(SampleRecord());
    const std::string file = EncipherApplicationText(plain, kKey);
    ApplicationRecord otherMachine = SampleRecord();
    otherMachine.HDDSN = u"FFFF0000";
    return {
        {"plain", ReaderSeed(settings, fuzz::kPlainMode, plain)},
        {"file", ReaderSeed(settings, fuzz::kFileMode, file)},
        {"cut-text", ReaderSeed(settings, fuzz::kPlainMode, plain.substr(0, plain.size() / 2))},
        {"cut-file", ReaderSeed(settings, fuzz::kFileMode, file.substr(0, file.size() - 3))},
        {"other-key",
         ReaderSeed(settings, fuzz::kFileMode, EncipherApplicationText(plain, kOtherKey))},
        {"other-machine", ReaderSeed(settings, fuzz::kPlainMode, Plain(otherMachine))},
        {"empty", ReaderSeed(settings, fuzz::kFileMode, "")},
        {"bad-settings", ReaderSeed(SettingsText("Port=x\r\n"), fuzz::kPlainMode, plain)},
    };
}

std::vector<Seed> SettingsSeeds()
{
    return {
        {"valid", SettingsText("")},
        {"comments", "; note\n# note\n[Mail]\nPassword=\"a;b\" ; quoted\nUser=u@x.example\n"
                     "ConnectTimeoutMs=+500\n[ApplicationFile]\nKey=" +
                         FormatFileKey(kOtherKey) + "\n"},
        {"bad-port", "[Mail]\nPort=70000\n"},
        {"bad-key", "[ApplicationFile]\nKey=1 2 3 4 5 6 7\n"},
        {"bad-starttls", "[mail]\nstarttls=maybe\n"},
        {"unknown", "[Mail]\nColour=blue\n"},
    };
}

// Creates the directory and its parents, then writes each seed, truncating any older file. It
// stops at the first seed that cannot be written; flush fails too when the stream never opened.
bool Write(const std::filesystem::path& dir, const std::vector<Seed>& seeds)
{
    std::filesystem::create_directories(dir);
    for (const Seed& seed : seeds) {
        std::ofstream out(dir / seed.name, std::ios::binary | std::ios::trunc);
        out << seed.bytes;
        if (!out.flush()) {
            std::cerr << "fuzz_seeds: cannot write " << (dir / seed.name).string() << '\n';
            return false;
        }
    }
    return true;
}

} // namespace

// Exit code 2 means wrong usage and 1 a write failure. Because && short-circuits, the settings
// seeds are not written once the reader seeds fail.
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "Usage: fuzz_seeds DIR\n";
        return 2;
    }
    const std::filesystem::path dir(argv[1]);
    return Write(dir / "reader", ReaderSeeds()) && Write(dir / "settings", SettingsSeeds()) ? 0 : 1;
}
