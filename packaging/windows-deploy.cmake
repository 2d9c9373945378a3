# The install-time step of the Windows portable folder, called by windows.cmake's install(CODE)
# once the programs, their modules and Qt's plugins stand in FOLDER (named by their paths in it).

# The DLLs `binary` imports, by name, as objdump reads its import table.
function(tarvelin_pe_imports binary objdump out)
    execute_process(COMMAND "${objdump}" -p "${binary}" OUTPUT_VARIABLE dump
                    COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
    list(TRANSFORM lines REPLACE "^DLL Name: " "")
    set(${out} ${lines} PARENT_SCOPE)
endfunction()

# The DLLs the binaries import from DLL_DIRS, and those these import in turn, read with objdump:
# a cross build's way, where Windows' names (which ignore case) meet a file system that does not.
# Windows' own libraries are those that Wine carries in SYSTEM_DLL_DIR.
function(tarvelin_cross_dependencies)
    cmake_parse_arguments(arg "" "OBJDUMP;SYSTEM_DLL_DIR;FOUND;MISSING" "DLL_DIRS;BINARIES"
                          ${ARGN})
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
            if(earlier GREATER -1 OR key MATCHES "^(api|ext)-ms-")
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
            elseif(NOT EXISTS "${arg_SYSTEM_DLL_DIR}/${key}")
                list(APPEND missing ${key})
            endif()
        endforeach()
    endwhile()
    set(${arg_FOUND} ${found} PARENT_SCOPE)
    set(${arg_MISSING} ${missing} PARENT_SCOPE)
endfunction()

# Copies into FOLDER the DLLs that the executables and modules load from DLL_DIRS, and those
# these load in turn. Windows' own libraries stay out: on Windows those found in its folder;
# in a cross build, those that Wine carries in SYSTEM_DLL_DIR. Any other library that is not
# found stops the installation, so that no folder ships that cannot start. With STRIP, the copies
# lose their debugging sections (MinGW's libstdc++ carries 20 MB of them).
function(tarvelin_copy_dlls)
    cmake_parse_arguments(arg "" "FOLDER;SYSTEM_DLL_DIR;OBJDUMP;STRIP"
                          "DLL_DIRS;EXECUTABLES;MODULES" ${ARGN})
    list(TRANSFORM arg_EXECUTABLES PREPEND "${arg_FOLDER}/")
    list(TRANSFORM arg_MODULES PREPEND "${arg_FOLDER}/")
    if(arg_SYSTEM_DLL_DIR)
        tarvelin_cross_dependencies(OBJDUMP "${arg_OBJDUMP}" SYSTEM_DLL_DIR "${arg_SYSTEM_DLL_DIR}"
            DLL_DIRS ${arg_DLL_DIRS} BINARIES ${arg_EXECUTABLES} ${arg_MODULES}
            FOUND found MISSING missing)
    else()
        file(GET_RUNTIME_DEPENDENCIES
            EXECUTABLES ${arg_EXECUTABLES}
            MODULES ${arg_MODULES}
            DIRECTORIES ${arg_DLL_DIRS}
            PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
            POST_EXCLUDE_REGEXES "^[A-Za-z]:[/\\\\][Ww][Ii][Nn][Dd][Oo][Ww][Ss][/\\\\]"
            RESOLVED_DEPENDENCIES_VAR found
            UNRESOLVED_DEPENDENCIES_VAR missing)
        # Names come lowercased; MSVC's runtime is InstallRequiredSystemLibraries'.
        list(FILTER missing EXCLUDE REGEX "^(msvcp|vcruntime|concrt)")
    endif()
    if(missing)
        message(FATAL_ERROR "No DLL found in ${arg_DLL_DIRS} for: ${missing}")
    endif()
    file(INSTALL ${found} DESTINATION "${arg_FOLDER}")
    if(arg_STRIP)
        foreach(dll IN LISTS found)
            cmake_path(GET dll FILENAME name)
            execute_process(COMMAND "${arg_STRIP}" --strip-debug "${arg_FOLDER}/${name}"
                            COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()
endfunction()
