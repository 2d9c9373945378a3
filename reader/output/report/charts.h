#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

// One bar of a chart.
struct Bar
{
    std::string label; // under the bar
    std::size_t count = 0;
};

// The applications by UserScore: one bar for each score the test can give (150 to 200 by 10),
// one for those below, and one for any other value (not a whole number, not a step of 10, above
// 200, or none).
std::vector<Bar> ScoreBars(const std::vector<std::optional<long long>>& scores);

// The applications per day (UTC) from the first day to the last, at most the last `maxDays`;
// times of 0 (no date) are left out.
std::vector<Bar> DailyBars(const std::vector<std::int64_t>& times, std::size_t maxDays);

// A bar chart as inline SVG, the tallest bar filling its height. Each bar carries its label and
// count as a tooltip; the count stands above each bar when there are few, and a label under
// every `labelEvery`th bar and the last. `title` names the chart for screen readers.
std::string BarChartSvg(const std::vector<Bar>& bars, const std::string& title,
                        std::size_t labelEvery);

// Text as HTML element content or attribute value: & < > " ' escaped.
std::string HtmlEscaped(std::string_view text);

} // namespace tarvelin
