/*
 * Builds the report's SVG bar charts. ScoreBars counts scores into fixed bins, DailyBars counts
 * times per UTC day over a window ending at the latest day, and BarChartSvg draws either list
 * scaled to its tallest bar. HtmlEscaped escapes every label, title and tooltip put into the
 * markup. Sizes are fixed SVG units, and the chart scales through its viewBox.
 */
#include "reader/output/report/charts.h"

#include <QDate>
#include <QDateTime>
#include <algorithm>

namespace tarvelin {

namespace {

// Score bins: one below 150, one for each multiple of 10 from 150 to 200 (six), and a last
// catch-all bin, eight in all.
constexpr long long kLowestScore = 150;
constexpr long long kHighestScore = 200;
constexpr long long kScoreStep = 10;
constexpr std::int64_t kSecondsPerDay = 86400;

// The chart's drawing area and the room for the labels around it, in SVG units.
constexpr int kChartWidth = 640;
constexpr int kSide = 32; // room for half a date label beside the outer bars
constexpr int kChartHeight = 160;
constexpr int kTop = 18;    // room for the counts above the bars
constexpr int kBottom = 22; // room for the labels under them
// With more bars than this, counts show only in each bar's tooltip.
constexpr std::size_t kMaxCountedBars = 16;

std::string Number(double value)
{
    // Fixed notation with one decimal, so 37.5 gives "37.5" and 40 gives "40.0".
    return QString::number(value, 'f', 1).toStdString();
}

std::string DayText(std::int64_t day)
{
    // day counts days since the epoch; multiplying back gives that day's UTC midnight, written as
    // YYYY-MM-DD.
    return QDateTime::fromSecsSinceEpoch(day * kSecondsPerDay, Qt::UTC)
        .date()
        .toString(Qt::ISODate)
        .toStdString();
}

std::int64_t DayOf(std::int64_t time)
{
    // Rounds down rather than toward zero, so times before the epoch land on the right day: -1
    // gives (-1 - 86400 + 1) / 86400 = -1, not 0.
    return time >= 0 ? time / kSecondsPerDay : (time - kSecondsPerDay + 1) / kSecondsPerDay;
}

std::string Text(double x, double y, const std::string& cssClass, const std::string& text)
{
    return "<text class=\"" + cssClass + "\" x=\"" + Number(x) + "\" y=\"" + Number(y) + "\">" +
           HtmlEscaped(text) + "</text>";
}

} // namespace

std::vector<Bar> ScoreBars(const std::vector<std::optional<long long>>& scores)
{
    std::vector<Bar> bars = {{"<" + std::to_string(kLowestScore), 0}};
    for (long long score = kLowestScore; score <= kHighestScore; score += kScoreStep) {
        bars.push_back({std::to_string(score), 0});
    }
    bars.push_back({"прочие", 0});
    for (const std::optional<long long>& score : scores) {
        // The default is the last bar: missing scores, scores above 200 and scores off the
        // multiples of 10, such as 155, all land there.
        std::size_t bar = bars.size() - 1;
        if (score && *score < kLowestScore) {
            bar = 0;
        } else if (score && *score <= kHighestScore && *score % kScoreStep == 0) {
            // For 170: (170 - 150) / 10 + 1 = 3, the bar after "<150", "150" and "160".
            bar = static_cast<std::size_t>((*score - kLowestScore) / kScoreStep + 1);
        }
        ++bars[bar].count;
    }
    return bars;
}

std::vector<Bar> DailyBars(const std::vector<std::int64_t>& times, std::size_t maxDays)
{
    std::vector<std::int64_t> days;
    for (const std::int64_t time : times) {
        // Zero times mean no date and are skipped.
        if (time != 0) {
            days.push_back(DayOf(time));
        }
    }
    if (days.empty() || maxDays == 0) {
        return {};
    }
    const std::int64_t last = *std::max_element(days.begin(), days.end());
    // The window holds at most maxDays days and ends at the latest day. For days 100 and 130 with
    // maxDays 10, first = max(100, 121) = 121, so day 100 is left out below.
    const std::int64_t first = std::max(*std::min_element(days.begin(), days.end()),
                                        last - static_cast<std::int64_t>(maxDays) + 1);
    std::vector<Bar> bars;
    // Every day in the window gets a bar, even with no times, so gaps show as empty bars.
    for (std::int64_t day = first; day <= last; ++day) {
        bars.push_back({DayText(day), 0});
    }
    for (const std::int64_t day : days) {
        if (day >= first) {
            ++bars[static_cast<std::size_t>(day - first)].count;
        }
    }
    return bars;
}

std::string BarChartSvg(const std::vector<Bar>& bars, const std::string& title,
                        std::size_t labelEvery)
{
    const int width = kChartWidth;
    const int height = kTop + kChartHeight + kBottom;
    std::string svg = "<svg class=\"chart\" viewBox=\"0 0 " + std::to_string(width) + " " +
                      std::to_string(height) + "\" role=\"img\" aria-label=\"" +
                      HtmlEscaped(title) + "\"><title>" + HtmlEscaped(title) + "</title>";
    svg += "<line class=\"axis\" x1=\"0\" x2=\"" + std::to_string(width) + "\" y1=\"" +
           std::to_string(kTop + kChartHeight) + "\" y2=\"" + std::to_string(kTop + kChartHeight) +
           "\"/>";
    std::size_t most = 0;
    for (const Bar& bar : bars) {
        most = std::max(most, bar.count);
    }
    // Slots share the width inside the side margins evenly: 20 bars give (640 - 64) / 20 = 28.8
    // units each, and each rect fills the middle 80% of its slot.
    const double slot = bars.empty() ? 0.0 : double(width - 2 * kSide) / double(bars.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const Bar& bar = bars[i];
        // Heights scale to the tallest bar, which fills kChartHeight; when every count is zero,
        // every bar is flat.
        const double barHeight =
            most == 0 ? 0.0 : double(kChartHeight) * double(bar.count) / double(most);
        const double x = kSide + slot * double(i);
        const double y = kTop + kChartHeight - barHeight;
        const std::string tip = bar.label + ": " + std::to_string(bar.count);
        svg += "<rect class=\"bar\" x=\"" + Number(x + slot * 0.1) + "\" y=\"" + Number(y) +
               "\" width=\"" + Number(slot * 0.8) + "\" height=\"" + Number(barHeight) +
               "\" data-count=\"" + std::to_string(bar.count) + "\"><title>" + HtmlEscaped(tip) +
               "</title></rect>";
        const double middle = x + slot / 2;
        if (bars.size() <= kMaxCountedBars && bar.count > 0) {
            svg += Text(middle, y - 4, "count", std::to_string(bar.count));
        }
        // The last bar is labelled too, unless a label stands close before it.
        const bool lastAfterRoom = i + 1 == bars.size() && (i % labelEvery) * 2 >= labelEvery;
        if (i % labelEvery == 0 || lastAfterRoom) {
            svg += Text(middle, kTop + kChartHeight + 16, "label", bar.label);
        }
    }
    return svg + "</svg>";
}

// Escapes &, <, > and both quote kinds, so the result can go into element text or into an
// attribute quoted either way.
std::string HtmlEscaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace tarvelin
