#pragma once

#include <filesystem>
#include <stdexcept>

namespace tarvelin {

// A copy that could not be made; the message names the file and is meant for the player.
class FileCopyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Copies the application file byte for byte to `target`, replacing a file there, and gives the
// copy the source's last-write time rounded down to the two seconds of the DOS form (local time).
// Refuses a target that is the source itself under any spelling or link. The source is never
// changed; a copy that fails half-way is removed. Throws FileCopyError on every failure.
void CopyApplicationFile(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace tarvelin
