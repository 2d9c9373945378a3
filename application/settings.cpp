/*
 * Turns the INI text of a settings file into Settings and describes any problem with it in English
 * or Russian. ParseSettings splits the text into trimmed, numbered lines for a SettingsReader,
 * which tracks the current section and what has been seen and applies each setting through the
 * KnownSettings table. Parsers throw SettingsError carrying a SettingsProblem, and each caller
 * outward rethrows a new error that adds the line and then the file. SettingsPath picks the file;
 * LoadProgramSettings and LoadSettings read it, with the built-in values when none is found.
 */
#include "application/settings.h"

#include "application/asciitext.h"
#include "application/mailaddress.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <utility>

namespace tarvelin {

namespace {

using Kind = SettingsProblem::Kind;
using Expected = SettingsProblem::Expected;

// An InvalidValue problem with no bounds or found text; ParseFileKey uses it as is, so the key's
// text never enters a problem.
SettingsProblem InvalidValueProblem(const std::string& name, Expected expected)
{
    SettingsProblem problem;
    problem.kind = Kind::InvalidValue;
    problem.subject = name;
    problem.expected = expected;
    return problem;
}

// Throws rather than returns, so a parser can call it as its last statement; low and high matter
// only for WholeNumber, where ExpectedText prints them.
[[noreturn]] void Invalid(const std::string& name, Expected expected, const std::string& found,
                          long low = 0, long high = 0)
{
    SettingsProblem problem = InvalidValueProblem(name, expected);
    problem.low = low;
    problem.high = high;
    problem.found = found;
    throw SettingsError(problem);
}

// The problem as a secret's value may be told: without the value.
SettingsProblem Withheld(SettingsProblem problem)
{
    problem.found.clear();
    problem.withheld = true;
    return problem;
}

// The password and the file key, in any section: no message about them shows their value.
bool IsSecretSetting(std::string_view key)
{
    // Compared in lower case, so PASSWORD or Key count as well.
    const std::string name = AsciiLower(key);
    return name == "password" || name == "key";
}

[[noreturn]] void Wrong(Kind kind, const std::string& subject)
{
    // For problems that carry only a kind and a subject: no expected value, bounds or found text.
    SettingsProblem problem;
    problem.kind = kind;
    problem.subject = subject;
    throw SettingsError(problem);
}

// A value in double quotes is taken literally up to its closing quote, after which only a
// comment may follow; otherwise a ';' after a blank starts a comment. A quote left open is
// refused rather than kept as part of the value, which would be a password nobody typed.
std::string SettingValue(std::string_view raw, const std::string& name)
{
    const std::string_view value = TrimBlanks(raw);
    // The search starts at 1 so the opening quote is not taken as its own close; for an empty
    // value it finds nothing, and the starts_with test keeps that case out of the quoted branch.
    const std::size_t closing = value.find('"', 1);
    if (value.starts_with('"') && closing == std::string_view::npos) {
        Wrong(Kind::UnclosedQuote, name);
    }
    if (value.starts_with('"')) {
        const std::string_view rest = TrimBlanks(value.substr(closing + 1));
        // Example: "a;b" ; note gives a;b, while "a" b is refused with the whole trimmed value as
        // found.
        if (!rest.empty() && rest.front() != ';') {
            Invalid(name, Expected::QuotedValue, std::string(value));
        }
        return std::string(value.substr(1, closing - 1));
    }
    // Starting at 1 means a ';' ends the value only after a blank: secret;x stays whole, abc ;
    // note gives abc, and a value that begins with ';' is kept.
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == ';' && (value[i - 1] == ' ' || value[i - 1] == '\t')) {
            return std::string(TrimBlanks(value.substr(0, i)));
        }
    }
    return std::string(value);
}

