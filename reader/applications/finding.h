#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// What a kind of finding says, in the English of the listings, the CSV and standard error, which
// administrators' scripts read, and in the Russian of the report, which people read. {1}, {2}…
// stand for the finding's details, in that order.
struct FindingWords
{
    std::string_view english;
    std::string_view russian;
};

// One thing wrong with an application: its kind and its details, texts from the file or the mail
// already made safe to show (ReadableUtf8, OneLineUtf8), or numbers.
struct Finding
{
    const FindingWords* words;
    std::vector<std::string> details;

    bool operator==(const Finding& other) const = default;
};

std::string English(const Finding& finding);
std::string Russian(const Finding& finding);

std::vector<std::string> English(const std::vector<Finding>& findings);
std::vector<std::string> Russian(const std::vector<Finding>& findings);

// Every kind of finding the reader's checks make, each with both its wordings.
namespace findingwords {

// The structure of the text.
inline constexpr FindingWords kLineOutsideFormat{"line outside the format: line {1} \"{2}\"",
                                                 "строка {1} вне формата: «{2}»"};
inline constexpr FindingWords kMissingKey{"missing key: {1}", "нет ключа {1}"};
inline constexpr FindingWords kSectionOutsideFormat{"section outside the format: [{1}]",
                                                    "раздел вне формата: [{1}]"};
inline constexpr FindingWords kDuplicateSection{"duplicate section: [{1}]",
                                                "раздел повторён: [{1}]"};
inline constexpr FindingWords kKeyOutsideFormat{"key outside the format: {1}",
                                                "ключ вне формата: {1}"};
inline constexpr FindingWords kDuplicateKey{"duplicate key: {1}", "ключ повторён: {1}"};

// The values: {1} is the key.
inline constexpr FindingWords kNotWholeNumber{"{1}: \"{2}\" is not a whole number",
                                              "{1}: «{2}» — не целое число"};
inline constexpr FindingWords kNotTheValue{"{1}: {2}, not {3}", "{1}: {2} вместо {3}"};
inline constexpr FindingWords kOutsideRange{"{1}: {2} lies outside {3}-{4}",
                                            "{1}: {2} вне пределов {3}–{4}"};
inline constexpr FindingWords kNotMultiple{"{1}: {2} is not a multiple of {3}",
                                           "{1}: {2} не кратно {3}"};
// {2} is the date key the years count from, {3} its value, {4} RegDate's.
inline constexpr FindingWords kYearsUncheckable{
    "{1}: cannot be checked: {2} \"{3}\" and RegDate \"{4}\" are not dates the reader understands",
    "{1}: нельзя проверить — {2} «{3}» и RegDate «{4}» не читаются как даты"};
// {2} is the count, {3} the date key, {4} its value, {5} RegDate's.
inline constexpr FindingWords kYearsDisagree{
    "{1}: {2} disagrees with {3} \"{4}\" and RegDate \"{5}\"",
    "{1}: {2} не сходится с {3} «{4}» и RegDate «{5}»"};
inline constexpr FindingWords kLicense{"License: \"{1}\", not \"I Agree\"",
                                       "License: «{1}» вместо «I Agree»"};

// The file as a whole.
inline constexpr FindingWords kEmptyFile{"incomplete text: the file is empty",
                                         "текст неполный: файл пуст"};
inline constexpr FindingWords kNoFinalLine{
    "incomplete text: the final TarvelinCryKey line is missing",
    "текст неполный: нет последней строки TarvelinCryKey"};
inline constexpr FindingWords kNoSerialOrFingerprint{"HDDSN or HWID is missing",
                                                     "нет HDDSN или HWID"};
inline constexpr FindingWords kFingerprintMismatch{"HWID does not match HDDSN",
                                                   "HWID не соответствует HDDSN"};
inline constexpr FindingWords kNoFileKey{"EncryptionKey is missing", "нет EncryptionKey"};
inline constexpr FindingWords kOtherFileKey{"EncryptionKey differs from the key used",
                                            "EncryptionKey не совпадает с ключом чтения"};

// The ban list: {1} is the entry matched, as the list writes it.
inline constexpr FindingWords kBanned{"banned: {1}", "в бан-листе: {1}"};

// The mail.
inline constexpr FindingWords kNoAttachment{"no .bf2 attachment", "нет вложения .bf2"};

// What reading the file or the mail found, in the words of the reading itself ({1}).
inline constexpr FindingWords kReadingProblem{"{1}", "{1}"};

} // namespace findingwords

} // namespace tarvelin
