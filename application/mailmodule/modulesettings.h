#pragma once

#include "application/mailmodule/mailmodule.h"
#include "application/settings.h"

namespace tarvelin {

// The mail settings as they cross into the mail module and back, both ways in one place so that
// the two sides read the same fields the same way.

// The texts point into `mail`, which must outlive the result.
TarvelinMailSettings ToModuleSettings(const MailSettings& mail);
MailSettings FromModuleSettings(const TarvelinMailSettings& settings);

} // namespace tarvelin
