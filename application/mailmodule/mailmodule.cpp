#include "application/mailmodule/mailmodule.h"

#include <curl/curl.h>

extern "C" TARVELIN_MAIL_EXPORT void TarvelinMailInit()
{
    // Once for the process; the module stays loaded until the program ends.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    static_cast<void>(initialised);
}

extern "C" TARVELIN_MAIL_EXPORT tarvelin::MailOutcome
TarvelinSendApplicationMail(const tarvelin::MailSettings& settings, std::u16string_view pid,
                            const std::filesystem::path& applicationFile)
{
    return tarvelin::SendApplicationMail(settings, pid, applicationFile);
}