template <typename Int> bool ParseInteger(const std::string& text, Int& out)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    // from_chars takes no '+', and a '+' must not hide a '-' behind it.
    if (end - begin >= 2 && *begin == '+' && IsAsciiDigit(begin[1])) {
        ++begin;
    }
    const auto result = std::from_chars(begin, end, out);
    // The whole text must be consumed: 12abc, a number beyond Int's range, an empty text or a lone
    // '+' all fail.
    return result.ec == std::errc() && result.ptr == end && begin != end;
}

long ParseRange(const std::string& text, const std::string& name, long low, long high)
{
    long value = 0;
    // Example: [Mail] Port=0 fails the low bound and is reported with bounds 1 and 65535; 70000
    // fails the high one.
    if (!ParseInteger(text, value) || value < low || value > high) {
        Invalid(name, Expected::WholeNumber, text, low, high);
    }
    return value;
}

// Validation only: a value that passes is kept exactly as written.
std::string ParseAddress(const std::string& text, const std::string& name)
{
    if (!IsPlainMailAddress(text)) {
        Invalid(name, Expected::MailAddress, text);
    }
    return text;
}

std::string ParseHost(const std::string& text, const std::string& name)
{
    if (!IsUsableMailHost(text)) {
        Invalid(name, Expected::Host, text);
    }
    return text;
}

StartTlsMode ParseStartTls(const std::string& text, const std::string& name)
{
    // Matched in any letter case, so Require and OFF are accepted; an error shows the spelling as
    // written.
    const std::string mode = AsciiLower(text);
    if (mode == "try") {
        return StartTlsMode::Try;
    }
    if (mode == "require") {
        return StartTlsMode::Require;
    }
    if (mode == "off") {
        return StartTlsMode::Off;
    }
    Invalid(name, Expected::StartTlsMode, text);
}

using Apply = std::function<void(Settings&, const std::string& value, const std::string& name)>;

// Every setting by its lower-case "section/key".
const std::map<std::string, Apply>& KnownSettings()
{
    // Built on the first call and kept for the process. Each entry checks and converts its value
    // before storing it, so a setting is either stored or its line refused; the passwords, inbox
    // URL, inbox user and CA file are stored as written, with only quoting and comments removed.
    static const std::map<std::string, Apply> known = {
        {"mail/host",
         [](Settings& s, const std::string& v, const std::string& n) {
             s.mail.host = ParseHost(v, n);
         }},
        {"mail/port",
         [](Settings& s, const std::string& v, const std::string& n) {
             // The bounds are checked on a long before narrowing, so the cast to int loses
             // nothing.
             s.mail.port = static_cast<int>(ParseRange(v, n, 1, 65535));
         }},
        {"mail/user",
         [](Settings& s, const std::string& v, const std::string& n) {
             s.mail.user = ParseAddress(v, n);
         }},
        {"mail/password",
         [](Settings& s, const std::string& v, const std::string&) {
             s.mail.password = v;
         }},
        {"mail/registrationaddress",
         [](Settings& s, const std::string& v, const std::string& n) {
             s.mail.registrationAddress = ParseAddress(v, n);
         }},
        {"mail/replytoaddress",
         [](Settings& s, const std::string& v, const std::string& n) {
             s.mail.replyToAddress = ParseAddress(v, n);
         }},
        {"mail/connecttimeoutms",
         [](Settings& s, const std::string& v, const std::string& n) {
             // At most 600000 ms, ten minutes.
             s.mail.connectTimeoutMs = ParseRange(v, n, 1, 600000);
         }},
        {"mail/starttls",
         [](Settings& s, const std::string& v, const std::string& n) {
             s.mail.startTls = ParseStartTls(v, n);
         }},
        {"inbox/url",
         [](Settings& s, const std::string& v, const std::string&) {
             s.inbox.url = v;
         }},
        {"inbox/user",
         [](Settings& s, const std::string& v, const std::string&) {
             s.inbox.user = v;
         }},
        {"inbox/password",
         [](Settings& s, const std::string& v, const std::string&) {
             s.inbox.password = v;
         }},
        {"inbox/cafile",
         [](Settings& s, const std::string& v, const std::string&) {
             s.inbox.caFile = v;
         }},
        {"inbox/timeoutseconds",
         [](Settings& s, const std::string& v, const std::string& n) {
             // From 1 second to 3600, an hour.
             s.inbox.timeoutSeconds = static_cast<int>(ParseRange(v, n, 1, 3600));
         }},
        {"applicationfile/key",
         [](Settings& s, const std::string& v, const std::string& n) {
             // ParseFileKey withholds the value in its own errors.
             s.fileKey = ParseFileKey(v, n);
         }},
    };
    return known;
}

