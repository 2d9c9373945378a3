/*
 * Turns an ApplicationRecord into the INI text of the application file, and reads such text back
 * into entries. BuildApplicationText walks kRecordKeys through member pointers, then adds the
 * Examine values, the numbered comments and the EndOfFile keys, all through one IniWriter that
 * opens a section header whenever the section name changes. Every value passes SingleLineValue on
 * its way in. EncodeApplicationText only converts the result to windows-1251. ParseIni is the
 * reading side: it splits lines and pairs each key line with the last section header above it.
 */
#include "application/initext.h"

#include "application/codepage.h"

#include <algorithm>

namespace tarvelin {

namespace {

// One row of the table: value points at the record member, so the writer reads each text without
// naming the member.
struct RecordKey
{
    const char16_t* section;
    const char16_t* key;
    std::u16string ApplicationRecord::*value;
};

// The record's texts in the order the file carries them, up to the Examine section.
constexpr RecordKey kRecordKeys[] = {
    {u"General", u"AppName", &ApplicationRecord::AppName},
    {u"General", u"AppVer", &ApplicationRecord::AppVer},
    {u"General", u"RegType", &ApplicationRecord::RegType},
    {u"General", u"RegDate", &ApplicationRecord::RegDate},
    {u"General", u"License", &ApplicationRecord::License},
    {u"Gamer", u"Nick", &ApplicationRecord::Nick},
    {u"Gamer", u"PID", &ApplicationRecord::PID},
    {u"Gamer", u"Prefix", &ApplicationRecord::Prefix},
    {u"Gamer", u"Clan", &ApplicationRecord::Clan},
    {u"Gamer", u"vAlias", &ApplicationRecord::vAlias},
    {u"Personal", u"Name", &ApplicationRecord::Name},
    {u"Personal", u"AgeDate", &ApplicationRecord::AgeDate},
    {u"Personal", u"AgeYears", &ApplicationRecord::AgeYears},
    {u"Personal", u"City", &ApplicationRecord::City},
    {u"Personal", u"ForumNick", &ApplicationRecord::ForumNick},
    {u"Personal", u"Email", &ApplicationRecord::Email},
    {u"Personal", u"ICQ", &ApplicationRecord::ICQ},
    {u"Personal", u"GameOnceDate", &ApplicationRecord::GameOnceDate},
    {u"Personal", u"GameOnceYears", &ApplicationRecord::GameOnceYears},
    {u"Personal", u"GamerLevel", &ApplicationRecord::GamerLevel},
    {u"System", u"MAC", &ApplicationRecord::MAC},
    {u"System", u"HDDSN", &ApplicationRecord::HDDSN},
    {u"System", u"HWID", &ApplicationRecord::HWID},
    {u"System", u"OSName", &ApplicationRecord::OSName},
    {u"System", u"OSVer", &ApplicationRecord::OSVer},
    {u"System", u"DetectOSName", &ApplicationRecord::DetectOSName},
    {u"System", u"DetectOSVer", &ApplicationRecord::DetectOSVer},
    {u"System", u"DetectOSBuild", &ApplicationRecord::DetectOSBuild},
    {u"System", u"DetectOSDate", &ApplicationRecord::DetectOSDate},
};

std::u16string Ascii(const std::string& text)
{
    return {text.begin(), text.end()};
}

// Writes key lines, opening a section whenever the section changes, as an INI writer does.
class IniWriter
{
public:
    void Write(std::u16string_view section, std::u16string_view key, std::u16string_view value)
    {
        // current_ starts empty, so the first Write always opens its section; the table keeps each
        // section's keys together, because a section met again later would get a second header.
        if (section != current_) {
            current_ = section;
            text_ += u'[';
            text_ += section;
            text_ += u"]\r\n";
        }
        text_ += key;
        text_ += u'=';
        // A value that broke its line could forge keys and sections of its own.
        text_ += SingleLineValue(value);
        text_ += u"\r\n";
    }

    std::u16string Take() { return std::move(text_); }

private:
    std::u16string current_;
    std::u16string text_;
};

} // namespace

std::u16string SingleLineValue(std::u16string_view text)
{
    std::u16string line(text);
    // Example: "a\r\nb" becomes "a  b"; tabs, DEL and the C1 range 0x80 to 0x9F turn into blanks
    // as well, and every other character is kept.
    std::replace_if(
        line.begin(), line.end(), [](char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); },
        u' ');
    return line;
}

std::string FormatFileKey(const FileKey& key)
{
    std::string text;
    for (const std::uint32_t word : key) {
        if (!text.empty()) {
            text += ' ';
        }
        // The cast reads each word as two's complement, so 4294967295 is written as -1 and
        // 2147483648 as -2147483648.
        text += std::to_string(static_cast<std::int32_t>(word));
    }
    return text;
}

std::u16string BuildApplicationText(const ApplicationRecord& record, std::int64_t userScore,
                                    const FileKey& key)
{
    IniWriter ini;
    for (const RecordKey& entry : kRecordKeys) {
        ini.Write(entry.section, entry.key, record.*entry.value);
    }
    // These values come from to_string and are plain digits, so Ascii's widening of each char
    // loses nothing.
    ini.Write(u"Examine", u"NumOfQ", Ascii(std::to_string(kNumberOfQuestions)));
    ini.Write(u"Examine", u"TestTime", Ascii(std::to_string(record.TestTime)));
    ini.Write(u"Examine", u"ExamPassScore", Ascii(std::to_string(kPassScore)));
    ini.Write(u"Examine", u"UserScore", Ascii(std::to_string(userScore)));
    // Comments are keyed 0, 1, 2 and so on in record order; an empty Comment list writes no
    // Comment section at all.
    for (std::size_t i = 0; i < record.Comment.size(); ++i) {
        ini.Write(u"Comment", Ascii(std::to_string(i)), record.Comment[i]);
    }
    ini.Write(u"EndOfFile", u"Signature", u"OK");
    ini.Write(u"EndOfFile", u"EncryptionKey", Ascii(FormatFileKey(key)));
    ini.Write(u"EndOfFile", u"TarvelinCryKey", u"Present");
    return ini.Take();
}

std::string EncodeApplicationText(const ApplicationRecord& record, std::int64_t userScore,
                                  const FileKey& key)
{
    return EncodeWindows1251(BuildApplicationText(record, userScore, key));
}

std::vector<IniEntry> ParseIni(std::string_view text)
{
    std::vector<IniEntry> entries;
    std::string section;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line with no newline is still read; text then becomes empty and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        // Example: "[General]" gives the section "General" and "[]" an empty name; key lines
        // before any header get the empty section.
        if (line.front() == '[' && line.back() == ']') {
            section = std::string(line.substr(1, line.size() - 2));
            continue;
        }
        // Only the first '=' splits, so "Key=a=b" gives key "Key" and value "a=b"; neither side is
        // trimmed.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        entries.push_back(
            {section, std::string(line.substr(0, equals)), std::string(line.substr(equals + 1))});
    }
    return entries;
}

} // namespace tarvelin
