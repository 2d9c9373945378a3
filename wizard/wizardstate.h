#pragma once

#include "application/record.h"

#include <array>
#include <cstdint>

namespace tarvelin {

enum class Page : std::int64_t { Main = 0, Rules = 1, RegInfo = 2, RegTest = 3, RegFinish = 4 };

// The process-wide values of one run: never reset while the program runs.
struct WizardState
{
    Page page = Page::Main;

    bool rulesRead = false;
    bool rulesLoaded = false;
    std::int64_t readingCountdown = 0;

    bool birthDateChanged = false;

    bool testStarted = false;
    bool testPassed = false;
    std::int64_t questionCounter = 0;
    std::array<std::int32_t, 21> answers{}; // slots 1..20, 0 = not answered
    std::int64_t testScore = 0;
    std::int64_t testClock = 0;

    ApplicationRecord record;
};

} // namespace tarvelin