// The file TARVELIN_CONFIG names; empty when it names none. On Windows the variable is read in
// UTF-16: its narrow form is in the system's code page, which may not hold the folder's name.
std::filesystem::path NamedSettingsFile()
{
#ifdef _WIN32
    const wchar_t* named = _wgetenv(L"TARVELIN_CONFIG");
#else
    const char* named = std::getenv("TARVELIN_CONFIG");
#endif
    // An unset variable gives an empty path, and so does one set to the empty string; callers
    // treat both as naming no file.
    return named != nullptr ? std::filesystem::path(named) : std::filesystem::path();
}

std::string Utf8(const std::filesystem::path& path)
{
    // u8string gives the path in UTF-8 whatever the platform's native encoding; the bytes are
    // copied into a plain string for the messages.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// What a value was expected to be, in each language's words.
struct ExpectedWords
{
    const char* english;
    const char* russian;
};

ExpectedWords WordsFor(Expected expected)
{
    switch (expected) {
    case Expected::WholeNumber:
        return {"a whole number", "целое число"};
    case Expected::MailAddress:
        return {"a mail address such as name@example.org",
                "адрес электронной почты вида name@example.org"};
    case Expected::Host:
        return {"a host name or an IP address without brackets or port (the port is [Mail] Port)",
                "имя сервера или IP-адрес без скобок и порта (порт задаёт [Mail] Port)"};
    case Expected::StartTlsMode:
        return {"try, require or off", "try, require или off"};
    case Expected::FileKey:
        return {"eight 32-bit whole numbers", "восемь 32-битных целых чисел"};
    case Expected::QuotedValue:
        return {"nothing but a comment after the closing quote",
                "после закрывающей кавычки только комментарий"};
    case Expected::ImapUrl:
        return {"an IMAP URL such as imaps://registration@mail.example.org/INBOX, without a "
                "password",
                "IMAP-адрес вида imaps://registration@mail.example.org/INBOX, без пароля"};
    }
    // Reached only for a value outside the enum; both texts are then empty.
    return {"", ""};
}

// The words, and a whole number's bounds after them: " from 1 to 65535", " от 1 до 65535".
std::string ExpectedText(const SettingsProblem& problem, bool russian)
{
    const ExpectedWords words = WordsFor(problem.expected);
    std::string text = russian ? words.russian : words.english;
    // Bounds are added only for WholeNumber; for the other kinds low and high go unused.
    if (problem.expected == Expected::WholeNumber) {
        text += (russian ? " от " : " from ") + std::to_string(problem.low) +
                (russian ? " до " : " to ") + std::to_string(problem.high);
    }
    return text;
}

// The UTF-8 byte-order mark, dropped only at the very start of the text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Takes the lines of a settings file one by one; every line must be blank, a comment, a section
// met for the first time or a known setting met for the first time in its section.
class SettingsReader
{
public:
    // Holds a reference: the Settings must outlive the reader, and each applied line writes
    // straight into it.
    explicit SettingsReader(Settings& settings) : settings_(settings) {}

    void Read(const std::string& line)
    {
        // Lines arrive trimmed from ParseSettings, so an indented comment starts with ';' or '#'
        // here too; a '#' later in a line starts no comment.
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            return;
        }
        if (line.front() == '[') {
            OpenSection(line);
            return;
        }
        const std::size_t equals = line.find('=');
        // Without '=', substr up to npos takes the whole line, so key is then the full trimmed
        // line.
        const std::string key(TrimBlanks(std::string_view(line).substr(0, equals)));
        const std::string name = "[" + section_ + "] " + key;
        if (equals == std::string::npos) {
            Wrong(Kind::MissingEquals, LineWithoutEquals(key));
        }
        // Both parts are lowered, so [MAIL] Port and [mail] port reach the same entry and count as
        // one setting. A line before any section has the empty section and an id such as /host
        // that no entry has, so it is unknown.
        const std::string id = AsciiLower(section_) + "/" + AsciiLower(key);
        const auto known = KnownSettings().find(id);
        if (known == KnownSettings().end()) {
            Wrong(Kind::UnknownSetting, name);
        }
        if (!seen_.insert(id).second) {
            Wrong(Kind::RepeatedSetting, name);
        }
        try {
            // Everything after the first '=' is passed, so a value may itself contain '='.
            known->second(settings_, SettingValue(std::string_view(line).substr(equals + 1), name),
                          name);
        } catch (const SettingsError& error) {
            // Any SettingsError from the value, an unclosed quote included, is rethrown as is for
            // an ordinary setting and without its value for a secret one.
            if (!IsSecretSetting(key)) {
                throw;
            }
            throw SettingsError(Withheld(error.problem()));
        }
    }

private:
    // A line without "=" is shown whole, unless it starts with a secret's name: "Password: x"
    // then shows only the name, as what follows it may be the password.
    std::string LineWithoutEquals(const std::string& line) const
    {
        // Example: the line Password: x in [Mail] has Password as its first word, so the subject
        // is [Mail] Password; the line Host x is shown whole.
        const std::string first = line.substr(0, line.find_first_of(" \t:"));
        return "[" + section_ + "] " + (IsSecretSetting(first) ? first : line);
    }

    void OpenSection(const std::string& line)
    {
        // A lone '[' fails the size test; [] passes and opens a section with the empty name.
        if (line.size() < 2 || line.back() != ']') {
            Wrong(Kind::UnclosedSection, line);
        }
        // The section keeps its case for messages; only the id below is lowered.
        section_ = TrimBlanks(std::string_view(line).substr(1, line.size() - 2));
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "[" + text + "]".
        std::string id(1, '[');
        id += AsciiLower(section_);
        id += ']';
        // The brackets keep section ids apart from the section/key ids in seen_. Reopening a
        // section is refused, so all of a section's settings must stand together.
        if (!seen_.insert(id).second) {
            Wrong(Kind::RepeatedSection, "[" + section_ + "]");
        }
    }

    Settings& settings_;
    std::string section_;
    std::set<std::string> seen_; // lower-case "section/key" and "[section]"
};

} // namespace

