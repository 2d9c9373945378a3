/*
 * Builds the HTML report from applications as they are read. ReportEntryOf turns each application
 * into a ReportEntry that holds a JSON row for the table and a JSON record for the detail view.
 * WriteReportPage fills the page template from the program's resources with a hashed
 * Content-Security-Policy, the style, summary, charts, head data and script, then streams the rows
 * and records in chunked script elements. Every text from an application passes through
 * AppendJson, whose escaping of '<', '>' and '&' keeps it from closing those elements. Save
 * streams the page into a QSaveFile, so a report appears only once it has been written whole.
 */
#include "reader/output/report/report.h"

#include "reader/applications/applicationfile.h"
#include "reader/checks/findings.h"
#include "reader/checks/verdict.h"
#include "reader/output/report/charts.h"
#include "reader/text/filenames.h"
#include "reader/text/safetext.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <map>
#include <numeric>

namespace tarvelin {

namespace {

// DailyBars keeps at most this many days. Charts adds a caption when it gets exactly this many,
// and that caption spells out the number, so the two must change together.
constexpr std::size_t kMaxChartDays = 366;
// The day chart aims at about this many labels: Charts labels every ceil(days / 6)th bar, so 100
// days give (100 + 5) / 6 = 17.
constexpr std::size_t kDayLabels = 6;
// The rows the page shows before it has parsed the others: more than a screen holds.
constexpr std::size_t kFirstRows = 100;
// The rows, and the records, in one element of the page's data.
constexpr std::size_t kChunk = 500;
// What an application's row and record take, about, as JSON.
constexpr std::size_t kRowBytes = 160;
// Both sizes only feed reserve() in ReportEntryOf; longer text just makes the string grow.
constexpr std::size_t kRecordBytes = 1024;

// The table's columns from the record, in the order of the page's data.
constexpr std::pair<const char*, const char*> kTableKeys[] = {
    {"Gamer", "Nick"},        {"Gamer", "PID"},         {"Gamer", "Clan"},
    {"Personal", "AgeYears"}, {"Examine", "UserScore"}, {"Examine", "TestTime"},
};

// JSON requires control bytes to be escaped, and a raw '"' or '\' would end or alter the string.
// The cast keeps UTF-8 bytes of 0x80 and above from testing negative, so they pass through whole.
bool NeedsEscape(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\' || c == '<' || c == '>' ||
           c == '&';
}

// Appends text as a JSON string. '<', '>' and '&' are escaped too, so that nothing in it can end
// the script element that holds the page's data.
void AppendJson(std::string& out, std::string_view utf8)
{
    out += '"';
    while (!utf8.empty()) {
        const std::size_t plain =
            std::size_t(std::find_if(utf8.begin(), utf8.end(), NeedsEscape) - utf8.begin());
        out += utf8.substr(0, plain);
        if (plain == utf8.size()) {
            break;
        }
        char code[8];
        // Six characters and the terminating NUL fit in the 8-byte buffer, and an unsigned char
        // never needs more than four hex digits.
        std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(utf8[plain]));
        out += code;
        // Drops the run and the escaped byte. The loop ends when the view is empty, or through the
        // break when no byte is left to escape.
        utf8.remove_prefix(plain + 1);
    }
    out += '"';
}

void AppendJsonList(std::string& out, const std::vector<std::string>& texts)
{
    out += '[';
    for (std::size_t i = 0; i < texts.size(); ++i) {
        out += i == 0 ? "" : ",";
        // Each item is made one line by OneLineUtf8 before escaping; an empty vector yields [].
        AppendJson(out, OneLineUtf8(texts[i]));
    }
    out += ']';
}

// Where each key of the format stands in FormatKeys.
const std::map<std::pair<std::string_view, std::string_view>, std::size_t>& FormatIndex()
{
    // Built once, on the first call. The string_views point into the entries of the vector
    // FormatKeys() returns by reference. If the format named a key twice, emplace keeps its first
    // position.
    static const auto index = [] {
        std::map<std::pair<std::string_view, std::string_view>, std::size_t> keys;
        for (std::size_t i = 0; i < FormatKeys().size(); ++i) {
            keys.emplace(std::pair<std::string_view, std::string_view>(FormatKeys()[i].section,
                                                                       FormatKeys()[i].key),
                         i);
        }
        return keys;
    }();
    return index;
}

// The record as the page's detail view reads it: "v", the value of each key of the format in
// FormatKeys order (null where the file lacks it), and "x", every other line as [section, key,
// value]: the comment, keys outside the format, a key given twice.
void AppendRecord(std::string& out, const std::vector<IniEntry>& entries)
{
    std::vector<const std::string*> values(FormatKeys().size(), nullptr);
    std::vector<const IniEntry*> others;
    // With the keys in order, each entry matches keys[next] and the map lookup is skipped; after
    // any other key, next restarts just past that key's position. For format A, B, C and a file A,
    // C, B: A takes 0, the map finds C at 2 (next becomes 3), then the map finds B at 1.
    std::size_t next = 0; // a sound file has the keys in the format's order
    for (const IniEntry& entry : entries) {
        const std::vector<IniEntry>& keys = FormatKeys();
        std::size_t at = keys.size();
        if (next < keys.size() && keys[next].section == entry.section &&
            keys[next].key == entry.key) {
            at = next;
        } else if (const auto found = FormatIndex().find({entry.section, entry.key});
                   found != FormatIndex().end()) {
            at = found->second;
        }
        // Only the first occurrence fills a slot. A second one, or a key outside the format (at ==
        // keys.size()), goes to the extra lines in file order.
        if (at < keys.size() && values[at] == nullptr) {
            values[at] = &entry.value;
            next = at + 1;
        } else {
            others.push_back(&entry);
        }
    }
    // Writes only the two members; the caller supplies the braces around them and the origin.
    out += "\"v\":[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        out += i == 0 ? "" : ",";
        if (values[i] == nullptr) {
            out += "null";
        } else {
            AppendJson(out, ReadableUtf8(*values[i]));
        }
    }
    out += "],\"x\":[";
    for (std::size_t i = 0; i < others.size(); ++i) {
        out += i == 0 ? "[" : ",[";
        // Writes [section,key,value]. The bracket that closes the triple is chosen by comparing
        // the pointer with the value's address, the last of the three.
        for (const std::string* text : {&others[i]->section, &others[i]->key, &others[i]->value}) {
            AppendJson(out, ReadableUtf8(*text));
            out += text == &others[i]->value ? "]" : ",";
        }
    }
    out += ']';
}

