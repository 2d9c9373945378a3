/* GLib's configuration as its Windows builds have it, for the syntax-only check of
   scripts/check_windows_sources.py: the only glibconfig.h here is Linux's, which this one takes
   and turns to Windows where GMime's and GLib's headers look: the system they are built for. */
#pragma once

#include_next <glibconfig.h>

#undef G_OS_UNIX
#define G_OS_WIN32
#define G_PLATFORM_WIN32

#undef G_MODULE_SUFFIX
#define G_MODULE_SUFFIX "dll"
#undef G_DIR_SEPARATOR
#define G_DIR_SEPARATOR '\\'
#undef G_DIR_SEPARATOR_S
#define G_DIR_SEPARATOR_S "\\"
#undef G_SEARCHPATH_SEPARATOR
#define G_SEARCHPATH_SEPARATOR ';'
#undef G_SEARCHPATH_SEPARATOR_S
#define G_SEARCHPATH_SEPARATOR_S ";"