// The English text is fixed here, so adding a line or file to a problem takes a new SettingsError
// rather than a change to this one.
SettingsError::SettingsError(SettingsProblem problem)
    : std::runtime_error(DescribeInEnglish(problem)), problem_(std::move(problem))
{}

std::string DescribeInEnglish(const SettingsProblem& problem)
{
    std::string where;
    if (!problem.file.empty() && problem.line > 0) {
        where = problem.file + ": ";
    }
    if (problem.line > 0) {
        where += "Line " + std::to_string(problem.line) + ": ";
    }
    const std::string setting = "The setting " + problem.subject;
    switch (problem.kind) {
    case Kind::MissingEquals:
        return where + setting + " has no \"=\": expected name=value.";
    case Kind::UnknownSetting:
        return where + setting + " is unknown.";
    case Kind::RepeatedSetting:
        return where + setting + " is given twice.";
    case Kind::UnclosedSection:
        return where + "The section header " + problem.subject + " does not end with \"]\".";
    case Kind::RepeatedSection:
        return where + "The section " + problem.subject + " is given twice.";
    case Kind::InvalidValue:
        return where + setting + " is invalid: expected " + ExpectedText(problem, false) +
               (problem.withheld ? "" : ", found \"" + problem.found + "\"") + ".";
    case Kind::UnclosedQuote:
        return where + setting + " has no closing quote.";
    case Kind::UnreadableFile:
        return "The settings file " + problem.file + " cannot be read.";
    case Kind::MissingNamedFile:
        return "The settings file " + problem.file + " that TARVELIN_CONFIG names does not exist.";
    }
    // Reached only for a kind outside the enum.
    return {};
}