void AppendOrigin(std::string& out, const Origin& origin)
{
    // Written as "o":{"mail":bool,"place":…,"date":…,"from":…,"id":…,"file":…}, with each text
    // flattened to one line by OneLineUtf8.
    out += std::string("\"o\":{\"mail\":") + (origin.isMessage ? "true" : "false");
    const std::pair<const char*, const std::string*> fields[] = {{"place", &origin.place},
                                                                 {"date", &origin.date},
                                                                 {"from", &origin.from},
                                                                 {"id", &origin.messageId},
                                                                 {"file", &origin.file}};
    for (const auto& [name, text] : fields) {
        out += std::string(",\"") + name + "\":";
        AppendJson(out, OneLineUtf8(*text));
    }
    out += '}';
}

std::optional<long long> WholeNumberOf(const std::optional<std::string>& text)
{
    long long value = 0;
    if (!text || text->empty()) {
        return std::nullopt;
    }
    const char* end = text->data() + text->size();
    // from_chars must use the whole text. "170" gives 170 and "-5" gives -5, while "170 ", "+170",
    // "17.5" or a value beyond long long give nullopt.
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

void AppendGroups(std::string& out, const std::vector<DuplicateGroup>& groups)
{
    // Each group becomes {"shared":[texts],"members":[numbers]}, with the members written as bare
    // decimal numbers.
    out += '[';
    for (std::size_t g = 0; g < groups.size(); ++g) {
        out += g == 0 ? "{\"shared\":" : ",{\"shared\":";
        AppendJsonList(out, groups[g].shared);
        out += ",\"members\":[";
        for (std::size_t m = 0; m < groups[g].members.size(); ++m) {
            out += (m == 0 ? "" : ",") + std::to_string(groups[g].members[m]);
        }
        out += "]}";
    }
    out += ']';
}

// What the page starts with: the keys of the format (for the records), the groups, the number of
// applications and the rows of the newest ones, which it shows while the rest are parsed.
std::string HeadJson(const std::vector<ReportEntry>& entries,
                     const std::vector<DuplicateGroup>& groups, bool withBans)
{
    // The keys are written as [section,key] pairs in FormatKeys order, the order of each record's
    // "v" list.
    std::string out = std::string("{\"bans\":") + (withBans ? "true" : "false") + ",\"keys\":[";
    for (std::size_t i = 0; i < FormatKeys().size(); ++i) {
        out += i == 0 ? "[" : ",[";
        AppendJson(out, FormatKeys()[i].section);
        out += ',';
        AppendJson(out, FormatKeys()[i].key);
        out += ']';
    }
    out += "],\"groups\":";
    AppendGroups(out, groups);
    out += ",\"count\":" + std::to_string(entries.size()) + ",\"chunk\":" + std::to_string(kChunk) +
           ",\"newest\":[";
    std::vector<std::size_t> order(entries.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Only the first min(count, kFirstRows) positions are sorted, newest first by IsNewer, with
    // the index breaking ties. With 250 entries the newest 100 are ordered and the rest are left
    // as they fall; no entries give an empty list.
    const std::size_t first = std::min(order.size(), kFirstRows);
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(first), order.end(),
                      [&](std::size_t a, std::size_t b) {
                          return IsNewer(entries[a].time, a, entries[b].time, b);
                      });
    for (std::size_t i = 0; i < first; ++i) {
        out += i == 0 ? "" : ",";
        out += entries[order[i]].row;
    }
    return out + "]}";
}

// A field of each entry as JSON lists in script elements of the class, kChunk entries each, in
// reading order. The browser paints between elements, not within one: the table's first rows
// reach the screen while the others are parsed.
void WriteChunks(const std::vector<ReportEntry>& entries, std::string ReportEntry::*field,
                 std::string_view cssClass, const PageWriter& write)
{
    // The member pointer lets this one routine write either the rows or the records.
    const std::string start =
        "<script class=\"" + std::string(cssClass) + "\" type=\"application/json\">[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Each entry is preceded by a separator: the opening tag for entry 0, a comma inside a
        // chunk, and at each multiple of kChunk the close of the previous element, after which a
        // new one opens. With kChunk 500, entries 0–499 fill the first element and entry 500
        // starts the second.
        write(i % kChunk != 0 ? ",\n" : i == 0 ? std::string_view(start) : "]</script>\n");
        if (i != 0 && i % kChunk == 0) {
            write(start);
        }
        write(entries[i].*field);
    }
    // Closes the last element. With no entries nothing at all is written, so the page gets no
    // script element of this class.
    if (!entries.empty()) {
        write("]</script>");
    }
}

