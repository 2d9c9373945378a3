#pragma once

// The mail module's entry points, declared once for the module that defines them and for the
// program that loads them, so that the compiler holds the two to one signature. The module
// carries libcurl: the program loads it on the first sending attempt and does not pay for the
// mail library at start. Only plain C types cross between the two, which may each carry a C++
// runtime of their own.

#include <stddef.h>

#if defined(TARVELIN_MAIL_MODULE) && defined(_WIN32)
#define TARVELIN_MAIL_API __declspec(dllexport)
#elif defined(TARVELIN_MAIL_MODULE)
#define TARVELIN_MAIL_API __attribute__((visibility("default")))
#else
#define TARVELIN_MAIL_API
#endif

extern "C" {

enum TarvelinStartTls {
    TarvelinStartTlsTry = 0,
    TarvelinStartTlsRequire = 1,
    TarvelinStartTlsOff = 2
};

// The mail settings as UTF-8 texts the caller keeps alive for the call.
struct TarvelinMailSettings
{
    const char* host;
    int port;
    const char* user;
    const char* password;
    const char* registrationAddress;
    const char* replyToAddress;
    long connectTimeoutMs;
    enum TarvelinStartTls startTls;
};

// What one attempt came to: `sent` non-zero when the message went, else `error` says why in
// UTF-8, cut at a character's edge to fit and always terminated. It never holds the password.
struct TarvelinMailOutcome
{
    int sent;
    char error[512];
};

// Prepares the mail library; call on the interface thread before the first attempt.
TARVELIN_MAIL_API void TarvelinMailInit(void) noexcept;

// One attempt to mail the application file: `pid` is `pidLength` UTF-16 code units, the file's
// path UTF-8. Nothing is thrown across: whatever goes wrong inside comes back as the outcome.
TARVELIN_MAIL_API struct TarvelinMailOutcome
TarvelinSendApplicationMail(const struct TarvelinMailSettings* settings, const char16_t* pid,
                            size_t pidLength, const char* applicationFileUtf8) noexcept;
}

using TarvelinMailInitFunction = decltype(&TarvelinMailInit);
using TarvelinSendMailFunction = decltype(&TarvelinSendApplicationMail);

inline constexpr const char* kMailModuleName = "tarvelin-mail";
inline constexpr const char* kMailInitSymbol = "TarvelinMailInit";
inline constexpr const char* kSendMailSymbol = "TarvelinSendApplicationMail";
