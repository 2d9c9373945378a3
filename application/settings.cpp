#include "application/settings.h"

#include "application/initext.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>

namespace tarvelin {

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// A value in double quotes is taken literally; otherwise a ';' after a blank starts a comment.
std::string SettingValue(std::string_view raw)
{
    std::string value = Trim(raw);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        return value.substr(1, value.size() - 2);
    }
    for (std::size_t i = 1; i < value.size(); ++i) {
        if (value[i] == ';' && (value[i - 1] == ' ' || value[i - 1] == '\t')) {
            return Trim(std::string_view(value).substr(0, i));
        }
    }
    return value;
}

[[noreturn]] void Invalid(const std::string& name, const std::string& why)
{
    throw SettingsError("The setting " + name + " is invalid: " + why + ".");
}

template <typename Int> bool ParseInteger(const std::string& text, Int& out)
{
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (begin != end && *begin == '+') {
        ++begin;
    }
    const auto result = std::from_chars(begin, end, out);
    return result.ec == std::errc() && result.ptr == end && begin != end;
}

long ParseRange(const std::string& text, const std::string& name, long low, long high)
{
    long value = 0;
    if (!ParseInteger(text, value) || value < low || value > high) {
        Invalid(name, "expected a whole number from " + std::to_string(low) + " to " +
                          std::to_string(high) + ", found \"" + text + "\"");
    }
    return value;
}

std::string ParseAddress(const std::string& text, const std::string& name)
{
    const bool plain = std::none_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isspace(c) || c == '<' || c == '>' || c == '"' || c == ',' || c < 0x20;
    });
    if (text.empty() || !plain || text.find('@') == std::string::npos) {
        Invalid(name, "expected a mail address, found \"" + text + "\"");
    }
    return text;
}

std::string ParseHost(const std::string& text, const std::string& name)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
    if (text.empty() || !plain) {
        Invalid(name, "expected a host name or address, found \"" + text + "\"");
    }
    return text;
}

StartTlsMode ParseStartTls(const std::string& text, const std::string& name)
{
    const std::string mode = Lower(text);
    if (mode == "try") {
        return StartTlsMode::Try;
    }
    if (mode == "require") {
        return StartTlsMode::Require;
    }
    if (mode == "off") {
        return StartTlsMode::Off;
    }
    Invalid(name, "expected try, require or off, found \"" + text + "\"");
}

using Apply = std::function<void(Settings&, const std::string& value, const std::string& name)>;

// Every setting by its lower-case "section/key".
const std::map<std::string, Apply>& KnownSettings()
{
    static const std::map<std::string, Apply> known = {
        {"mail/host",
         [](Settings& s, const std::string& v, const std::string& n) {
             s.mail.host = ParseHost(v, n);
         }},
        {"mail/port",
         [](Settings& s, const std::string& v, const std::string& n) {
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
             s.mail.connectTimeoutMs = ParseRange(v, n, 1, 600000);
         }},
        {"mail/starttls",
         [](Settings& s, const std::string& v, const std::string& n) {
             s.mail.startTls = ParseStartTls(v, n);
         }},
        {"applicationfile/key",
         [](Settings& s, const std::string& v, const std::string& n) {
             s.fileKey = ParseFileKey(v, n);
         }},
    };
    return known;
}

} // namespace

FileKey Settings::DefaultFileKey()
{
    return {0x5A8FD529u, 0x9E3779B9u, 0x30303030u, 0xDEADBEEFu,
            0x789ABCDEu, 0xBEEFFEEEu, 0x12345678u, 0x87654321u};
}

FileKey ParseFileKey(const std::string& text, const std::string& settingName)
{
    std::istringstream words(text);
    FileKey key{};
    std::size_t count = 0;
    std::string word;
    while (words >> word) {
        long long value = 0;
        const bool ok = ParseInteger(word, value) &&
                        value >= std::numeric_limits<std::int32_t>::min() &&
                        value <= std::numeric_limits<std::uint32_t>::max();
        if (!ok || count == key.size()) {
            Invalid(settingName, "expected eight 32-bit whole numbers, found \"" + text + "\"");
        }
        key[count++] = static_cast<std::uint32_t>(value);
    }
    if (count != key.size()) {
        Invalid(settingName, "expected eight 32-bit whole numbers, found \"" + text + "\"");
    }
    return key;
}

Settings ParseSettings(const std::string& iniText)
{
    Settings settings;
    for (const IniEntry& entry : ParseIni(iniText)) {
        const std::string section = Trim(entry.section);
        const std::string key = Trim(entry.key);
        const std::string name = "[" + section + "] " += key;
        const auto known = KnownSettings().find(Lower(section) + "/" + Lower(key));
        if (known == KnownSettings().end()) {
            throw SettingsError("The setting " + name + " is unknown.");
        }
        known->second(settings, SettingValue(entry.value), name);
    }
    return settings;
}

std::filesystem::path SettingsPath(const std::filesystem::path& exeDir)
{
    if (const char* named = std::getenv("TARVELIN_CONFIG"); named != nullptr && *named != '\0') {
        return std::filesystem::path(named);
    }
    return exeDir / "tarvelin.ini";
}

Settings LoadSettings(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        return Settings{};
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (!file || !(text << file.rdbuf())) {
        throw SettingsError("The settings file " + path.string() + " cannot be read.");
    }
    return ParseSettings(text.str());
}

} // namespace tarvelin
