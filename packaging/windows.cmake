# The Windows packages: the portable folder, everything the programs need beside them, as an
# installer that puts it under Program Files with a Start-menu entry, and as a zip that carries it
# as it is (cpack --preset windows-msvc, docs/windows.md). The build's own install rules bring the
# programs, their modules, the documents and the default settings; this file adds what they load.

# Qt's part is windeployqt's, run on the installed files themselves rather than through
# qt_deploy_runtime_dependencies(): before Qt 6.7 that passes windeployqt no options of ours, and
# its defaults copy Qt's and Chromium's translations for every language, where the program reads
# Russian only. The same search as Qt's own deployment support: Qt's bin folder first.
find_program(TARVELIN_WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}"
             REQUIRED)

# The DLLs of the libraries Qt does not bring (libcurl, libjpeg-turbo, GMime and what they load)
# come from these folders: vcpkg's, when its toolchain file is in use.
if(DEFINED VCPKG_INSTALLED_DIR)
    set(vcpkg_dlls "${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}$<$<CONFIG:Debug>:/debug>/bin")
endif()
set(TARVELIN_WINDOWS_DLL_DIRS "${vcpkg_dlls}" CACHE STRING
    "Folders holding the DLLs of the libraries that Qt does not bring")

# CPack's Windows generators install into their staging folder through the prefix, not DESTDIR.
install(CODE "
    include([[${CMAKE_CURRENT_SOURCE_DIR}/windows-deploy.cmake]])
    tarvelin_copy_dlls(FOLDER \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
        DLL_DIRS [[${TARVELIN_WINDOWS_DLL_DIRS}]]
        EXECUTABLES $<TARGET_FILE_NAME:tarvelin> $<TARGET_FILE_NAME:tarvelin-read>
        MODULES $<TARGET_FILE_NAME:tarvelin-browser> $<TARGET_FILE_NAME:tarvelin-mail>)
    tarvelin_deploy_qt(FOLDER \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
        WINDEPLOYQT [[${TARVELIN_WINDEPLOYQT}]]
        BINARIES $<TARGET_FILE_NAME:tarvelin> $<TARGET_FILE_NAME:tarvelin-read>
                 $<TARGET_FILE_NAME:tarvelin-browser>)
")

# The Russian texts of Qt's dialogs and buttons, where the program looks for them first, and
# Chromium's Russian locale beside the en-US one windeployqt always brings.
set(qt_translations "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_TRANSLATIONS}")
install(FILES "${qt_translations}/qtbase_ru.qm"
        DESTINATION ${TARVELIN_INSTALL_DATADIR}/translations COMPONENT wizard)
install(FILES "${qt_translations}/qtwebengine_locales/ru.pak"
        DESTINATION ${TARVELIN_INSTALL_DATADIR}/translations/qtwebengine_locales COMPONENT wizard)

# The compiler's runtime DLLs beside the programs, so that neither the zip nor the installer
# needs Microsoft's redistributable installed (Windows 10 brings the universal CRT itself).
set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION ${CMAKE_INSTALL_BINDIR})
include(InstallRequiredSystemLibraries)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME Tarvelin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VELMORA team")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Registration wizard of the VELMORA Battlefield 2 community")
set(CPACK_PACKAGE_HOMEPAGE_URL https://velmora.example/)
set(CPACK_PACKAGE_FILE_NAME Tarvelin-${PROJECT_VERSION}-win64)
# One package of the whole folder: the wizard and the reader share its libraries.
set(CPACK_MONOLITHIC_INSTALL ON)

# Program Files\Tarvelin with the Start-menu entry "Tarvelin". The registry key carries no
# version, so that the next version's installer finds this one and removes it first.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tarvelin)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tarvelin)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_PACKAGE_EXECUTABLES tarvelin Tarvelin)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY ${CMAKE_INSTALL_BINDIR})
set(CPACK_NSIS_DISPLAY_NAME Tarvelin)
set(CPACK_NSIS_PACKAGE_NAME Tarvelin)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/images/tarvelin.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/images/tarvelin.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME tarvelin.exe)
set(CPACK_NSIS_URL_INFO_ABOUT https://velmora.example/)
set(CPACK_NSIS_CONTACT registration@velmora.example)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The wizard asks for the player's agreement itself. Nor does the installer offer to start it:
# it would run with the installer's administrator rights and could write into Program Files.
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
include(CPack)
