/*
 * Judges an application text against the layout the writer itself produces. FormatKeys parses the
 * writer's text of a blank record once, as the reference. TextFindings walks the whole lines
 * through StructureCheck for sections and keys, then applies fixed number rules and year-count
 * rules to the parsed entries. FileProblems reports a read error alone; otherwise it puts the
 * incomplete-text, fingerprint and file-key problems ahead of those findings. Values stay
 * windows-1251 until Shown turns them into readable UTF-8 for a finding.
 */
#include "reader/checks/findings.h"

#include "application/asciitext.h"
#include "application/codepage.h"
#include "application/initext.h"
#include "reader/text/safetext.h"
#include "sysinfo/fingerprint.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <optional>
#include <set>
#include <utility>

namespace tarvelin {

namespace {

// Its keys are not in FormatKeys; any decimal index is accepted there instead.
constexpr std::string_view kCommentSection = "Comment";

using SectionKey = std::pair<std::string, std::string>;

bool IsFormatSection(std::string_view section)
{
    return section == kCommentSection ||
           std::any_of(FormatKeys().begin(), FormatKeys().end(),
                       [section](const IniEntry& entry) { return entry.section == section; });
}

bool IsDecimalIndex(std::string_view key)
{
    // Accepts "0" and "12" but not "012" or "", so each comment index has only one writing.
    return !key.empty() && std::all_of(key.begin(), key.end(), IsAsciiDigit) &&
           (key == "0" || key.front() != '0');
}

bool IsFormatKey(std::string_view section, std::string_view key)
{
    if (section == kCommentSection) {
        return IsDecimalIndex(key);
    }
    return std::any_of(FormatKeys().begin(), FormatKeys().end(), [&](const IniEntry& entry) {
        return entry.section == section && entry.key == key;
    });
}

std::string Shown(std::string_view windows1251)
{
    return ReadableUtf8(windows1251);
}

std::string Named(std::string_view section, std::string_view key)
{
    return "[" + Shown(section) + "] " + Shown(key);
}

// The lines of a text that ends with a line break.
std::vector<std::string_view> WholeLines(std::string_view text)
{
    // Text after the last '\n' is never returned. "a\r\nb\nc" gives "a" and "b", with the CR of a
    // CR LF end dropped.
    std::vector<std::string_view> lines;
    for (std::size_t end = text.find('\n'); end != std::string_view::npos; end = text.find('\n')) {
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Walks the lines as the writer lays them out and notes whatever departs from that layout.
class StructureCheck
{
public:
    void Line(std::size_t number, std::string_view line)
    {
        if (line.empty()) {
            return;
        }
        // A line that opens with '[' but does not close with ']' is no section; without a '=' it
        // falls to the next check.
        if (line.front() == '[' && line.back() == ']') {
            Section(line.substr(1, line.size() - 2));
            return;
        }
        const std::size_t equals = line.find('=');
        // A line starting with ';' or '#' counts as outside the format even when it holds a '='.
        if (equals == std::string_view::npos || line.front() == ';' || line.front() == '#') {
            findings_.push_back(
                {&findingwords::kLineOutsideFormat, {std::to_string(number), Shown(line)}});
            return;
        }
        // Keys before any section header are recorded under the empty section name.
        Key(line.substr(0, equals));
    }

    // TextFindings calls this only for a complete text, as a cut text lacks its tail keys.
    void MissingKeys()
    {
        for (const IniEntry& entry : FormatKeys()) {
            if (!keys_.contains({entry.section, entry.key})) {
                findings_.push_back(
                    {&findingwords::kMissingKey, {Named(entry.section, entry.key)}});
            }
        }
    }

    std::vector<Finding> Take() { return std::move(findings_); }

private:
    void Section(std::string_view name)
    {
        // section_ is set even for a duplicate or foreign section, so the keys that follow are
        // judged by it.
        section_ = std::string(name);
        if (!IsFormatSection(section_)) {
            findings_.push_back({&findingwords::kSectionOutsideFormat, {Shown(section_)}});
        }
        if (!sections_.insert(section_).second) {
            findings_.push_back({&findingwords::kDuplicateSection, {Shown(section_)}});
        }
    }

    void Key(std::string_view name)
    {
        const std::string key(name);
        // Keys of a section outside the format are not flagged one by one, since the section
        // already is; duplicates among them still are.
        if (IsFormatSection(section_) && !IsFormatKey(section_, key)) {
            findings_.push_back({&findingwords::kKeyOutsideFormat, {Named(section_, key)}});
        }
        // Keyed by section and key together, so the same key in two sections is no duplicate.
        if (!keys_.insert({section_, key}).second) {
            findings_.push_back({&findingwords::kDuplicateKey, {Named(section_, key)}});
        }
    }

    std::string section_;
    std::set<std::string> sections_;
    std::set<SectionKey> keys_;
    std::vector<Finding> findings_;
};

std::optional<long long> WholeNumber(std::string_view text)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // The whole text must be read. "12a", "" and "+5" give nothing, as does a value beyond long
    // long, which from_chars reports through ec.
    if (text.empty() || text.front() == '+' || result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

struct NumberRule
{
    const char* section;
    const char* key;
    long long low;
    long long high;
    long long step; // the value is a multiple of it
};

// The test has 20 questions worth 10 each and a pass mark of 150; its clock stops within the hour.
constexpr std::array<NumberRule, 4> kNumberRules = {{
    {"Examine", "NumOfQ", 20, 20, 1},
    {"Examine", "ExamPassScore", 150, 150, 1},
    {"Examine", "UserScore", 150, 200, 10},
    {"Examine", "TestTime", 0, 3600, 1},
}};

std::optional<Finding> NumberFinding(const NumberRule& rule, std::string_view text)
{
    const auto value = WholeNumber(text);
    if (!value) {
        return Finding{&findingwords::kNotWholeNumber, {rule.key, Shown(text)}};
    }
    // The parsed number, so "007" is shown as 7.
    const std::string shown = std::to_string(*value);
    // Checks in order: fixed value, range, multiple. Only the first failure is reported. A
    // UserScore of 155 lies within 150-200, but 155 % 10 is 5, giving kNotMultiple. A NumOfQ of 19
    // gives kNotTheValue naming 20.
    if (rule.low == rule.high && *value != rule.low) {
        return Finding{&findingwords::kNotTheValue, {rule.key, shown, std::to_string(rule.low)}};
    }
    if (*value < rule.low || *value > rule.high) {
        return Finding{&findingwords::kOutsideRange,
                       {rule.key, shown, std::to_string(rule.low), std::to_string(rule.high)}};
    }
    if (*value % rule.step != 0) {
        return Finding{&findingwords::kNotMultiple, {rule.key, shown, std::to_string(rule.step)}};
    }
    return std::nullopt;
}

struct YearsRule
{
    const char* years;
    const char* since;
};

// Each year count in [Personal] is checked against its date there and against [General] RegDate.
constexpr std::array<YearsRule, 2> kYearsRules = {{
    {"AgeYears", "AgeDate"},
    {"GameOnceYears", "GameOnceDate"},
}};

std::optional<Finding> YearsFinding(const YearsRule& rule, std::string_view years,
                                    std::string_view since, std::string_view registered)
{
    const auto count = WholeNumber(years);
    if (!count) {
        return Finding{&findingwords::kNotWholeNumber, {rule.years, Shown(years)}};
    }
    // Holds every count that some reading of the two dates gives; the written count must equal one
    // of them.
    const std::vector<long long> possible = PossibleWholeYears(since, registered);
    if (possible.empty()) {
        return Finding{&findingwords::kYearsUncheckable,
                       {rule.years, rule.since, Shown(since), Shown(registered)}};
    }
    if (std::find(possible.begin(), possible.end(), *count) == possible.end()) {
        return Finding{
            &findingwords::kYearsDisagree,
            {rule.years, std::to_string(*count), rule.since, Shown(since), Shown(registered)}};
    }
    return std::nullopt;
}

std::vector<Finding> ValueFindings(std::span<const IniEntry> entries)
{
    std::vector<Finding> findings;
    const auto add = [&findings](std::optional<Finding> finding) {
        if (finding) {
            findings.push_back(std::move(*finding));
        }
    };
    for (const NumberRule& rule : kNumberRules) {
        // An absent key is left to MissingKeys, so no value rule fires for it.
        if (const auto value = FindValue(entries, rule.section, rule.key)) {
            add(NumberFinding(rule, *value));
        }
    }
    const auto registered = FindValue(entries, "General", "RegDate");
    for (const YearsRule& rule : kYearsRules) {
        const auto years = FindValue(entries, "Personal", rule.years);
        const auto since = FindValue(entries, "Personal", rule.since);
        // All three values are needed; without one of them the years are not judged.
        if (years && since && registered) {
            add(YearsFinding(rule, *years, *since, *registered));
        }
    }
    // An absent License is not reported here, only one with other text.
    if (const auto license = FindValue(entries, "General", "License");
        license && *license != "I Agree") {
        findings.push_back({&findingwords::kLicense, {Shown(*license)}});
    }
    return findings;
}

// The three groups of ASCII digits of a short date, with their lengths; nothing when there are
// not exactly three.
std::optional<std::array<std::string_view, 3>> DigitGroups(std::string_view text)
{
    std::array<std::string_view, 3> groups;
    std::size_t count = 0;
    // Non-digits only separate groups, so "12.03.2001" gives "12", "03" and "2001".
    for (std::size_t i = 0; i < text.size();) {
        if (!IsAsciiDigit(text[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && IsAsciiDigit(text[end])) {
            ++end;
        }
        // Stops as soon as a fourth group begins, so "2001-03-12T05" gives nothing.
        if (count == groups.size()) {
            return std::nullopt;
        }
        groups[count++] = text.substr(i, end - i);
        i = end;
    }
    if (count != groups.size()) {
        return std::nullopt;
    }
    return groups;
}

enum class FieldOrder { DayMonthYear, MonthDayYear, YearMonthDay };

// Every real date the text can be in the given order, as day numbers.
std::vector<std::chrono::sys_days> DatesIn(std::string_view text, FieldOrder order)
{
    const auto groups = DigitGroups(text);
    if (!groups) {
        return {};
    }
    const auto [first, second, third] = *groups;
    const std::string_view yearText = order == FieldOrder::YearMonthDay ? first : third;
    const std::string_view monthText = order == FieldOrder::MonthDayYear ? first : second;
    const std::string_view dayText = order == FieldOrder::DayMonthYear   ? first
                                     : order == FieldOrder::MonthDayYear ? second
                                                                         : third;
    if (yearText.size() != 2 && yearText.size() != 4) {
        return {};
    }
    // Only the first four digits are read, so a long group cannot overflow. A month or day longer
    // than two digits is refused below anyway.
    const auto number = [](std::string_view digits) {
        return static_cast<int>(WholeNumber(digits.substr(0, 4)).value_or(0));
    };
    std::vector<int> years = {number(yearText)};
    if (yearText.size() == 2) {
        // A two-digit year may be of either century: "05" tries 1905 and 2005.
        years = {1900 + years.front(), 2000 + years.front()};
    }
    std::vector<std::chrono::sys_days> dates;
    for (const int year : years) {
        const std::chrono::year_month_day date{std::chrono::year(year),
                                               std::chrono::month(number(monthText)),
                                               std::chrono::day(number(dayText))};
        // ok() refuses dates that do not exist, such as 31 April, or 29 February outside a leap
        // year.
        if (date.ok() && monthText.size() <= 2 && dayText.size() <= 2) {
            dates.emplace_back(date);
        }
    }
    return dates;
}

Finding IncompleteProblem(const RecoveredText& text)
{
    // An empty text has a finding of its own; any other incomplete text lacks its final line.
    return {text.text.empty() ? &findingwords::kEmptyFile : &findingwords::kNoFinalLine, {}};
}

std::optional<Finding> FingerprintProblem(const std::vector<IniEntry>& entries)
{
    const auto serial = FindValue(entries, "System", "HDDSN");
    const auto fingerprint = FindValue(entries, "System", "HWID");
    if (!serial || !fingerprint) {
        return Finding{&findingwords::kNoSerialOrFingerprint, {}};
    }
    // HDDSN is decoded from windows-1251 before it is fingerprinted, and the comparison is exact,
    // letter case included.
    if (*fingerprint != ComputeFingerprint(DecodeWindows1251(*serial))) {
        return Finding{&findingwords::kFingerprintMismatch, {}};
    }
    return std::nullopt;
}

std::optional<Finding> KeyProblem(const std::vector<IniEntry>& entries, const FileKey& key)
{
    const auto written = FindValue(entries, "EndOfFile", "EncryptionKey");
    if (!written) {
        return Finding{&findingwords::kNoFileKey, {}};
    }
    // The written key is compared as text with the key's own formatting.
    if (*written != FormatFileKey(key)) {
        return Finding{&findingwords::kOtherFileKey, {}};
    }
    return std::nullopt;
}

} // namespace

const std::vector<IniEntry>& FormatKeys()
{
    // Built on first use and kept for the run.
    static const std::vector<IniEntry> keys = ParseIni(EncodeApplicationText({}, 0, FileKey{}));
    return keys;
}

std::vector<long long> PossibleWholeYears(std::string_view fromDate, std::string_view toDate)
{
    std::vector<long long> counts;
    for (const FieldOrder order :
         {FieldOrder::DayMonthYear, FieldOrder::MonthDayYear, FieldOrder::YearMonthDay}) {
        for (const auto from : DatesIn(fromDate, order)) {
            for (const auto to : DatesIn(toDate, order)) {
                // Truncates toward zero and is negative when the dates run backwards. From
                // "01.01.2000" to "01.01.2010", day-month-year and month-day-year both give 3653
                // days, which is 10 years. Year-month-day would make "2000" a day and is refused,
                // so the counts are 10 and 10.
                counts.push_back((to - from).count() / 365);
            }
        }
    }
    return counts;
}

std::vector<Finding> TextFindings(const RecoveredText& text, std::span<const IniEntry> entries)
{
    // An incomplete text's last line may be cut off; only whole lines are judged.
    const std::string_view whole = std::string_view(text.text).substr(0, text.text.rfind('\n') + 1);
    // ParseIni reads a cut last line as an entry if it holds a '='; such an entry is the last one.
    const bool cutLineIsEntry = !ParseIni(std::string_view(text.text).substr(whole.size())).empty();
    StructureCheck structure;
    // With no '\n' at all, rfind's npos plus one is 0, so whole is empty and no line is judged.
    const std::vector<std::string_view> lines = WholeLines(whole);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Numbers count from 1 over whole lines only, so they match the file's own lines.
        structure.Line(i + 1, lines[i]);
    }
    if (text.complete) {
        structure.MissingKeys();
    }
    std::vector<Finding> findings = structure.Take();
    // Example: for "a=1\nb=2", whole is "a=1\n" and the rest "b=2" parses as an entry, so the last
    // entry is left out of the value rules.
    const std::vector<Finding> values =
        ValueFindings(entries.first(entries.size() - (cutLineIsEntry ? 1 : 0)));
    findings.insert(findings.end(), values.begin(), values.end());
    return findings;
}

std::vector<Finding> FileProblems(const ApplicationFile& file, const FileKey& key)
{
    // A file that could not be read or deciphered reports only that error.
    if (file.error) {
        return {*file.error};
    }
    std::vector<Finding> problems;
    if (!file.text.complete) {
        problems.push_back(IncompleteProblem(file.text));
    }
    // The fingerprint and key problems come after an incomplete text and before the text findings.
    for (const auto& problem : {FingerprintProblem(file.entries), KeyProblem(file.entries, key)}) {
        if (problem) {
            problems.push_back(*problem);
        }
    }
    const std::vector<Finding> findings = TextFindings(file.text, file.entries);
    problems.insert(problems.end(), findings.begin(), findings.end());
    return problems;
}

} // namespace tarvelin
