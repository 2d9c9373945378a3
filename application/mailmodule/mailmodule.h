#pragma once

// The mail module's entry points. The module carries libcurl, so the program loads it on the
// first sending attempt and does not pay for the mail library at start.

#include "application/mailer.h"

#if defined(_WIN32)
#define TARVELIN_MAIL_EXPORT __declspec(dllexport)
#else
#define TARVELIN_MAIL_EXPORT __attribute__((visibility("default")))
#endif

// Prepares the mail library; call on the interface thread before the first attempt.
using TarvelinMailInitFunction = void (*)();
// One attempt of SendApplicationMail.
using TarvelinSendMailFunction = tarvelin::MailOutcome (*)(const tarvelin::MailSettings&,
                                                           std::u16string_view,
                                                           const std::filesystem::path&);

inline constexpr const char* kMailModuleName = "tarvelin-mail";
inline constexpr const char* kMailInitSymbol = "TarvelinMailInit";
inline constexpr const char* kSendMailSymbol = "TarvelinSendApplicationMail";
