#pragma once

#include <QString>

namespace tarvelin {

class QuestionnairePage;
struct InstallDateFormat;
struct WizardState;

// Fills the application record from the machine, the test clock and the questionnaire, as they
// stand now. License is left alone.
void GatherApplicationRecord(WizardState& state, const QuestionnairePage& page);

// The user's short date and long time formats for the detected installation date.
InstallDateFormat UserInstallDateFormat();

// A long time format without its time-zone field: the installation instant is shown in UTC as
// it is, so the local zone's name would be wrong beside it.
QString WithoutTimeZone(const QString& timeFormat);

} // namespace tarvelin