std::string DescribeInRussian(const SettingsProblem& problem)
{
    std::string where;
    // File and line are worded as one phrase here; a problem with a file but no line gets no
    // prefix, as in English.
    if (!problem.file.empty() && problem.line > 0) {
        where = "Файл настроек " + problem.file + ", строка " + std::to_string(problem.line) + ": ";
    } else if (problem.line > 0) {
        where = "Строка " + std::to_string(problem.line) + ": ";
    }
    const std::string setting = "настройка " + problem.subject;
    switch (problem.kind) {
    case Kind::MissingEquals:
        return where + "в строке нет знака «=», ожидается имя=значение (" + setting + ").";
    case Kind::UnknownSetting:
        return where + setting + " неизвестна.";
    case Kind::RepeatedSetting:
        return where + setting + " задана дважды.";
    case Kind::UnclosedSection:
        return where + "заголовок раздела " + problem.subject + " не заканчивается знаком «]».";
    case Kind::RepeatedSection:
        return where + "раздел " + problem.subject + " задан дважды.";
    case Kind::InvalidValue:
        return where + setting + " задана неверно: ожидается " + ExpectedText(problem, true) +
               (problem.withheld ? "" : ", указано «" + problem.found + "»") + ".";
    case Kind::UnclosedQuote:
        return where + "в значении настройки " + problem.subject + " нет закрывающей кавычки.";
    case Kind::UnreadableFile:
        return "Файл настроек " + problem.file + " не удаётся прочитать.";
    case Kind::MissingNamedFile:
        return "Файл настроек " + problem.file + ", указанный в TARVELIN_CONFIG, не существует.";
    }
    return {};
}

FileKey Settings::DefaultFileKey()
{
    // The key that every Settings starts with and keeps unless [ApplicationFile] Key replaces it.
    return {0x5A8FD529u, 0x9E3779B9u, 0x30303030u, 0xDEADBEEFu,
            0x789ABCDEu, 0xBEEFFEEEu, 0x12345678u, 0x87654321u};
}

FileKey ParseFileKey(const std::string& text, const std::string& settingName)
{
    // Words are split on any whitespace, so tabs and repeated blanks between them are allowed.
    std::istringstream words(text);
    FileKey key{};
    std::size_t count = 0;
    std::string word;
    while (words >> word) {
        long long value = 0;
        // Both signed and unsigned spellings of a 32-bit word pass: -1 and 4294967295 both become
        // 0xFFFFFFFF, as the cast to uint32_t converts modulo 2^32.
        const bool ok = ParseInteger(word, value) &&
                        value >= std::numeric_limits<std::int32_t>::min() &&
                        value <= std::numeric_limits<std::uint32_t>::max();
        // A ninth word is refused here, before it would be written past the array's end.
        if (!ok || count == key.size()) {
            throw SettingsError(Withheld(InvalidValueProblem(settingName, Expected::FileKey)));
        }
        key[count++] = static_cast<std::uint32_t>(value);
    }
    // Fewer than eight words, an empty value included, are refused too.
    if (count != key.size()) {
        throw SettingsError(Withheld(InvalidValueProblem(settingName, Expected::FileKey)));
    }
    return key;
}

Settings ParseSettings(const std::string& iniText)
{
    std::string_view text = iniText;
    // Only a mark at the very start is dropped; one anywhere else stays in that line's text.
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    Settings settings;
    SettingsReader reader(settings);
    int number = 0;
    while (!text.empty()) {
        // Splitting at '\n' and then dropping one trailing '\r' reads both LF and CRLF text; a
        // last line without a newline is still read, and a final newline adds no empty line, as
        // the loop stops on empty text.
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        // Counted from 1 with blank and comment lines included, as an editor numbers them.
        ++number;
        try {
            reader.Read(std::string(TrimBlanks(line)));
        } catch (const SettingsError& error) {
            // Rethrown as a new error so that the English what() names the line.
            SettingsProblem problem = error.problem();
            problem.line = number;
            throw SettingsError(problem);
        }
    }
    return settings;
}

