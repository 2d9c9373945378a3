#pragma once

#include <QString>
#include <QStringList>

namespace tarvelin {

// The folder the program's own parts are looked up from: the executable's folder, unless a
// test has named another (the tests run beside, not inside, the program's folder).
QString ProgramDir();
void SetProgramDir(const QString& dir);

// Where the program's modules may stand: beside it (a portable folder, the build) or in the
// installed layout's module folder. Both follow from the program's folder alone, so that
// nothing in the environment can put another library in their place.
QStringList ModuleFolders(const QString& programDir);

// A module's file name on this system: "tarvelin-mail.dll", "tarvelin-mail.so".
QString ModuleFileName(const char* module);

// Whether the program stands where a package or an installer put it, by what they lay down:
// on Windows the uninstaller beside it; elsewhere its mail module in the installed module folder
// and not beside it. An installed program writes into the player's own folder whatever its
// rights (root, or Windows without UAC); a portable copy (the zip, any copied folder, the
// build's bin/) beside itself, as it always did.
bool IsInstalled(const QString& programDir);

// The file name of the uninstaller that the Windows installer puts beside the program.
extern const char* const kUninstallerFileName;

// The roots the documents' relative names ("html\rules.mht") are resolved against: the
// program's folder, the installed layout's data folder and, last, the working folder.
QStringList DocumentRoots(const QString& programDir, const QString& workingDir);

// Folders that may hold the Qt translations the program ships: beside it, then installed.
QStringList TranslationFolders(const QString& programDir);

} // namespace tarvelin
