/*
 * Builds one self-contained HTML report of the applications read and writes it to the report file.
 * WriteHtmlReport turns each application, in the order EveryApplication hands them over, into a
 * ReportEntry whose JSON object ReportEntryOf builds once. ReportPage then groups duplicates from
 * the entries' listings, builds the summary list, the two SVG charts and the page data, and fills
 * the report.html template taken from the program's resources. The script and style inlined in the
 * page are allowed by their SHA-256 hashes in a Content-Security-Policy that allows nothing else.
 * Save writes the page for its owner only and throws FileError on any failure.
 */
#include "report.h"

#include "applicationfile.h"
#include "filenames.h"
#include "reportcharts.h"
#include "textoutput.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <charconv>
#include <cstdio>
#include <map>

namespace tarvelin {

namespace {

// The day chart spans at most this many days; the caption's "366" must stay equal to it, since a
// chart of exactly this length is taken to be cut short.
constexpr std::size_t kMaxChartDays = 366;
// Roughly how many bars of the day chart get a label; Charts derives the step from it.
constexpr std::size_t kDayLabels = 6;

// Text as a JSON string. '<', '>' and '&' are escaped too, so that nothing in it can end the
// script element that holds the page's data.
std::string Json(std::string_view utf8)
{
    std::string out = "\"";
    for (const char c : utf8) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '<':
            out += "\\u003c";
            break;
        case '>':
            out += "\\u003e";
            break;
        case '&':
            out += "\\u0026";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char code[8];
                std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned>(c));
                out += code;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

std::string JsonList(const std::vector<std::string>& texts)
{
    std::string out = "[";
    for (const std::string& text : texts) {
        // A size of 1 means only "[" has been written, so the first text gets no comma; each text
        // is first made a single line.
        out += (out.size() == 1 ? "" : ",") + Json(OneLineUtf8(text));
    }
    return out + "]";
}

// The record's sections in file order, each with its keys and values:
// [["General",[["AppName","Tarvelin"],...]],...].
std::string RecordJson(const std::vector<IniEntry>& entries)
{
    std::string out = "[";
    // Points into entries; a new group opens whenever the section differs from the previous
    // entry's, so a section that appears again later in the file gives a second group.
    const std::string* section = nullptr;
    for (const IniEntry& entry : entries) {
        if (section == nullptr || *section != entry.section) {
            // "]]," closes the previous section's key list and its pair before the next one opens.
            out += std::string(section == nullptr ? "" : "]],") + "[" +
                   Json(ReadableUtf8(entry.section)) + ",[";
            section = &entry.section;
        } else {
            out += ",";
        }
        out += "[" + Json(ReadableUtf8(entry.key)) + "," + Json(ReadableUtf8(entry.value)) + "]";
    }
    // No entries give "[]"; otherwise the last key list, its pair and the outer array are closed,
    // so General/AppName=X gives [["General",[["AppName","X"]]]].
    return out + (section == nullptr ? "]" : "]]]");
}

std::string OriginJson(const Origin& origin)
{
    return std::string("{\"mail\":") + (origin.isMessage ? "true" : "false") +
           ",\"place\":" + Json(OneLineUtf8(origin.place)) +
           ",\"date\":" + Json(OneLineUtf8(origin.date)) +
           ",\"from\":" + Json(OneLineUtf8(origin.from)) +
           ",\"id\":" + Json(OneLineUtf8(origin.messageId)) +
           ",\"file\":" + Json(OneLineUtf8(origin.file)) + "}";
}

// Absent or empty text, anything after the digits, or a value outside long long gives no number:
// "42" gives 42, "-3" gives -3, "42 " and "+5" give none.
std::optional<long long> WholeNumberOf(const std::optional<std::string>& text)
{
    long long value = 0;
    if (!text || text->empty()) {
        return std::nullopt;
    }
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::string GroupsJson(const std::vector<DuplicateGroup>& groups)
{
    std::string out = "[";
    for (const DuplicateGroup& group : groups) {
        std::string members;
        for (const std::size_t member : group.members) {
            members += (members.empty() ? "" : ",") + std::to_string(member);
        }
        out += (out.size() == 1 ? "" : ",") + std::string("{\"shared\":") + JsonList(group.shared) +
               ",\"members\":[" + members + "]}";
    }
    return out + "]";
}

std::string DataJson(const std::vector<ReportEntry>& entries,
                     const std::vector<DuplicateGroup>& groups, bool withBans)
{
    // Each application's object was built by ReportEntryOf; they are joined with ",\n", one
    // application per line of the page source.
    std::string out = "{\"bans\":" + std::string(withBans ? "true" : "false") +
                      ",\"groups\":" + GroupsJson(groups) + ",\"apps\":[";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out += (i == 0 ? "" : ",\n") + entries[i].data;
    }
    return out + "]}";
}

std::string TimeText(std::int64_t time)
{
    // Seconds since the epoch shown in UTC to the minute: 0 gives "1970-01-01 00:00 UTC".
    return QDateTime::fromSecsSinceEpoch(time, Qt::UTC)
               .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
               .toStdString() +
           " UTC";
}

std::string Summary(const std::vector<ReportEntry>& entries,
                    const std::vector<DuplicateGroup>& groups, bool withBans,
                    std::int64_t generated)
{
    std::size_t withFindings = 0;
    std::size_t banned = 0;
    for (const ReportEntry& entry : entries) {
        // An entry is sound when it has no findings apart from ban matches; banned counts
        // applications with at least one ban match.
        withFindings += entry.sound ? 0 : 1;
        banned += entry.listing.banned.empty() ? 0 : 1;
    }
    std::size_t twice = 0;
    for (const DuplicateGroup& group : groups) {
        // Counts every member of every group, so an application that appears in two groups is
        // counted twice.
        twice += group.members.size();
    }
    // Count, text and key are put into the markup without escaping, so only fixed words and
    // numbers are passed here.
    const auto item = [](std::size_t count, const std::string& what, const std::string& key) {
        return "<li data-summary=\"" + key + "\"><b>" + std::to_string(count) + "</b> " + what +
               "</li>";
    };
    return item(entries.size(), "applications", "applications") +
           item(withFindings, "with findings", "findings") +
           (withBans ? item(banned, "banned", "banned")
                     : std::string("<li data-summary=\"banned\">no ban list given</li>")) +
           item(twice, "in " + std::to_string(groups.size()) + " groups of the same player",
                "twice") +
           "<li>written " + TimeText(generated) + "</li>";
}

std::string Charts(const std::vector<ReportEntry>& entries)
{
    std::vector<std::optional<long long>> scores;
    std::vector<std::int64_t> times;
    for (const ReportEntry& entry : entries) {
        // Only applications whose text could be read add a score (possibly none, where UserScore
        // is missing or not a whole number), but every application adds its time to the day chart.
        if (entry.hasText) {
            scores.push_back(entry.score);
        }
        times.push_back(entry.listing.origin.time);
    }
    const std::vector<Bar> days = DailyBars(times, kMaxChartDays);
    // Ceiling of days / kDayLabels, at least 1: 100 days give (100 + 5) / 6 = 17, so bars 0, 17,
    // ..., 85 are labelled, six in all.
    const std::size_t dayLabelEvery =
        std::max<std::size_t>(1, (days.size() + kDayLabels - 1) / kDayLabels);
    return "<figure id=\"score-chart\"><figcaption>Scores</figcaption>" +
           BarChartSvg(ScoreBars(scores), "Applications by score", 1) +
           "</figure><figure id=\"day-chart\"><figcaption>Applications per day" +
           (days.size() == kMaxChartDays ? std::string(" (the last 366 days)") : "") +
           "</figcaption>" + BarChartSvg(days, "Applications per day", dayLabelEvery) + "</figure>";
}

std::string Asset(const char* name)
{
    // Parts come from the program's Qt resources under :/report/; a missing part throws rather
    // than writing a page without it.
    QFile file(QStringLiteral(":/report/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileError(std::string("the report's part ") + name + " is missing from the program");
    }
    return file.readAll().toStdString();
}

// The Content-Security-Policy source of an inline script or style.
std::string HashSource(const std::string& text)
{
    // The digest covers the exact bytes, so the template must take the script and style unchanged
    // or the browser refuses to run them.
    return "'sha256-" +
           QCryptographicHash::hash(QByteArrayView(text.data(), qsizetype(text.size())),
                                    QCryptographicHash::Sha256)
               .toBase64()
               .toStdString() +
           "'";
}

// The template with each {{name}} replaced by its value; values are not searched again.
std::string Filled(std::string_view page, const std::map<std::string, std::string>& values)
{
    std::string out;
    for (std::size_t open = page.find("{{"); open != std::string_view::npos;
         open = page.find("{{")) {
        const std::size_t close = page.find("}}", open);
        out += page.substr(0, open);
        // at() throws std::out_of_range for a name the map lacks, so the template and ReportPage's
        // map must name the same placeholders.
        out += values.at(std::string(page.substr(open + 2, close - open - 2)));
        page.remove_prefix(close + 2);
    }
    return out + std::string(page);
}

void Save(const QString& argument, const std::string& page)
{
    const std::string shown = OneLineUtf8(PathBytes(FilePath(argument)));
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(PathBytes(FilePath(argument)))));
    // The report holds the applicants' personal data.
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                         file.write(page.data(), qint64(page.size())) == qint64(page.size()) &&
                         file.commit();
    if (!written) {
        throw FileError(shown +
                        ": the report cannot be written: " + file.errorString().toStdString());
    }
}

} // namespace

