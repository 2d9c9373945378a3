#pragma once

#include "application/settings.h"

#include <filesystem>
#include <optional>

namespace tarvelin {

// The settings the wizard starts with, from the file SettingsPath finds, else the built-in values,
// which it then says on its error stream. Nothing when the file cannot be used: the error box has
// named the file, the line and the setting for whoever keeps the settings.
std::optional<Settings> LoadStartSettings(const std::filesystem::path& exeDir);

} // namespace tarvelin
