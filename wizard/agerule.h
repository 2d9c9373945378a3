#pragma once

#include <QDate>

namespace tarvelin {

inline constexpr int kMinimumAge = 15;
// At this age or below a birth date is taken as not properly entered.
inline constexpr int kImplausibleAge = 5;

// Whole years from date to today: the difference of the day numbers divided by 365, truncated
// toward zero (no leap-year correction, negative for dates after today).
int WholeYearsSince(QDate date, QDate today);

enum class AcceptOutcome {
    Proceed,               // on to the test page
    RequiredFieldsMissing, // stay on the page
    AgeRefused,            // the program ends
    ImplausibleBirthDate,  // stay on the page
};

// The questionnaire's accept rule: the age is judged first, the required texts only once the age
// passes. An untouched birth date (today) reads as a required field left empty.
AcceptOutcome JudgeQuestionnaire(int ageYears, bool birthDateChanged, bool requiredTextsGiven);

} // namespace tarvelin
