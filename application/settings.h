#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace tarvelin {

// Eight 32-bit words, used in this order by the cipher and printed so in EncryptionKey.
using FileKey = std::array<std::uint32_t, 8>;

enum class StartTlsMode { Try, Require, Off };

struct MailSettings
{
    std::string host = "smtp.velmora.example";
    int port = 25;
    std::string user = "tarvelin@velmora.example"; // the sending mailbox, also the From address
    std::string password = "vudolzam";
    std::string registrationAddress = "registration@velmora.example";
    std::string replyToAddress = "noreply@velmora.example";
    long connectTimeoutMs = 10000;
    StartTlsMode startTls = StartTlsMode::Try;
};

// The registration mailbox the reader reads over IMAP (tarvelin-read --imap). The password is
// used only for the server `url` names; there is none built in.
struct InboxSettings
{
    std::string url;  // as written: the reader takes it as an IMAP URL; empty when none is set
    std::string user; // the login, when the URL names none
    std::string password;
    std::string caFile;      // PEM certificates to trust instead of the system's
    int timeoutSeconds = 60; // for the connection and for each answer of the server
};

struct Settings
{
    MailSettings mail;
    InboxSettings inbox;
    FileKey fileKey = DefaultFileKey();

    static FileKey DefaultFileKey();
};

// What is wrong with a settings file, in parts that each reader of it words in its own language:
// the administrators' reader in English, the wizard's box in Russian, as the player sees it.
struct SettingsProblem
{
    enum class Kind {
        MissingEquals,    // a line that is no comment, section or name=value
        UnknownSetting,   //
        RepeatedSetting,  //
        UnclosedSection,  // `subject` is the header line as written
        RepeatedSection,  // `subject` is "[Section]"
        InvalidValue,     // `expected`, `low`, `high` and `found` say why
        UnclosedQuote,    // a value that opens a double quote; `found` stays empty
        UnreadableFile,   // `file` names it
        MissingNamedFile, // the file TARVELIN_CONFIG names; `file` names it
    };
    enum class Expected {
        WholeNumber,
        MailAddress,
        Host,
        StartTlsMode,
        FileKey,
        QuotedValue,
        ImapUrl
    };

    Kind kind = Kind::InvalidValue;
    std::string file;    // UTF-8; empty when the text did not come from a file
    int line = 0;        // 0 when the problem is not one line's
    std::string subject; // the setting as "[Section] Key", or what `kind` says
    Expected expected = Expected::WholeNumber;
    long low = 0;
    long high = 0;
    std::string found;
    bool withheld = false; // the value is a secret's: `found` stays empty and no text shows it
};

// The problem in English, e.g. "Line 2: The setting [Mail] Port is invalid: expected a whole
// number from 1 to 65535, found "0"."
std::string DescribeInEnglish(const SettingsProblem& problem);
// The problem in Russian (UTF-8), with the same details.
std::string DescribeInRussian(const SettingsProblem& problem);

// A present but unusable setting or settings file; what() is the English description.
class SettingsError : public std::runtime_error
{
public:
    explicit SettingsError(SettingsProblem problem);
    const SettingsProblem& problem() const { return problem_; }

private:
    SettingsProblem problem_;
};

// Parses "k0 k1 ... k7": eight signed or unsigned 32-bit decimals separated by blanks.
// Throws SettingsError naming `settingName` on anything else.
FileKey ParseFileKey(const std::string& text, const std::string& settingName);

// Reads settings from INI text (UTF-8, a byte-order mark and indented lines allowed). Missing
// sections and keys keep their defaults. Throws SettingsError naming the line and the setting for
// a line that is no comment, section or known setting, a repeated section or setting, a quote
// left open, or an invalid value.
Settings ParseSettings(const std::string& iniText);

// The system-wide settings file of an installed program (/etc/tarvelin/tarvelin.ini); empty
// where there is none (Windows, whose programs carry their settings beside them).
std::filesystem::path SystemSettingsPath();

// The file that holds the settings, the first of: the file $TARVELIN_CONFIG names,
// tarvelin.ini in `exeDir`, `systemFile`. Empty when neither of the last two is there: the
// built-in values hold then.
std::filesystem::path SettingsPath(const std::filesystem::path& exeDir,
                                   const std::filesystem::path& systemFile = SystemSettingsPath());

// What a program says on its error stream when SettingsPath finds no file, where the built-in
// values hold: an administrator who forgot the settings would otherwise learn it only from
// files that every reader calls "enciphered with another key".
std::string BuiltInSettingsNotice(const std::filesystem::path& exeDir,
                                  const std::filesystem::path& systemFile = SystemSettingsPath());

// Loads the settings file; a missing file gives the defaults, an empty one too. Throws
// SettingsError when the file exists but cannot be read or holds an invalid line.
Settings LoadSettings(const std::filesystem::path& path);

// The program's settings from the file SettingsPath finds; the file $TARVELIN_CONFIG names
// must exist.
Settings LoadProgramSettings(const std::filesystem::path& exeDir,
                             const std::filesystem::path& systemFile = SystemSettingsPath());

} // namespace tarvelin