std::string TimeText(std::int64_t time)
{
    // Minutes in UTC: 0 gives 1970-01-01 00:00 UTC.
    return QDateTime::fromSecsSinceEpoch(time, Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
               .toStdString() +
           " UTC";
}

std::string Summary(const std::vector<ReportEntry>& entries,
                    const std::vector<DuplicateGroup>& groups, bool withBans,
                    std::int64_t generated)
{
    // Each item carries a data-summary key for the page's script. Without a ban list, the banned
    // item shows a fixed sentence instead of a count.
    const ReportCounts counts = CountReport(entries, groups);
    // "Заявок: 5": the count after its word, whose form then never depends on the count.
    const auto item = [](const std::string& what, std::size_t count, const std::string& key,
                         const std::string& after = {}) {
        return "<li data-summary=\"" + key + "\">" + what + ": <b>" + std::to_string(count) +
               "</b>" + after + "</li>";
    };
    return item("Заявок", counts.applications, "applications") +
           item("С замечаниями", counts.withFindings, "findings") +
           (withBans ? item("В бан-листе", counts.banned, "banned")
                     : std::string("<li data-summary=\"banned\">Бан-лист не задан</li>")) +
           item("Дубликатов", counts.inGroups, "twice",
                " (групп: " + std::to_string(counts.groups) + ")") +
           "<li>Составлен " + TimeText(generated) + "</li>";
}

std::string Charts(const std::vector<ReportEntry>& entries)
{
    // Scores are taken only from applications whose file was read, so an unread one does not land
    // in the other-values bar. Every time is passed on, and DailyBars leaves out the zeros.
    std::vector<std::optional<long long>> scores;
    std::vector<std::int64_t> times;
    for (const ReportEntry& entry : entries) {
        if (entry.hasText) {
            scores.push_back(entry.score);
        }
        times.push_back(entry.time);
    }
    const std::vector<Bar> days = DailyBars(times, kMaxChartDays);
    // Rounds days / kDayLabels up, with a minimum of 1: 366 days give 61, and no days give 1.
    const std::size_t dayLabelEvery =
        std::max<std::size_t>(1, (days.size() + kDayLabels - 1) / kDayLabels);
    return "<figure id=\"score-chart\"><figcaption>Баллы</figcaption>" +
           BarChartSvg(ScoreBars(scores), "Заявки по баллам", 1) +
           "</figure><figure id=\"day-chart\"><figcaption>Заявки по дням" +
           (days.size() == kMaxChartDays ? std::string(" (последние 366 дней)") : "") +
           "</figcaption>" + BarChartSvg(days, "Заявки по дням", dayLabelEvery) + "</figure>";
}

std::string Asset(const char* name)
{
    // The parts are read from the program's Qt resources under :/report/; a missing one throws
    // FileError.
    QFile file(QStringLiteral(":/report/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileError(std::string("the report's part ") + name + " is missing from the program");
    }
    return file.readAll().toStdString();
}

// The Content-Security-Policy source of an inline script or style.
std::string HashSource(const std::string& text)
{
    // A CSP hash source is 'sha256-' plus the base64 of the exact bytes inside the element. The
    // script and style strings hashed here must therefore be written into the page unchanged.
    return "'sha256-" +
           QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())),
                                    QCryptographicHash::Sha256)
               .toBase64()
               .toStdString() +
           "'";
}

