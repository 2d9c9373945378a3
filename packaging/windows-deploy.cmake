# The install-time step of the Windows portable folder, called by windows.cmake's install(CODE)
# once the programs, their modules and Qt's plugins stand in FOLDER (named by their paths in it).
# Run as a script it takes the same arguments as -D values:
#   cmake -D FOLDER=... -D DLL_DIRS=... -D OBJDUMP=... [-D STRIP=...]
#         -D EXECUTABLES=... [-D MODULES=...] -P windows-deploy.cmake

# The DLLs that a clean Windows 10 carries, by name: the KnownDLLs (and ntdll), then the other
# system DLLs that the programs, Qt and libcurl import. A build machine's folder cannot tell:
# Wine carries DLLs that Windows does not (vcruntime140, msvcp140), so a program that imported one
# would pass everything here and not start on Windows. The API sets (api-ms-win-*) come by name.
set(TARVELIN_WINDOWS_DLLS
    advapi32 clbcatq combase comdlg32 coml2 difxapi gdi32 gdiplus imagehlp imm32 kernel32 msctf
    msvcrt normaliz nsi ntdll ole32 oleaut32 psapi rpcrt4 sechost setupapi shcore shell32
    shlwapi user32 wldap32 wow64 wow64cpu wow64win ws2_32
    authz bcrypt crypt32 d3d9 d3d11 dnsapi dwmapi dwrite dxgi iphlpapi mpr netapi32 userenv uxtheme
    version winmm wtsapi32)

# Whether the DLL `name` (any case) is one that Windows 10 carries itself.
function(tarvelin_windows_dll name out)
    string(TOLOWER "${name}" key)
    string(REGEX REPLACE "\\.dll$" "" base "${key}")
    list(FIND TARVELIN_WINDOWS_DLLS "${base}" listed)
    if(key MATCHES "^api-ms-win-" OR listed GREATER -1)
        set(${out} TRUE PARENT_SCOPE)
    else()
        set(${out} FALSE PARENT_SCOPE)
    endif()
endfunction()

