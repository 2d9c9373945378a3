/*
 * Formats an Origin as one line safe for a terminal: the place; for a message, its Date, From and
 * Message-ID in parentheses, with a placeholder for each empty one; then the file name.
 */
#include "reader/applications/application.h"

#include "reader/text/safetext.h"

namespace tarvelin {

namespace {

std::string OrNone(std::string_view text, std::string_view none)
{
    return text.empty() ? std::string(none) : OneLineUtf8(text);
}

} // namespace

std::string Describe(const Origin& origin)
{
    std::string text = OneLineUtf8(origin.place);
    if (origin.isMessage) {
        text += " (" + OrNone(origin.date, "no Date") + "; " + OrNone(origin.from, "no From") +
                "; " + OrNone(origin.messageId, "no Message-ID") + ")";
    }
    if (!origin.file.empty()) {
        // No leading space when the place is empty.
        text += (text.empty() ? "" : " ") + OneLineUtf8(origin.file);
    }
    return text;
}

} // namespace tarvelin
