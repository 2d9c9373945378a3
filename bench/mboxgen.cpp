// Writes an mbox of COUNT registration messages for bench/mbox.sh, laid out as the mailer sends
// them (its own header pieces; multipart/mixed with a text part and a base64 .bf2 attachment).
// Every 50th applicant reuses the machine of the one before; a few messages carry faults: no
// attachment, base64 cut short, a file enciphered with another key.
// Usage: bench-mboxgen FILE COUNT
#include "application/cipher.h"
#include "application/initext.h"
#include "application/mailer.h"
#include "application/settings.h"
#include "sysinfo/fingerprint.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <chrono>
#include <cstdio>
#include <string>

using namespace tarvelin;

namespace {

// Sender address used in three places: the mbox "From " separator line, the From header and the
// Message-ID.
constexpr const char* kSender = "tarvelin@velmora.example";
// One message in every 997 carries a fault: those whose index leaves 996 after division by 997, so
// indices 996, 1993, 2990 and so on.
constexpr int kFaultEvery = 997;

// The order matters: FaultOf casts 1, 2 or 3 onto this enum, so None must stay first and the three
// faults must follow it.
enum class Fault { None, NoAttachment, CutBase64, OtherKey };

// A faulty index cycles through the three faults by its quotient: 996/997 is 0, giving
// NoAttachment; 1993 gives 1, CutBase64; 2990 gives 2, OtherKey; 3987 gives 3 % 3 = 0,
// NoAttachment again.
Fault FaultOf(int i)
{
    if (i % kFaultEvery != kFaultEvery - 1) {
        return Fault::None;
    }
    return static_cast<Fault>(1 + (i / kFaultEvery) % 3);
}

// Widens each char to one char16_t. This only matches UTF-16 for ASCII input, such as the digits
// and "Player" it is given here.
std::u16string Utf16(const std::string& ascii)
{
    return {ascii.begin(), ascii.end()};
}

QByteArray ApplicationFile(int i, const FileKey& key)
{
    // Index 49 takes machine 48, index 99 takes machine 98, and so on. The pair then share the
    // disk serial and the fingerprint derived from it.
    const int machine = i % 50 == 49 ? i - 1 : i;
    ApplicationRecord record;
    record.AppName = u"Tarvelin";
    record.AppVer = u"1.01";
    record.RegDate = u"12.12.2026";
    record.License = u"I Agree";
    record.Nick = Utf16("Player" + std::to_string(i));
    record.PID = Utf16(std::to_string(100000 + i));
    record.Name = u"Иван Петров";
    record.AgeDate = u"01.02.1990";
    record.AgeYears = u"36";
    record.City = u"Москва";
    record.GameOnceDate = u"01.01.2008";
    record.GameOnceYears = u"18";
    // Every third applicant has no MAC. So index 99 (99 % 3 == 0) shows "Unknown", and only its
    // disk serial and fingerprint repeat those of 98. Index 49 repeats 48's MAC as well.
    record.MAC = i % 3 == 0 ? u"Unknown" : Utf16("00-0A-FF-" + std::to_string(100000 + machine));
    record.HDDSN = Utf16(std::to_string(10000000 + machine));
    record.HWID = Utf16(ComputeFingerprint(record.HDDSN));
    record.Comment = {u"Привет", u"Играю каждый вечер"};
    return QByteArray::fromStdString(
        EncipherApplicationText(EncodeApplicationText(record, 160, key), key));
}

// Splits the base64 text into lines of at most 76 characters, each ending in a newline. For
// example, 100 bytes give 136 characters, which become one line of 76 and one of 60.
QByteArray Base64Lines(const QByteArray& bytes)
{
    const QByteArray text = bytes.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < text.size(); at += 76) {
        lines += text.mid(at, 76) + "\n";
    }
    return lines;
}

