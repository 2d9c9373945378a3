# Cross-compiles for 64-bit Windows with Debian's MinGW-w64, whose -posix compilers give
# std::thread and build the Windows SDK's Qt (scripts/windows-sdk.sh). TARVELIN_WINDOWS_SDK_DIR
# names the unpacked SDK; without it only the standard-library parts can be built.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# CMake's own find modules (FindJPEG, FindCURL) look below these roots only.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${TARVELIN_WINDOWS_SDK_DIR})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(TARVELIN_WINDOWS_SDK_DIR)
    list(APPEND CMAKE_PREFIX_PATH ${TARVELIN_WINDOWS_SDK_DIR})
    # moc, rcc and uic are Debian's own Qt of the same version.
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
# pkg-config would otherwise answer with this machine's own Linux libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${TARVELIN_WINDOWS_SDK_DIR}/lib/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# CMake guesses the binutils from the compiler's name, which the -posix suffix hides.
set(CMAKE_OBJDUMP x86_64-w64-mingw32-objdump)
set(CMAKE_STRIP x86_64-w64-mingw32-strip)
