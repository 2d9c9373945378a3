#include "reader/sources/arrival.h"

#include "application/asciitext.h"
#include "reader/text/safetext.h"

#include <charconv>
#include <gmime/gmime.h>

namespace tarvelin {

namespace {

// A sender's clock may be off by hours or set to the wrong zone; a day more is no such slip.
constexpr std::int64_t kDateLeeway = 86400;
// Zones run from UTC-12 to UTC+14: a time read as UTC lies at most this far from the true one.
constexpr std::int64_t kZoneLeeway = 14 * 3600;
// 10000-01-01: no mail system stores a later time, and none can be shown.
constexpr std::int64_t kNoLaterTime = 253402300800;

std::optional<std::int64_t> HeaderDate(std::string_view text)
{
    GDateTime* date = g_mime_utils_header_decode_date(std::string(text).c_str());
    if (date == nullptr) {
        return std::nullopt;
    }
    const std::int64_t time = g_date_time_to_unix(date);
    g_date_time_unref(date);
    return time;
}

} // namespace

std::optional<std::int64_t> MboxLineTime(std::string_view line)
{
    constexpr std::string_view kFrom = "From ";
    if (!line.starts_with(kFrom)) {
        return std::nullopt;
    }
    // The envelope sender, then the date.
    const std::string_view rest = TrimBlanks(line.substr(kFrom.size()));
    const std::size_t date = rest.find_first_of(" \t");
    return date == std::string_view::npos ? std::nullopt : HeaderDate(rest.substr(date));
}

std::optional<std::int64_t> MaildirNameTime(std::string_view name)
{
    std::int64_t time = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), time);
    if (error != std::errc() || end == name.data() + name.size() || *end != '.' || time <= 0 ||
        time >= kNoLaterTime) {
        return std::nullopt;
    }
    return time;
}

std::optional<std::int64_t> ReceivedTime(std::string_view value)
{
    const std::size_t semicolon = value.rfind(';');
    return semicolon == std::string_view::npos ? std::nullopt
                                               : HeaderDate(value.substr(semicolon + 1));
}

std::int64_t ArrivalTime(std::optional<std::int64_t> date, const std::optional<Arrival>& arrival,
                         std::int64_t now)
{
    if (arrival) {
        return arrival->time;
    }
    return date && *date <= now + kDateLeeway ? *date : 0;
}

std::optional<Finding> DateFinding(std::optional<std::int64_t> date,
                                   const std::optional<Arrival>& arrival, std::int64_t now)
{
    if (!date) {
        return std::nullopt;
    }
    if (!arrival) {
        if (*date > now + kDateLeeway) {
            return Finding{&findingwords::kDateInFuture, {UtcTimeText(*date)}};
        }
        return std::nullopt;
    }
    if (arrival->source == ArrivalSource::Server) {
        if (*date - arrival->time > kDateLeeway || arrival->time - *date > kDateLeeway) {
            return Finding{&findingwords::kDateFarFromArrival,
                           {UtcTimeText(*date), UtcTimeText(arrival->time)}};
        }
        return std::nullopt;
    }
    const std::int64_t leeway =
        kDateLeeway + (arrival->source == ArrivalSource::ZonelessStorage ? kZoneLeeway : 0);
    if (*date - arrival->time > leeway) {
        return Finding{&findingwords::kDateAfterStorage,
                       {UtcTimeText(*date), UtcTimeText(arrival->time)}};
    }
    return std::nullopt;
}

} // namespace tarvelin
