#pragma once

#include "application/settings.h"

#include <string>
#include <string_view>

namespace tarvelin {

// The application file: the plain text in 8-byte blocks, each run through eight rounds with the
// key words K0..K7. A last group of 1 to 7 bytes fills its block with bytes of the previous
// output block (zeros when there is none), so the file length is the text length rounded up to 8.
std::string EncipherApplicationText(std::string_view plain, const FileKey& key);

// Undoes the rounds block by block. Throws std::invalid_argument when the length is not a
// multiple of 8.
std::string DecipherApplicationFile(std::string_view enciphered, const FileKey& key);

struct RecoveredText
{
    std::string text;      // the plain text, cut after its final marker line when it has one
    bool complete = false; // false: the final marker line is missing, writing stopped early
};

// Cuts the filler after the final "TarvelinCryKey=Present" line of deciphered bytes.
RecoveredText RecoverPlainText(std::string_view deciphered);

} // namespace tarvelin
