#include "application/mailmodule/mailmodule.h"

#include "application/mailer.h"

#include <curl/curl.h>

namespace {

tarvelin::StartTlsMode ToStartTlsMode(TarvelinStartTls mode)
{
    switch (mode) {
    case TarvelinStartTlsRequire:
        return tarvelin::StartTlsMode::Require;
    case TarvelinStartTlsOff:
        return tarvelin::StartTlsMode::Off;
    case TarvelinStartTlsTry:
        break;
    }
    return tarvelin::StartTlsMode::Try;
}

tarvelin::MailSettings ToMailSettings(const TarvelinMailSettings& settings)
{
    tarvelin::MailSettings mail;
    mail.host = settings.host;
    mail.port = settings.port;
    mail.user = settings.user;
    mail.password = settings.password;
    mail.registrationAddress = settings.registrationAddress;
    mail.replyToAddress = settings.replyToAddress;
    mail.connectTimeoutMs = settings.connectTimeoutMs;
    mail.startTls = ToStartTlsMode(settings.startTls);
    return mail;
}

} // namespace

extern "C" TARVELIN_MAIL_API void TarvelinMailInit(void)
{
    // Once for the process; the module stays loaded until the program ends.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    static_cast<void>(initialised);
}

extern "C" TARVELIN_MAIL_API int TarvelinSendApplicationMail(const TarvelinMailSettings* settings,
                                                             const char16_t* pid, size_t pidLength,
                                                             const char* applicationFileUtf8)
{
    const std::u8string file(reinterpret_cast<const char8_t*>(applicationFileUtf8));
    return tarvelin::SendApplicationMail(ToMailSettings(*settings),
                                         std::u16string_view(pid, pidLength),
                                         std::filesystem::path(file))
                   .sent
               ? 1
               : 0;
}
