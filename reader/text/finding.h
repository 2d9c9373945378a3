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

// One thing wrong with an application, a message or a mailbox: its kind and its details, texts
// from the file, the mail or the system already made safe to show (ReadableUtf8, OneLineUtf8), or
// numbers.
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

// Every kind of finding and problem the reader reports, each with both its wordings.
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

// Reading a file: why it gives no text.
inline constexpr FindingWords kNoSuchFile{"cannot be read: no such file", "не читается: файла нет"};
inline constexpr FindingWords kDirectory{"cannot be read: it is a directory",
                                         "не читается: это папка"};
inline constexpr FindingWords kNotRegularFile{"cannot be read: not a regular file",
                                              "не читается: это не обычный файл"};
// {1} is the system's own reason.
inline constexpr FindingWords kUnreadable{"cannot be read: {1}", "не читается: {1}"};
inline constexpr FindingWords kFarTooLarge{"not an application file: {1} bytes is far too large",
                                           "не файл заявки: слишком велик (байт: {1})"};
inline constexpr FindingWords kNotWholeBlocks{
    "not an application file: the length {1} is not a multiple of 8",
    "не файл заявки: длина {1} не кратна 8"};
inline constexpr FindingWords kNotApplicationText{
    "not an application file, or enciphered with another key: it does not begin with [General]",
    "не файл заявки или зашифрован другим ключом: не начинается с [General]"};

// Reading a mailbox, a message file or a ban list.
inline constexpr FindingWords kNamedPipe{"cannot be read: it is a named pipe, not a regular file",
                                         "не читается: это именованный канал, а не обычный файл"};
inline constexpr FindingWords kDevice{"cannot be read: it is a device, not a regular file",
                                      "не читается: это устройство, а не обычный файл"};
inline constexpr FindingWords kSocket{"cannot be read: it is a socket, not a regular file",
                                      "не читается: это сокет, а не обычный файл"};
// {1} is the limit.
inline constexpr FindingWords kOverLimit{"far too large: more than {1} bytes",
                                         "слишком велик: больше {1} байт"};
// {1} is the system's own reason.
inline constexpr FindingWords kUnlisted{"cannot be listed: {1}", "не читается список файлов: {1}"};
inline constexpr FindingWords kNotMbox{"not an mbox file: it does not begin with a \"From \" line",
                                       "не файл mbox: не начинается со строки «From »"};
// {1} is the number of the last message read, {2} the system's own reason.
inline constexpr FindingWords kUnreadableAfterMessage{"cannot be read after message {1}: {2}",
                                                      "не читается после письма {1}: {2}"};
// {1} is the message's number.
inline constexpr FindingWords kMboxMessageUnreadable{
    "message {1} cannot be read; the rest of the file is skipped",
    "письмо {1} не читается; остаток файла пропущен"};
inline constexpr FindingWords kNotMaildir{"not a Maildir: it has neither cur/ nor new/",
                                          "не Maildir: нет ни cur/, ни new/"};

// A message the IMAP server did not deliver: {1} is its UID, {2} the server's words.
inline constexpr FindingWords kUndeliveredGone{
    "the IMAP server did not deliver this message (UID {1}): it answered \"{2}\" without it: "
    "the message left the folder after the reader listed it; the next run asks for it again",
    "сервер IMAP не выдал это письмо (UID {1}): он ответил «{2}» без него — письмо ушло из "
    "папки после того, как программа получила список; следующий запуск запросит его снова"};
inline constexpr FindingWords kUndeliveredRefused{
    "the IMAP server did not deliver this message (UID {1}): it answered \"{2}\"; the next run "
    "asks for it again",
    "сервер IMAP не выдал это письмо (UID {1}): он ответил «{2}»; следующий запуск запросит его "
    "снова"};
inline constexpr FindingWords kUndeliveredClosed{
    "the IMAP server did not deliver this message (UID {1}): it said \"{2}\" and closed the "
    "connection; the next run asks for it again",
    "сервер IMAP не выдал это письмо (UID {1}): он ответил «{2}» и закрыл соединение; следующий "
    "запуск запросит его снова"};

// The mail's structure.
inline constexpr FindingWords kMimeUnclosedMultipart{
    "broken MIME structure: a multipart without its closing boundary or without parts",
    "нарушена структура MIME: multipart без закрывающей границы или без частей"};
inline constexpr FindingWords kMimeCutShort{"broken MIME structure: the message is cut short",
                                            "нарушена структура MIME: письмо обрезано"};
inline constexpr FindingWords kMimeMalformed{"broken MIME structure: the message is malformed",
                                             "нарушена структура MIME: письмо искажено"};
inline constexpr FindingWords kMimeInvalidHeaderName{
    "broken MIME structure: an invalid header name",
    "нарушена структура MIME: недопустимое имя заголовка"};
inline constexpr FindingWords kMimeMultipartWithoutBoundary{
    "broken MIME structure: a multipart without a boundary",
    "нарушена структура MIME: multipart без границы"};
inline constexpr FindingWords kMimeNestedTooDeep{"broken MIME structure: parts nested too deep",
                                                 "нарушена структура MIME: части вложены слишком "
                                                 "глубоко"};
inline constexpr FindingWords kMimePartWithoutContent{
    "broken MIME structure: a part without content",
    "нарушена структура MIME: часть без содержимого"};
inline constexpr FindingWords kMimeNoMessage{
    "broken MIME structure: no message could be read",
    "нарушена структура MIME: не удалось прочитать ни одного письма"};
// {1} is the depth read.
inline constexpr FindingWords kAttachedTooDeep{
    "messages attached inside each other more than {1} deep are not read",
    "письма, вложенные друг в друга глубже {1} уровней, не читаются"};

// The mail's attachments.
inline constexpr FindingWords kNoAttachment{"no .bf2 attachment", "нет вложения .bf2"};
inline constexpr FindingWords kAttachmentEmpty{"the attachment has no content",
                                               "у вложения нет содержимого"};
inline constexpr FindingWords kAttachmentTooLarge{
    "the attachment is far too large for an application file",
    "вложение слишком велико для файла заявки"};
inline constexpr FindingWords kAttachmentsTooLarge{
    "not read: the message's .bf2 attachments together are far too large",
    "не прочитано: вложения .bf2 этого письма вместе слишком велики"};
// {1} is the system's own reason.
inline constexpr FindingWords kAttachmentUnreadable{"the attachment cannot be read: {1}",
                                                    "вложение не читается: {1}"};
inline constexpr FindingWords kBase64StrayCharacters{
    "the attachment's base64 holds stray characters", "в base64 вложения посторонние символы"};
inline constexpr FindingWords kBase64CutShort{"the attachment's base64 is cut short",
                                              "base64 вложения обрезан"};

// The mail's Date against its arrival: {1} is the Date, {2} the arrival, as UtcTimeText.
inline constexpr FindingWords kDateInFuture{"Date in the future: {1}", "Date в будущем: {1}"};
inline constexpr FindingWords kDateFarFromArrival{
    "Date more than a day from arrival: {1}, received {2}",
    "Date расходится с приходом больше чем на сутки: {1}, получено {2}"};
inline constexpr FindingWords kDateAfterStorage{
    "Date more than a day after the mailbox stored the message: {1}, stored {2}",
    "Date позже сохранения письма в ящике больше чем на сутки: {1}, сохранено {2}"};

} // namespace findingwords

} // namespace tarvelin