// Builds one complete mbox entry for applicant i. It starts with the "From " separator and the
// Received header, then the mailer's headers, then a multipart body whose attachment depends on
// FaultOf(i).
QByteArray Message(int i, const FileKey& key, const FileKey& otherKey)
{
    const Fault fault = FaultOf(i);
    const std::u16string pid = Utf16(std::to_string(100000 + i));
    const auto sent =
        std::chrono::system_clock::time_point(std::chrono::seconds(1772000000 + i * 60));
    // Hex of i padded to 22 digits after the dashes, so each message gets its own boundary. For i
    // = 255 that is twenty zeros then "ff".
    const QByteArray boundary =
        "------------------------" + QByteArray::number(i, 16).rightJustified(22, '0');
    // Dated as a delivery agent dates it: when it came in, a moment after it was sent.
    const QDateTime arrival =
        QDateTime::fromSecsSinceEpoch(std::chrono::system_clock::to_time_t(sent) + 2, Qt::UTC);
    // The C locale keeps day and month names in English whatever the system locale is, as the mbox
    // separator line expects.
    QByteArray message =
        "From " + QByteArray(kSender) + " " +
        QLocale::c().toString(arrival, QStringLiteral("ddd MMM d HH:mm:ss yyyy")).toLatin1() + "\n";
    // The community's server records the arrival in the topmost Received header.
    message += "Received: from player.example by mail.velmora.example with ESMTP id " +
               QByteArray::number(i) + "; " + arrival.toString(Qt::RFC2822Date).toLatin1() + "\n";
    // Header lines in the order the mailer writes them, each built by the mailer's own formatting
    // functions.
    for (const std::string& line :
         {"Date: " + FormatMailDate(sent), "From: " + MailboxHeaderValue("Tarvelin", kSender),
          "Reply-To: " + MailboxHeaderValue("Tarvelin", "noreply@velmora.example"),
          std::string("To: <registration@velmora.example>"),
          "Subject: " + EncodeHeaderText(RegistrationText(pid)),
          "Message-ID: " + FormatMessageId(NewMessageIdPart(), kSender),
          std::string("MIME-Version: 1.0")}) {
        message += QByteArray::fromStdString(line) + "\n";
    }
    // Ends the header block with a blank line and opens the text part. Its body is plain ASCII, so
    // quoted-printable leaves it unchanged.
    message += "Content-Type: multipart/mixed; boundary=" + boundary + "\n\n--" + boundary +
               "\nContent-Type: text/plain; charset=windows-1251\n"
               "Content-Transfer-Encoding: quoted-printable\n\nRegistration #" +
               QByteArray::number(100000 + i) + "\n";
    // A NoAttachment message keeps only its text part before the closing boundary.
    if (fault != Fault::NoAttachment) {
        QByteArray attachment =
            Base64Lines(ApplicationFile(i, fault == Fault::OtherKey ? otherKey : key));
        // Chopping 7 removes the final newline and the last 6 base64 characters. The newline is
        // then put back, so the part still ends cleanly but decodes short.
        if (fault == Fault::CutBase64) {
            attachment.chop(7);
            attachment += '\n';
        }
        // The attachment is named after the applicant's PID, for example "100996.bf2" for index
        // 996.
        message += "--" + boundary + "\nContent-Type: application/octet-stream\n" +
                   QByteArray::fromStdString("Content-Disposition: " +
                                             AttachmentDisposition(pid + u".bf2")) +
                   "\nContent-Transfer-Encoding: base64\n\n" + attachment;
    }
    // The closing boundary, then a blank line that separates this entry from the next "From "
    // line.
    return message + "--" + boundary + "--\n\n";
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fputs("usage: bench-mboxgen FILE COUNT\n", stderr);
        return 2;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "bench-mboxgen: cannot write %s\n", argv[1]);
        return 1;
    }
    // Every sound message is enciphered with the program's default key. Only OtherKey faults use
    // otherKey instead.
    const FileKey key = Settings::DefaultFileKey();
    const FileKey otherKey{1, 2, 3, 4, 5, 6, 7, 8};
    // A COUNT that is not a number, or is negative, gives zero messages and an empty file.
    const int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        out.write(Message(i, key, otherKey));
    }
    // Write failures from any message are only checked here, through the file's sticky error
    // state.
    return out.error() == QFileDevice::NoError ? 0 : 1;
}