// Writes what `writePage` gives to a temporary file beside the report, renamed into place once
// it is whole.
void Save(const QString& argument, const std::function<void(const PageWriter&)>& writePage)
{
    const std::filesystem::path path = FilePath(argument);
    // The path as one line of UTF-8, for the error message.
    const std::string shown = OneLineUtf8(PathBytes(path));
    // QSaveFile writes to a temporary file and renames it over the target only on commit; an
    // uncommitted temporary is discarded.
    QSaveFile file(QtFileName(path));
    // The report holds the applicants' personal data. On Windows this only clears the read-only
    // attribute: the file keeps the access its folder gives new files.
    bool written = file.open(QIODevice::WriteOnly) &&
                   file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (written) {
        // After the first failed or short write, `written` stays false and later pieces are
        // skipped, though the page is still walked to its end.
        writePage([&](std::string_view bytes) {
            written =
                written && file.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
        });
    }
    // A failure to open, set permissions, write or commit all end here, with Qt's error text.
    if (!written || !file.commit()) {
        throw FileError(shown +
                        ": the report cannot be written: " + file.errorString().toStdString());
    }
}

} // namespace

void WriteFilled(std::string_view page, const PageParts& parts, const PageWriter& write)
{
    // `from` is where the next search for {{ starts within what is left of `page`. It returns to 0
    // after each replacement, because the view is then shortened.
    std::size_t from = 0;
    for (std::size_t open = page.find("{{"); open != std::string_view::npos;
         open = page.find("{{", from)) {
        const std::size_t close = page.find("}}", open + 2);
        // Braces that are never closed, or a name that is not a part, count as text.
        const auto part = close == std::string_view::npos
                              ? parts.end()
                              : parts.find(page.substr(open + 2, close - open - 2));
        if (part == parts.end()) {
            // Not a part: the braces stay text, and a name may start at the next brace.
            from = open + 1;
            continue;
        }
        // Writes the text before the name, runs the part, then drops the name with its braces.
        // What a part writes never passes through this scan, so braces in it stand. For example,
        // with a part x, {{{x}}} gives the name {x, which is not a part; the scan resumes at the
        // second brace, finds x, and writes {, then x's text, then }.
        write(page.substr(0, open));
        part->second();
        page.remove_prefix(close + 2);
        from = 0;
    }
    // Writes the text after the last part; a page with no parts is written whole.
    write(page);
}

ReportEntry ReportEntryOf(const Application& application, std::size_t index)
{
    const std::vector<IniEntry>& entries = application.file.entries;
    const bool hasText = !application.file.error;
    const std::vector<Finding>& findings = application.findings;
    std::string row;
    row.reserve(kRowBytes);
    // The row is {"i":index,"t":time,"text":bool,"c":[…],"f":[…],"b":[…]}, with its cells in
    // kTableKeys order; a key the file lacks gives an empty cell.
    row += "{\"i\":" + std::to_string(index) + ",\"t\":" + std::to_string(application.origin.time) +
           ",\"text\":" + (hasText ? "true" : "false") + ",\"c\":[";
    for (std::size_t i = 0; i < std::size(kTableKeys); ++i) {
        row += i == 0 ? "" : ",";
        const auto& [section, key] = kTableKeys[i];
        AppendJson(row, ReadableUtf8(FindValue(entries, section, key).value_or("")));
    }
    row += "],\"f\":";
    // Findings are written as Russian text and the matched ban entries as they stand, each made
    // one line.
    AppendJsonList(row, Russian(findings));
    row += ",\"b\":";
    AppendJsonList(row, application.banned);
    row += '}';
    std::string record;
    record.reserve(kRecordBytes);
    // The record is {"o":origin,"v":…,"x":…}, the shape the page's detail view reads.
    record += '{';
    AppendOrigin(record, application.origin);
    record += ',';
    AppendRecord(record, entries);
    record += '}';
    // Fields follow ReportEntry's order. sound is true when there are no findings, with ban
    // matches held apart in banned. The score is parsed whatever hasText is, but Charts uses it
    // only when hasText is set.
    return {application.origin.time,
            hasText,
            findings.empty(),
            !application.banned.empty(),
            WholeNumberOf(FindValue(entries, "Examine", "UserScore")),
            std::move(row),
            std::move(record)};
}