ReportEntry ReportEntryOf(const Application& application, std::size_t index)
{
    const std::vector<IniEntry>& entries = application.file.entries;
    // The text counts as read when the file came with no error.
    const bool hasText = application.file.error.empty();
    // The ban matches come last among the problems; the report shows them on their own.
    const std::vector<std::string> findings(application.problems.begin(),
                                            application.problems.end() -
                                                std::ptrdiff_t(application.banned.size()));
    // A key the record lacks gives an empty JSON string.
    const auto field = [&](const char* section, const char* key) {
        return ",\"" + std::string(key) +
               "\":" + Json(ReadableUtf8(FindValue(entries, section, key).value_or("")));
    };
    std::string data =
        "{\"i\":" + std::to_string(index) + ",\"t\":" + std::to_string(application.origin.time) +
        ",\"text\":" + (hasText ? "true" : "false") + field("Gamer", "Nick") +
        field("Gamer", "PID") + field("Gamer", "Clan") + field("Personal", "AgeYears") +
        field("Examine", "UserScore") + field("Examine", "TestTime") +
        ",\"f\":" + JsonList(findings) + ",\"b\":" + JsonList(application.banned) +
        ",\"o\":" + OriginJson(application.origin) + ",\"rec\":" + RecordJson(entries) + "}";
    // The score is parsed from the raw UserScore text, while the page's UserScore field is the
    // readable text.
    return {ListingOf(application), hasText, findings.empty(),
            WholeNumberOf(FindValue(entries, "Examine", "UserScore")), std::move(data)};
}

