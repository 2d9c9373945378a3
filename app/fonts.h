#pragma once

namespace tarvelin {

// Makes the layout's fonts available where the system lacks them (Tahoma, MS Sans Serif,
// Verdana, Calibri, Arial) by look-alikes of the same metrics, so pixel sizes keep their look.
void InstallFonts();

} // namespace tarvelin
