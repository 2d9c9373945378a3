/*
 * Builds one line of every fault's exit status and meaning, joined by "; ", in the order
 * TARVELIN_IMAP_FAULTS lists them.
 */
#include "reader/sources/imap/fault.h"

namespace tarvelin {

std::string ImapFaultStatuses()
{
    std::string text;
#define TARVELIN_IMAP_FAULT_STATUS(name, status, meaning)                                          \
    text += (text.empty() ? "" : "; ") + std::to_string(status) + " " + meaning;
    TARVELIN_IMAP_FAULTS(TARVELIN_IMAP_FAULT_STATUS)
#undef TARVELIN_IMAP_FAULT_STATUS
    return text;
}

} // namespace tarvelin