void WriteReportPage(const std::vector<ReportEntry>& entries, const std::vector<Listing>& listings,
                     bool withBans, std::int64_t generated, const PageWriter& write)
{
    // Everything the template needs is computed, and all four resources are read, before the first
    // byte is written. A missing resource therefore throws while nothing has yet been written.
    const std::vector<DuplicateGroup> groups = GroupDuplicates(listings);
    const std::string script = Asset("report.js");
    const std::string style = Asset("report.css");
    // The policy allows nothing but the inline script and style with these hashes: no other
    // sources, no base element and no form targets.
    const std::string policy = "default-src 'none'; script-src " + HashSource(script) +
                               "; style-src " + HashSource(style) +
                               "; base-uri 'none'; form-action 'none'";
    const std::string summary = Summary(entries, groups, withBans, generated);
    const std::string charts = Charts(entries);
    const std::string head = HeadJson(entries, groups, withBans);
    // Makes a part that writes one string; the strings are locals that outlive WriteFilled.
    const auto text = [&write](const std::string& part) {
        return [&] {
            write(part);
        };
    };
    WriteFilled(Asset("report.html"),
                {{"policy", text(policy)},
                 {"style", text(style)},
                 {"summary", text(summary)},
                 {"charts", text(charts)},
                 {"head", text(head)},
                 {"script", text(script)},
                 {"rows",
                  [&] {
                      // Rows and records are streamed from the entries rather than joined into one
                      // string first.
                      WriteChunks(entries, &ReportEntry::row, "rows", write);
                  }},
                 {"records",
                  [&] {
                      WriteChunks(entries, &ReportEntry::record, "records", write);
                  }}},
                write);
}

void ReportContents::Add(const Application& application)
{
    // The index is the entry's position before the push, its place in reading order. Listings grow
    // in step, so position i names the same application in both vectors.
    entries.push_back(ReportEntryOf(application, entries.size()));
    listings.push_back(ListingOf(application));
}

ReportCounts CountReport(const std::vector<ReportEntry>& entries,
                         const std::vector<DuplicateGroup>& groups)
{
    // Filled in ReportCounts order: applications, withFindings, banned, groups, inGroups.
    ReportCounts counts{entries.size(), 0, 0, groups.size(), 0};
    for (const ReportEntry& entry : entries) {
        counts.withFindings += entry.sound ? 0 : 1;
        counts.banned += entry.banned ? 1 : 0;
    }
    for (const DuplicateGroup& group : groups) {
        // An application is counted once for each group it is a member of.
        counts.inGroups += group.members.size();
    }
    return counts;
}

void SaveReport(const QString& file, const ReportContents& contents, bool withBans,
                std::int64_t generated)
{
    Save(file, [&](const PageWriter& write) {
        WriteReportPage(contents.entries, contents.listings, withBans, generated, write);
    });
}

bool WriteHtmlReport(const ReaderCommand& command, const Reading& reading)
{
    ReportContents contents;
    // Each application is kept for the report and, when not sound, described on standard error as
    // it comes. The page is written only after all are read, so every entry is held in memory
    // until then.
    const bool sound = EveryApplication(command, reading, [&](const Application& application) {
        contents.Add(application);
        if (!IsSound(application)) {
            ReportProblems(application);
        }
    });
    // The summary's ban line depends only on whether a ban list was loaded; the generation time is
    // the current moment in seconds.
    SaveReport(command.reportFile, contents, reading.bans.has_value(),
               QDateTime::currentSecsSinceEpoch());
    // The result reflects the applications, not the file: with unsound applications the report is
    // still written, and false is returned.
    return sound;
}

} // namespace tarvelin
