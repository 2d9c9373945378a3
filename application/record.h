#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvelin {

// One membership application. The member names are the keys of the application file.
struct ApplicationRecord
{
    std::u16string AppName;
    std::u16string AppVer;
    std::u16string RegType;
    std::u16string Name;
    std::u16string AgeDate;
    std::u16string AgeYears;
    std::u16string City;
    std::u16string Nick;
    std::u16string ForumNick;
    std::u16string PID; // also the base name of the application file
    std::u16string Prefix;
    std::u16string Clan;
    std::u16string RegDate;
    std::vector<std::u16string> Comment; // the memo's lines as last gathered
    std::u16string vAlias;
    std::u16string Email;
    std::u16string ICQ;
    std::u16string OSName;
    std::u16string OSVer;
    std::u16string GameOnceDate;
    std::u16string GameOnceYears;
    std::u16string GamerLevel;
    std::u16string License;
    std::u16string DetectOSName;
    std::u16string DetectOSVer;
    std::u16string DetectOSBuild;
    std::u16string DetectOSDate;
    std::u16string MAC;
    std::u16string HDDSN;
    std::u16string HWID;
    std::int64_t TestTime = 0;
};

// Test constants the application file carries.
inline constexpr int kNumberOfQuestions = 20;
inline constexpr int kPassScore = 150;

} // namespace tarvelin