std::filesystem::path SystemSettingsPath()
{
    // The macro's text becomes the path; an empty one gives the empty path SettingsPath skips.
    return std::filesystem::path(TARVELIN_SYSTEM_SETTINGS);
}

std::filesystem::path SettingsPath(const std::filesystem::path& exeDir,
                                   const std::filesystem::path& systemFile)
{
    // A named file is returned unchecked; LoadProgramSettings refuses it when it does not exist.
    if (std::filesystem::path named = NamedSettingsFile(); !named.empty()) {
        return named;
    }
    // An empty systemFile is skipped, so only tarvelin.ini beside the program is tried then.
    for (const std::filesystem::path& candidate : {exeDir / "tarvelin.ini", systemFile}) {
        // A file that cannot even be looked at is taken, so that its error is shown.
        std::error_code error;
        if (!candidate.empty() && (std::filesystem::exists(candidate, error) || error)) {
            return candidate;
        }
    }
    // The empty path means no file, and LoadProgramSettings then uses the built-in values.
    return {};
}

std::string BuiltInSettingsNotice(const std::filesystem::path& exeDir,
                                  const std::filesystem::path& systemFile)
{
    std::string places = Utf8(exeDir / "tarvelin.ini");
    // With an empty systemFile the notice names only the file beside the program: neither X is
    // there.
    if (!systemFile.empty()) {
        places += " nor " + Utf8(systemFile);
    }
    return "no settings file (TARVELIN_CONFIG is not set, and neither " + places +
           " is there): the built-in mail endpoint and file key are used";
}

Settings LoadSettings(const std::filesystem::path& path)
{
    std::error_code error;
    // Missing with no error gives the defaults; when existence cannot be checked, the code goes on
    // to open the file and a failure there becomes UnreadableFile.
    if (!std::filesystem::exists(path, error) && !error) {
        return Settings{};
    }
    // Binary mode keeps every byte as stored, so ParseSettings sees the '\r' of CRLF lines and
    // strips it itself.
    std::ifstream file(path, std::ios::binary);
    std::string text;
    // Only a regular file is read; anything else leaves the text empty and is refused below.
    if (file && std::filesystem::is_regular_file(path, error)) {
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // bad() reports a read that failed partway, after which the text may be incomplete.
    if (!file || file.bad() || !std::filesystem::is_regular_file(path, error)) {
        SettingsProblem problem;
        problem.kind = Kind::UnreadableFile;
        problem.file = Utf8(path);
        throw SettingsError(problem);
    }
    try {
        return ParseSettings(text);
    } catch (const SettingsError& error) {
        SettingsProblem problem = error.problem();
        // Adds the file's UTF-8 name, keeping the line number ParseSettings set.
        problem.file = Utf8(path);
        throw SettingsError(problem);
    }
}

Settings LoadProgramSettings(const std::filesystem::path& exeDir,
                             const std::filesystem::path& systemFile)
{
    const std::filesystem::path path = SettingsPath(exeDir, systemFile);
    std::error_code error;
    // Checked here because SettingsPath returns the named file unchecked and LoadSettings gives
    // the defaults for a missing file, so a mistyped TARVELIN_CONFIG would otherwise go unnoticed.
    if (!NamedSettingsFile().empty() && !std::filesystem::exists(path, error)) {
        SettingsProblem problem;
        problem.kind = Kind::MissingNamedFile;
        problem.file = Utf8(path);
        throw SettingsError(problem);
    }
    // An empty path, when no file was found, means the built-in values.
    return path.empty() ? Settings{} : LoadSettings(path);
}

} // namespace tarvelin
