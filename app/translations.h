#pragma once

namespace tarvelin {

// Qt's own texts (dialogs, context menus, date pickers) in Russian, whatever the system's locale:
// from a translations folder beside the program (as deployed on Windows), else from Qt's.
void InstallQtTranslations();

} // namespace tarvelin
