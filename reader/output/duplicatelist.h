#pragma once

#include "reader/reading/reading.h"

namespace tarvelin {

// --duplicates: groups the command's applications and lists them as text or CSV, each with the
// ban list's entries it matches. True when every application was sound; problems go to
// standard error as with --csv.
bool ListDuplicates(const ReaderCommand& command, const Reading& reading, bool asCsv);

} // namespace tarvelin
