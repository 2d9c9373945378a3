#pragma once

#include "application/mailer.h"
#include "application/mailmodule/mailmodule.h"
#include "application/settings.h"

#include <string>
#include <string_view>

namespace tarvelin {

// What crosses the mail module's boundary: the mail settings going in and the outcome coming
// back, each both ways in one place so that the two sides read the same fields the same way.

// The texts point into `mail`, which must outlive the result.
TarvelinMailSettings ToModuleSettings(const MailSettings& mail);
MailSettings FromModuleSettings(const TarvelinMailSettings& settings);

TarvelinMailOutcome ToModuleOutcome(const MailOutcome& outcome);
MailOutcome FromModuleOutcome(const TarvelinMailOutcome& outcome);

// The failure that names the exception being handled; call it only inside a catch block.
TarvelinMailOutcome OutcomeOfCaughtException() noexcept;

// The outcome of `work` as the module hands it out. No exception may leave the module through
// its C entry points, so one that `work` throws comes back as a failure that names it.
template <typename Work> TarvelinMailOutcome CatchModuleOutcome(const Work& work) noexcept
{
    try {
        return ToModuleOutcome(work());
    } catch (...) {
        return OutcomeOfCaughtException();
    }
}

// The longest start of the UTF-8 `text` that fits `room` bytes without splitting a character.
std::string_view Utf8Prefix(std::string_view text, std::size_t room);

} // namespace tarvelin
