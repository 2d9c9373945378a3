#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

// When a message reached the community's mail system, and whether its Date agrees. A sender
// writes Date as it likes; the mailbox and the receiving server record the arrival themselves.
// Times are seconds since 1970.

// The date of an mbox "From " line ("From sender Thu Mar  5 07:08:09 2026"). Delivery agents
// write their local time without a zone: it is read as UTC, well inside the day by which Date may
// differ. Nothing when the line has no date that reads.
std::optional<std::int64_t> MboxLineTime(std::string_view line);

// The delivery time a Maildir file's name begins with ("1772694489.M1P2.host:2,S"); nothing
// when it begins otherwise.
std::optional<std::int64_t> MaildirNameTime(std::string_view name);

// The date a Received header's value ends with, after its last ';'.
std::optional<std::int64_t> ReceivedTime(std::string_view value);

// When the message came in, as the runs order and count applications: its arrival, else its
// Date unless that lies more than a day ahead of `now`; 0 when neither will do.
std::int64_t ArrivalTime(std::optional<std::int64_t> date, std::optional<std::int64_t> arrival,
                         std::int64_t now);

// What is wrong with a message's Date: more than a day from its arrival either way, or, the
// arrival unknown, more than a day ahead of `now`. Nothing without a Date.
std::optional<std::string> DateFinding(std::optional<std::int64_t> date,
                                       std::optional<std::int64_t> arrival, std::int64_t now);

} // namespace tarvelin
