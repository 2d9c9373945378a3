# The install-time steps of the Windows portable folder, called by windows.cmake's install(CODE)
# once the programs and their modules stand in FOLDER. Binaries are named by their file names
# in FOLDER.

# Copies into FOLDER the DLLs that the executables and modules load from DLL_DIRS, and those
# these load in turn. Windows' own libraries stay out, and so do the compiler runtime
# (InstallRequiredSystemLibraries brings it) and Qt's libraries (tarvelin_deploy_qt); any other
# library that is not found stops the installation, so that no folder ships that cannot start.
function(tarvelin_copy_dlls)
    cmake_parse_arguments(arg "" FOLDER "DLL_DIRS;EXECUTABLES;MODULES" ${ARGN})
    list(TRANSFORM arg_EXECUTABLES PREPEND "${arg_FOLDER}/")
    list(TRANSFORM arg_MODULES PREPEND "${arg_FOLDER}/")
    file(GET_RUNTIME_DEPENDENCIES
        EXECUTABLES ${arg_EXECUTABLES}
        MODULES ${arg_MODULES}
        DIRECTORIES ${arg_DLL_DIRS}
        PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-"
        POST_EXCLUDE_REGEXES "^[A-Za-z]:[/\\\\][Ww][Ii][Nn][Dd][Oo][Ww][Ss][/\\\\]"
        RESOLVED_DEPENDENCIES_VAR found
        UNRESOLVED_DEPENDENCIES_VAR missing)
    # Names come lowercased.
    list(FILTER missing EXCLUDE REGEX "^(qt6|msvcp|vcruntime|concrt)")
    if(missing)
        message(FATAL_ERROR "No DLL found in ${arg_DLL_DIRS} for: ${missing}")
    endif()
    file(INSTALL ${found} DESTINATION "${arg_FOLDER}")
endfunction()

# Deploys Qt into FOLDER for the given binaries: its libraries and plugins and, for the browser
# module, QtWebEngineProcess.exe with resources\ and translations\qtwebengine_locales\en-US.pak.
# Left out are Qt's translations (the build installs the Russian ones the program reads), the
# compiler runtime (InstallRequiredSystemLibraries installs the DLLs, not Microsoft's installer),
# the QML imports (the program has no QML) and Mesa's opengl32sw.dll (nothing is drawn with
# OpenGL: the browser uses Qt Quick's software renderer).
function(tarvelin_deploy_qt)
    cmake_parse_arguments(arg "" "FOLDER;WINDEPLOYQT" BINARIES ${ARGN})
    list(TRANSFORM arg_BINARIES PREPEND "${arg_FOLDER}/")
    execute_process(
        COMMAND "${arg_WINDEPLOYQT}" --dir "${arg_FOLDER}" --no-translations --no-compiler-runtime
                --no-quick-import --no-opengl-sw ${arg_BINARIES}
        COMMAND_ERROR_IS_FATAL ANY)
endfunction()
