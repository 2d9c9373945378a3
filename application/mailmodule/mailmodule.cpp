/*
 * Defines the module's two C entry points: a one-time libcurl setup, and a sending attempt that
 * rebuilds the settings and arguments in C++ form, calls SendApplicationMail and turns its result,
 * or anything thrown, into the fixed-size outcome.
 */
#include "application/mailmodule/mailmodule.h"

#include "application/mailer.h"
#include "application/mailmodule/modulesettings.h"

#include <curl/curl.h>

extern "C" TARVELIN_MAIL_API void TarvelinMailInit(void) noexcept
{
    // Once for the process; the module stays loaded until the program ends.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    static_cast<void>(initialised);
}

extern "C" TARVELIN_MAIL_API TarvelinMailOutcome
TarvelinSendApplicationMail(const TarvelinMailSettings* settings, const char16_t* pid,
                            size_t pidLength, const char* applicationFileUtf8) noexcept
{
    return tarvelin::CatchModuleOutcome([&] {
        // The path text must be NUL-terminated; taking its bytes as char8_t makes the path read
        // them as UTF-8.
        const std::u8string file(reinterpret_cast<const char8_t*>(applicationFileUtf8));
        return tarvelin::SendApplicationMail(tarvelin::FromModuleSettings(*settings),
                                             std::u16string_view(pid, pidLength),
                                             std::filesystem::path(file));
    });
}