std::string ReportPage(const std::vector<ReportEntry>& entries, bool withBans,
                       std::int64_t generated)
{
    std::vector<Listing> listings;
    for (const ReportEntry& entry : entries) {
        listings.push_back(entry.listing);
    }
    // Groups are formed from the listings in entry order.
    const std::vector<DuplicateGroup> groups = GroupDuplicates(listings);
    const std::string script = Asset("report.js");
    const std::string style = Asset("report.css");
    // The policy denies every source except the one script and the one style, named by hash, and
    // forbids base URLs and form submissions.
    return Filled(
        Asset("report.html"),
        {{"policy", "default-src 'none'; script-src " + HashSource(script) + "; style-src " +
                        HashSource(style) + "; base-uri 'none'; form-action 'none'"},
         {"style", style},
         {"summary", Summary(entries, groups, withBans, generated)},
         {"charts", Charts(entries)},
         {"data", DataJson(entries, groups, withBans)},
         {"script", script}});
}

bool WriteHtmlReport(const ReaderCommand& command, const Reading& reading)
{
    std::vector<ReportEntry> entries;
    const bool sound = EveryApplication(command, reading, [&](const Application& application) {
        // The size before the push is the new entry's index, so indexes run 0, 1, 2, ... in the
        // order the applications arrive; problems are still reported as each application is read.
        entries.push_back(ReportEntryOf(application, entries.size()));
        if (!application.problems.empty()) {
            ReportProblems(application);
        }
    });
    // The page is saved only after every application has been read, stamped with the time of
    // writing; a failed save throws instead of returning.
    Save(command.reportFile,
         ReportPage(entries, reading.bans.has_value(), QDateTime::currentSecsSinceEpoch()));
    return sound;
}

} // namespace tarvelin
