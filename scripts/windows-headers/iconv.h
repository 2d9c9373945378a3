/* The iconv interface as the Windows builds of GMime's dependencies provide it (libiconv,
   win-iconv), for the syntax-only check of scripts/check_windows_sources.py: MinGW-w64 brings
   no iconv.h of its own, and glibc's is Linux's. */
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* iconv_t;

iconv_t iconv_open(const char* tocode, const char* fromcode);
int iconv_close(iconv_t cd);
size_t iconv(iconv_t cd, char** inbuf, size_t* inbytesleft, char** outbuf, size_t* outbytesleft);

#ifdef __cplusplus
}
#endif
