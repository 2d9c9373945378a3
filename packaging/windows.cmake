# The Windows packages: the portable folder with everything the programs load beside them, as
# an installer that puts it into the player's own programs folder or under Program Files with a
# Start-menu entry and an uninstaller, and as a zip that carries it as it is
# (scripts/package-windows.sh). The build's own install rules bring the programs, their modules,
# the documents and the settings; this file adds what they load, as the binaries themselves name
# it.

set(qt_root "${QT6_INSTALL_PREFIX}")
set(qt_plugins "${qt_root}/${QT6_INSTALL_PLUGINS}")

# The folders the DLLs come from: Qt's, the compiler's runtime (MinGW-w64), and that of the
# other libraries, beside where CMake found libcurl.
get_target_property(curl_import CURL::libcurl IMPORTED_IMPLIB_RELEASE)
if(NOT curl_import)
    get_target_property(curl_import CURL::libcurl IMPORTED_IMPLIB)
endif()
cmake_path(GET curl_import PARENT_PATH curl_lib)
set(dll_dirs "${qt_root}/${QT6_INSTALL_BINS}" ${TARVELIN_MINGW_RUNTIME_DIRS} "${curl_lib}/../bin")
set(TARVELIN_WINDOWS_DLL_DIRS "${dll_dirs}" CACHE STRING
    "Folders holding the DLLs the programs load, Qt's and the compiler's among them")

