/*
 * Converts the mail settings and the sending outcome between their C++ form and the plain C
 * structs that cross the module boundary, in both directions. Outcome errors are cut to the fixed
 * buffer by Utf8Prefix so no UTF-8 character is split. OutcomeOfCaughtException turns the
 * exception in flight into a failed outcome for CatchModuleOutcome.
 */
#include "application/mailmodule/modulesettings.h"

#include <algorithm>
#include <exception>

namespace tarvelin {

namespace {

bool IsUtf8Continuation(char byte)
{
    // Continuation bytes have the form 10xxxxxx: masking the top two bits and comparing with 0x80
    // picks them out.
    return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u;
}

TarvelinMailOutcome ModuleOutcome(bool sent, std::string_view error) noexcept
{
    // Value-initialised, so the error buffer is all zeros: copying at most 511 bytes leaves the
    // last byte, and every byte after the text, as the terminator.
    TarvelinMailOutcome outcome{};
    outcome.sent = sent ? 1 : 0;
    const std::string_view fitting = Utf8Prefix(error, sizeof outcome.error - 1);
    std::copy(fitting.begin(), fitting.end(), outcome.error);
    return outcome;
}

TarvelinStartTls ToModuleMode(StartTlsMode mode)
{
    switch (mode) {
    case StartTlsMode::Require:
        return TarvelinStartTlsRequire;
    case StartTlsMode::Off:
        return TarvelinStartTlsOff;
    case StartTlsMode::Try:
        break;
    }
    return TarvelinStartTlsTry;
}

// Try is also the result after the switch, so a value outside the enum coming across the C
// boundary is read as Try.
StartTlsMode FromModuleMode(TarvelinStartTls mode)
{
    switch (mode) {
    case TarvelinStartTlsRequire:
        return StartTlsMode::Require;
    case TarvelinStartTlsOff:
        return StartTlsMode::Off;
    case TarvelinStartTlsTry:
        break;
    }
    return StartTlsMode::Try;
}

} // namespace

TarvelinMailSettings ToModuleSettings(const MailSettings& mail)
{
    return {mail.host.c_str(),
            mail.port,
            mail.user.c_str(),
            mail.password.c_str(),
            mail.registrationAddress.c_str(),
            mail.replyToAddress.c_str(),
            mail.connectTimeoutMs,
            ToModuleMode(mail.startTls)};
}

MailSettings FromModuleSettings(const TarvelinMailSettings& settings)
{
    MailSettings mail;
    mail.host = settings.host;
    mail.port = settings.port;
    mail.user = settings.user;
    mail.password = settings.password;
    mail.registrationAddress = settings.registrationAddress;
    mail.replyToAddress = settings.replyToAddress;
    mail.connectTimeoutMs = settings.connectTimeoutMs;
    mail.startTls = FromModuleMode(settings.startTls);
    return mail;
}

TarvelinMailOutcome ToModuleOutcome(const MailOutcome& outcome)
{
    return ModuleOutcome(outcome.sent, outcome.error);
}

MailOutcome FromModuleOutcome(const TarvelinMailOutcome& outcome)
{
    // Reads up to the first NUL, or the whole buffer if there is none, so the buffer is never read
    // past its end.
    const auto* end = std::find(std::begin(outcome.error), std::end(outcome.error), '\0');
    return MailOutcome{outcome.sent != 0, std::string(std::begin(outcome.error), end)};
}

TarvelinMailOutcome OutcomeOfCaughtException() noexcept
{
    try {
        try {
            // Rethrowing the exception in flight lets the inner handler take a std::exception for
            // its message; the outer catch also takes one thrown while that message is built.
            throw;
        } catch (const std::exception& error) {
            return ModuleOutcome(false, std::string("unexpected error: ") + error.what());
        }
    } catch (...) {
        // Anything but a standard exception, or no memory left to name one.
        return ModuleOutcome(false, "unexpected error");
    }
}

std::string_view Utf8Prefix(std::string_view text, std::size_t room)
{
    if (text.size() <= room) {
        return text;
    }
    // Walks back from the first byte beyond the room while it is a continuation byte. Example:
    // "abé" is 61 62 C3 A9, room 3: text[3] is A9, so end drops to 2 and the result is "ab".
    std::size_t end = room;
    while (end > 0 && IsUtf8Continuation(text[end])) {
        --end;
    }
    return text.substr(0, end);
}

} // namespace tarvelin