# The DLLs `binary` imports, by name, as objdump reads its import table.
function(tarvelin_pe_imports binary objdump out)
    execute_process(COMMAND "${objdump}" -p "${binary}" OUTPUT_VARIABLE dump
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
    list(TRANSFORM lines REPLACE "^DLL Name: " "")
    set(${out} ${lines} PARENT_SCOPE)
endfunction()

# The DLLs the binaries import that are not Windows', found in DLL_DIRS, and those these import
# in turn, read with objdump: a cross build's way, where Windows' names (which ignore case) meet a
# file system that does not. MISSING names those found nowhere.
function(tarvelin_cross_dependencies)
    cmake_parse_arguments(arg "" "OBJDUMP;FOUND;MISSING" "DLL_DIRS;BINARIES" ${ARGN})
    set(available)
    foreach(dir IN LISTS arg_DLL_DIRS)
        file(GLOB dlls "${dir}/*.dll")
        list(APPEND available ${dlls})
    endforeach()
    set(found)
    set(missing)
    set(seen)
    set(pending ${arg_BINARIES})
    while(pending)
        list(POP_FRONT pending binary)
        tarvelin_pe_imports("${binary}" "${arg_OBJDUMP}" imports)
        foreach(name IN LISTS imports)
            string(TOLOWER "${name}" key)
            list(FIND seen "${key}" earlier)
            tarvelin_windows_dll("${key}" windows)
            if(earlier GREATER -1 OR windows)
                continue()
            endif()
            list(APPEND seen ${key})
            set(match "")
            foreach(dll IN LISTS available)
                cmake_path(GET dll FILENAME file)
                string(TOLOWER "${file}" file)
                if(file STREQUAL key)
                    set(match "${dll}")
                    break()
                endif()
            endforeach()
            if(match)
                list(APPEND found "${match}")
                list(APPEND pending "${match}")
            else()
                list(APPEND missing ${key})
            endif()
        endforeach()
    endwhile()
    set(${arg_FOUND} ${found} PARENT_SCOPE)
    set(${arg_MISSING} ${missing} PARENT_SCOPE)
endfunction()

# The same on Windows, by CMake's own reading; what it finds in the Windows folder counts as
# missing unless Windows 10 carries it too (a developer's Windows folder holds redistributables).
function(tarvelin_native_dependencies)
    cmake_parse_arguments(arg "" "FOUND;MISSING" "DLL_DIRS;EXECUTABLES;MODULES" ${ARGN})
    file(GET_RUNTIME_DEPENDENCIES
        EXECUTABLES ${arg_EXECUTABLES}
        MODULES ${arg_MODULES}
        DIRECTORIES ${arg_DLL_DIRS}
        RESOLVED_DEPENDENCIES_VAR resolved
        UNRESOLVED_DEPENDENCIES_VAR unresolved)
    set(found)
    set(missing)
    foreach(dll IN LISTS resolved unresolved)
        cmake_path(GET dll FILENAME name)
        tarvelin_windows_dll("${name}" windows)
        if(windows)
            continue()
        endif()
        if(dll IN_LIST unresolved OR
           dll MATCHES "^[A-Za-z]:[/\\\\][Ww][Ii][Nn][Dd][Oo][Ww][Ss][/\\\\]")
            string(TOLOWER "${name}" name)
            list(APPEND missing ${name})
        else()
            list(APPEND found "${dll}")
        endif()
    endforeach()
    set(${arg_FOUND} ${found} PARENT_SCOPE)
    set(${arg_MISSING} ${missing} PARENT_SCOPE)
endfunction()

# Copies into FOLDER the DLLs that the executables and modules load from DLL_DIRS, and those
# these load in turn. Windows' own DLLs stay out. Any other DLL stops the installation, so that no
# folder ships that a clean Windows cannot start. With STRIP, the copies lose their debugging
# sections (MinGW's libstdc++ carries 20 MB of them).
function(tarvelin_copy_dlls)
    cmake_parse_arguments(arg "" "FOLDER;OBJDUMP;STRIP" "DLL_DIRS;EXECUTABLES;MODULES"
                          ${ARGN})
    list(TRANSFORM arg_EXECUTABLES PREPEND "${arg_FOLDER}/")
    list(TRANSFORM arg_MODULES PREPEND "${arg_FOLDER}/")
    if(CMAKE_HOST_WIN32)
        tarvelin_native_dependencies(DLL_DIRS ${arg_DLL_DIRS} EXECUTABLES ${arg_EXECUTABLES}
            MODULES ${arg_MODULES} FOUND found MISSING missing)
    else()
        tarvelin_cross_dependencies(OBJDUMP "${arg_OBJDUMP}" DLL_DIRS ${arg_DLL_DIRS}
            BINARIES ${arg_EXECUTABLES} ${arg_MODULES} FOUND found MISSING missing)
    endif()
    if(missing)
        list(JOIN missing ", " names)
        list(JOIN arg_DLL_DIRS ", " dirs)
        message(FATAL_ERROR "Not shipped and not carried by Windows 10: ${names}. "
            "None stands in the DLL folders (${dirs}); one that a clean Windows 10 carries "
            "belongs on TARVELIN_WINDOWS_DLLS in packaging/windows-deploy.cmake.")
    endif()
    foreach(dll IN LISTS found)
        file(INSTALL "${dll}" DESTINATION "${arg_FOLDER}")
        if(arg_STRIP)
            cmake_path(GET dll FILENAME name)
            execute_process(COMMAND "${arg_STRIP}" --strip-debug "${arg_FOLDER}/${name}"
                            COMMAND_ERROR_IS_FATAL ANY)
        endif()
    endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    tarvelin_copy_dlls(FOLDER "${FOLDER}" OBJDUMP "${OBJDUMP}" STRIP "${STRIP}"
        DLL_DIRS ${DLL_DIRS} EXECUTABLES ${EXECUTABLES} MODULES ${MODULES})
endif()
