/*
 * Derives an applicant's age in whole years and decides what accepting the questionnaire leads to.
 */
#include "wizard/agerule.h"

namespace tarvelin {

int WholeYearsSince(QDate date, QDate today)
{
    return static_cast<int>((today.toJulianDay() - date.toJulianDay()) / 365);
}

AcceptOutcome JudgeQuestionnaire(int ageYears, bool birthDateChanged, bool requiredTextsGiven)
{
    // Ages 6 to 14 are refused; 5 or below, negative included, count as an unentered birth date.
    if (ageYears >= kMinimumAge) {
        return requiredTextsGiven ? AcceptOutcome::Proceed : AcceptOutcome::RequiredFieldsMissing;
    }
    if (ageYears > kImplausibleAge) {
        return AcceptOutcome::AgeRefused;
    }
    return birthDateChanged ? AcceptOutcome::ImplausibleBirthDate
                            : AcceptOutcome::RequiredFieldsMissing;
}

} // namespace tarvelin
