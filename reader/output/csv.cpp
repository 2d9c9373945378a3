/*
 * Turns application entries into CSV records. The column list comes from parsing the writer's text
 * for a blank record and keeping only entries of five sections. The header and each row walk that
 * same list, so their cells line up. CsvRecord then prefixes formula-like fields with an
 * apostrophe and quotes fields as RFC 4180 needs, while the message columns and Concatenated let
 * callers add columns before or after these.
 */
#include "reader/output/csv.h"

#include "application/asciitext.h"
#include "reader/applications/applicationfile.h"
#include "reader/text/safetext.h"

#include <algorithm>
#include <array>

namespace tarvelin {

namespace {

// Sections whose keys become columns; entries of any other section in the blank record are
// dropped.
constexpr std::array<std::string_view, 5> kCsvSections = {"General", "Gamer", "Personal", "System",
                                                          "Examine"};

// The columns follow the writer's own text of a blank record, so they keep its key order.
const std::vector<IniEntry>& CsvColumns()
{
    // Built once, on the first call, as a function-local static. The header and every row read
    // this one vector, so their column counts always match.
    static const std::vector<IniEntry> columns = [] {
        std::vector<IniEntry> entries = ParseIni(EncodeApplicationText({}, 0, FileKey{}));
        std::erase_if(entries, [](const IniEntry& entry) {
            return std::find(kCsvSections.begin(), kCsvSections.end(), entry.section) ==
                   kCsvSections.end();
        });
        return entries;
    }();
    return columns;
}

bool IsNegativeNumber(std::string_view field)
{
    // Only a '-' followed by one or more ASCII digits counts: "-12" passes, but "-", "-1.5" and
    // "-1e3" do not and so still get the apostrophe.
    return field.size() >= 2 && field.front() == '-' &&
           std::all_of(field.begin() + 1, field.end(), IsAsciiDigit);
}

// A cell starting so is a formula to a spreadsheet, which could fetch or run something.
bool LooksLikeFormula(std::string_view field)
{
    return !field.empty() &&
           std::string_view("=+-@\t\r").find(field.front()) != std::string_view::npos &&
           !IsNegativeNumber(field);
}

std::string CsvField(std::string_view text)
{
    // The apostrophe goes in before quoting, so "=A1,B1" becomes 'A1,B1 with the apostrophe, then
    // is wrapped in quotes because of its comma.
    std::string field = LooksLikeFormula(text) ? "'" + std::string(text) : std::string(text);
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
        return field;
    }
    std::string quoted = "\"";
    // Each double quote inside is doubled, so a"b is written as "a""b".
    for (const char c : field) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + '"';
}

} // namespace

std::vector<std::string> CsvHeader()
{
    std::vector<std::string> header = {"File"};
    for (const IniEntry& column : CsvColumns()) {
        header.push_back(column.key);
    }
    header.emplace_back("Findings");
    return header;
}

std::vector<std::string> CsvRow(std::string_view fileNameUtf8, std::span<const IniEntry> entries,
                                const std::vector<std::string>& findings)
{
    std::vector<std::string> row = {std::string(fileNameUtf8)};
    for (const IniEntry& column : CsvColumns()) {
        // A key missing from the entries gives an empty cell through value_or("").
        row.push_back(ReadableUtf8(FindValue(entries, column.section, column.key).value_or("")));
    }
    row.push_back(JoinFindings(findings));
    return row;
}

std::string CsvRecord(const std::vector<std::string>& fields)
{
    std::string record;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // A comma goes before every field but the first; an empty vector yields just CR LF.
        record += i == 0 ? "" : ",";
        record += CsvField(fields[i]);
    }
    return record + "\r\n";
}

// first is taken by value and appended to, which lets callers nest calls to join three or more
// lists.
std::vector<std::string> Concatenated(std::vector<std::string> first,
                                      const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<std::string> MessageCsvHeader()
{
    return {"Message", "Date", "From", "Message-ID"};
}

std::vector<std::string> MessageCsvFields(const Origin& origin)
{
    return {OneLineUtf8(origin.place), OneLineUtf8(origin.date), OneLineUtf8(origin.from),
            OneLineUtf8(origin.messageId)};
}

} // namespace tarvelin
