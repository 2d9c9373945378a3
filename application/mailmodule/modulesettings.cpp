#include "application/mailmodule/modulesettings.h"

namespace tarvelin {

namespace {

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

} // namespace tarvelin
