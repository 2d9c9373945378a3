#pragma once

#include "reader/text/finding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

// When a message reached the community's mail system, and whether its Date agrees. A sender
// writes Date as it likes; the receiving server records the arrival itself, and the mailbox
// records when it stored the message, which a mail client or a copy rewrites. Times are seconds
// since 1970.

// The date of an mbox "From " line ("From sender Thu Mar  5 07:08:09 2026", or a mail client's
// "From - ..."). The line names no zone: it is read as UTC, whatever the zone of the machine that
// wrote it or of the one reading it, so that every reader dates a mailbox alike. Nothing when the
// line has no date that reads.
std::optional<std::int64_t> MboxLineTime(std::string_view line);

// The time a Maildir file's name begins with ("1772694489.M1P2.host:2,S"), which the delivery
// agent, or a tool that copied the file, wrote; nothing when it begins otherwise.
std::optional<std::int64_t> MaildirNameTime(std::string_view name);

// The date a Received header's value ends with, after its last ';'.
std::optional<std::int64_t> ReceivedTime(std::string_view value);

// When a message came in, the surest first, in the words of the help and the manual page.
// clang-format off
constexpr std::string_view kArrivalRule = "A message came in at the date of its topmost Received header, which the community's own server writes as it takes the message in. Without one, at when its mailbox stored it: the server's INTERNALDATE (--imap), the date of its mbox From line (read as UTC, as the line names no zone), or the seconds its Maildir file's name begins with, else the file's modification time; a mail client, a sync tool or a migration sets these to the day of a copy. Only a message with neither counts by its Date, which any sender writes as it likes.";
// clang-format on

// What an arrival time was read from, the surest first.
enum class ArrivalSource {
    // The topmost Received header: the community's own server, as it took the message in. No
    // sender can forge it; a sender's forged lines stand below it.
    Server,
    // When the mailbox stored the message (a Maildir name, a file's time): at its arrival, or
    // later by a mail client, a sync tool or a copy. The message came in then or before.
    Storage,
    // Such a storage time in a zone the mailbox does not name (an mbox "From " line), read as
    // UTC: the true time lies up to a zone's offset either way.
    ZonelessStorage,
};

struct Arrival
{
    std::int64_t time = 0;
    ArrivalSource source = ArrivalSource::Server;
};

// When the message came in, as the runs order and count applications: its arrival, else its
// Date unless that lies more than a day ahead of `now`; 0 when neither will do.
std::int64_t ArrivalTime(std::optional<std::int64_t> date, const std::optional<Arrival>& arrival,
                         std::int64_t now);

// What is wrong with a message's Date. Against the server's arrival: more than a day from it
// either way. Against a storage time, which a copy moves later but never earlier: more than a day
// after it, and for a zoneless time a zone's offset more. Without either: more than a day ahead
// of `now`. Nothing without a Date.
std::optional<Finding> DateFinding(std::optional<std::int64_t> date,
                                   const std::optional<Arrival>& arrival, std::int64_t now);

} // namespace tarvelin
