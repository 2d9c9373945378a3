#include "reader/text/finding.h"

namespace tarvelin {

namespace {

// The wording with each {n} replaced by the nth detail. Details are not read again, so braces in
// a detail from the file stay as they are.
std::string Filled(std::string_view wording, const std::vector<std::string>& details)
{
    std::string text;
    for (std::size_t at = 0; at < wording.size(); ++at) {
        const bool placeholder = wording[at] == '{' && at + 2 < wording.size() &&
                                 wording[at + 1] >= '1' && wording[at + 1] <= '9' &&
                                 wording[at + 2] == '}';
        const std::size_t detail = placeholder ? std::size_t(wording[at + 1] - '1') : 0;
        if (placeholder && detail < details.size()) {
            text += details[detail];
            at += 2;
        } else {
            text += wording[at];
        }
    }
    return text;
}

std::vector<std::string> EachOf(const std::vector<Finding>& findings,
                                std::string (*render)(const Finding&))
{
    std::vector<std::string> texts;
    texts.reserve(findings.size());
    for (const Finding& finding : findings) {
        texts.push_back(render(finding));
    }
    return texts;
}

} // namespace

std::string English(const Finding& finding)
{
    return Filled(finding.words->english, finding.details);
}

std::string Russian(const Finding& finding)
{
    return Filled(finding.words->russian, finding.details);
}

std::vector<std::string> English(const std::vector<Finding>& findings)
{
    return EachOf(findings, English);
}

std::vector<std::string> Russian(const std::vector<Finding>& findings)
{
    return EachOf(findings, Russian);
}

} // namespace tarvelin
