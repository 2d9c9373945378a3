#pragma once

#include <optional>
#include <string>

namespace tarvelin {

// Whether standard error is a terminal (a console on Windows), where a line may be redrawn.
bool ErrorIsTerminal();

// Shows `question` on standard error and reads a line from the terminal without echo; nothing
// when standard input is no terminal or ends first. The answer is UTF-8.
std::optional<std::string> AskWithoutEcho(const std::string& question);

#ifdef _WIN32
// Makes std::cout and std::cerr carry the UTF-8 the program writes as on POSIX: a console is
// written through its own UTF-16 calls, whatever its code page, and a redirected stream gets the
// bytes as they are, without CR added before LF.
void WriteUtf8Output();
#endif

} // namespace tarvelin