# The build's own targets the packages hold. CPack builds nothing itself: scripts/package-windows.sh
# builds these (windows_packaged) and packs them before the tests' programs are built.
add_custom_target(windows_packaged)
# Given a code-signing certificate, the packaging signs everything it ships
# (scripts/sign-windows.sh): the programs and every DLL here, once they stand in the folder, and
# the installer and the uninstaller it writes as NSIS makes them (nsis/NSIS.template.in), each
# naming the package and its home page. The template takes the script's path alone: CPack's
# configuration file would not keep quotes inside a value.
set(CPACK_PACKAGE_HOMEPAGE_URL https://velmora.example/)
set(CPACK_TARVELIN_SIGN "${PROJECT_SOURCE_DIR}/scripts/sign-windows.sh")

# tarvelin_windows_folder(<component> <package name> PROGRAMS <targets...> [MODULES <targets...>])
# The portable folder of one package, install component `component`: the programs, Qt's plugins
# the window needs (the platform and the native style; nothing else is loaded: the backgrounds
# are decoded by libjpeg-turbo itself, the icon is a PNG, the mail goes by libcurl), and, once
# they stand in it, the DLLs they import, signed with the rest as `package`'s.
function(tarvelin_windows_folder component package)
    cmake_parse_arguments(arg "" "" "PROGRAMS;MODULES" ${ARGN})
    add_dependencies(windows_packaged ${arg_PROGRAMS} ${arg_MODULES})
    install(FILES "${qt_plugins}/platforms/qwindows.dll"
            DESTINATION ${CMAKE_INSTALL_BINDIR}/platforms COMPONENT ${component})
    install(FILES "${qt_plugins}/styles/qwindowsvistastyle.dll"
            DESTINATION ${CMAKE_INSTALL_BINDIR}/styles COMPONENT ${component})
    list(TRANSFORM arg_PROGRAMS REPLACE "^(.+)$" "$<TARGET_FILE_NAME:\\1>"
         OUTPUT_VARIABLE binaries)
    list(TRANSFORM arg_MODULES REPLACE "^(.+)$" "$<TARGET_FILE_NAME:\\1>"
         OUTPUT_VARIABLE modules)
    # CPack's Windows generators install into their staging folder through the prefix, not
    # DESTDIR.
    install(CODE "
        include([[${CMAKE_CURRENT_FUNCTION_LIST_DIR}/windows-deploy.cmake]])
        tarvelin_copy_dlls(FOLDER \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
            DLL_DIRS [[${TARVELIN_WINDOWS_DLL_DIRS}]]
            OBJDUMP [[${CMAKE_OBJDUMP}]]
            STRIP [[${CMAKE_STRIP}]]
            EXECUTABLES ${binaries}
            MODULES ${modules} platforms/qwindows.dll styles/qwindowsvistastyle.dll)
        file(GLOB_RECURSE shipped \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/*.exe\"
             \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/*.dll\")
        execute_process(COMMAND [[${CPACK_TARVELIN_SIGN}]] [[${package}]]
                                [[${CPACK_PACKAGE_HOMEPAGE_URL}]] \${shipped}
                        COMMAND_ERROR_IS_FATAL ANY)
    " COMPONENT ${component})
endfunction()

tarvelin_windows_folder(wizard Tarvelin PROGRAMS tarvelin MODULES tarvelin-browser tarvelin-mail)
add_dependencies(windows_packaged tarvelin_documents)

# The Russian texts of Qt's dialogs and buttons, where the program looks for them first; the
# same file on every system (Debian's qt6-translations-l10n for a cross build).
find_file(TARVELIN_QTBASE_RU qtbase_ru.qm
          PATHS "${qt_root}/${QT6_INSTALL_TRANSLATIONS}" /usr/share/qt6/translations
          NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
install(FILES "${TARVELIN_QTBASE_RU}"
        DESTINATION ${TARVELIN_INSTALL_DATADIR}/translations COMPONENT wizard)

# The administrators' folder: the desk and the reader, which share the reader's libraries.
tarvelin_windows_folder(desk tarvelin-desk PROGRAMS tarvelin-desk tarvelin-read)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VELMORA team")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/dist)
set(CPACK_STRIP_FILES ON)
# One package of each folder: its programs and modules share its libraries.
set(CPACK_MONOLITHIC_INSTALL ON)

# The installer is the project's own NSIS template (nsis/NSIS.template.in), a multi-user one:
# "just for me" into %LOCALAPPDATA%\Programs\<folder>, "for all users" into Program Files, each
# folder offered for change, with a Start-menu entry and a registered uninstaller. The registry
# key carries no version, so that any version's installer finds an installed copy and removes it
# first. The 64-bit installer stub: a 64-bit program goes into the 64-bit Program Files, and
# Debian's Wine runs 64-bit programs only.
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/nsis)
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
# The program knows itself installed by its uninstaller beside it (IsInstalled): it then writes
# the application file into the player's own folder, also where it could write into its own.
# CPack's NSIS name of it goes without ".exe", which the template adds.
cmake_path(GET TARVELIN_UNINSTALLER STEM CPACK_NSIS_UNINSTALL_NAME)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ${CMAKE_INSTALL_BINDIR})
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/images/tarvelin.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/images/tarvelin.ico)
set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
set(CPACK_NSIS_CONTACT registration@velmora.example)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)

# tarvelin_windows_package(<component> <config file> <name> <folder> <program> <Start-menu entry>
#                          <summary>)
# The installer dist/<name>-<version>-win64.exe and the zip of the same name, of the portable
# folder `component` installs, described to CPack by `config` in the build folder. The installer
# puts it into <folder>, under the uninstall entry <folder>, with the Start-menu entry
# <folder>\<Start-menu entry> that starts <program>.exe, which it also checks for running.
function(tarvelin_windows_package component config name folder program entry summary)
    set(CPACK_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/${config})
    set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${CMAKE_BINARY_DIR}/Source${config})
    set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${component};/")
    set(CPACK_PACKAGE_NAME ${name})
    set(CPACK_PACKAGE_FILE_NAME ${name}-${PROJECT_VERSION}-win64)
    set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${summary})
    set(CPACK_PACKAGE_INSTALL_DIRECTORY ${folder})
    set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${folder})
    set(CPACK_PACKAGE_EXECUTABLES ${program} ${entry})
    set(CPACK_NSIS_DISPLAY_NAME ${entry})
    set(CPACK_NSIS_PACKAGE_NAME ${folder})
    set(CPACK_NSIS_INSTALLED_ICON_NAME ${program}.exe)
    include(CPack)
endfunction()

tarvelin_windows_package(wizard CPackConfig.cmake Tarvelin Tarvelin tarvelin Tarvelin
                         "Registration wizard of the VELMORA Battlefield 2 community")
# The desk's Start-menu entry is its window's title.
tarvelin_windows_package(desk CPackDeskConfig.cmake tarvelin-desk "Tarvelin Desk" tarvelin-desk
                         "${TARVELIN_DESK_TITLE}" "Application reader of the VELMORA administrators")
