/*
 * Holds texts from empty to eight code units, each paired with the 32-digit lowercase fingerprint
 * it must yield, as constexpr data that tests read in order.
 */
#pragma once

#include <string_view>

// The fingerprints every build must reproduce.
struct FingerprintExample
{
    std::u16string_view text;
    std::string_view fingerprint;
};

inline constexpr FingerprintExample kFingerprintExamples[] = {
    {u"0000ABCD", "4e9de919e01ba54b63c610214da05425"},
    {u"1234ABCD", "abca2e5bdbf7263509adead8a949c99b"},
    {u"00000000", "f46ddc020c0801ea05fd2b23bd69637f"},
    {u"abc", "5cd438b0a0017facc9622a8b4cd236f6"},
    {u"", "659068b9e2a68f7634641a18e4a859fa"},
};
