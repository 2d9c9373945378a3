#include "app/startsettings.h"

#include "app/nativewindow.h"
#include "wizard/messagebox.h"

#include <QString>
#include <iostream>

namespace tarvelin {

namespace {

// The box names the file, the line and what is wrong there, for whoever keeps the settings.
const QString kSettingsErrorLead = QStringLiteral(
    "Программа не может быть запущена: в её настройках ошибка. Сообщите о ней администратору.\n\n");

} // namespace

std::optional<Settings> LoadStartSettings(const std::filesystem::path& exeDir)
{
    if (SettingsPath(exeDir).empty()) {
        std::cerr << "tarvelin: " << BuiltInSettingsNotice(exeDir) << '\n';
    }
    try {
        return LoadProgramSettings(exeDir);
    } catch (const SettingsError& error) {
        InstallWindowIcon();
        ShowError(nullptr,
                  kSettingsErrorLead + QString::fromStdString(DescribeInRussian(error.problem())));
        return std::nullopt;
    }
}

} // namespace tarvelin
