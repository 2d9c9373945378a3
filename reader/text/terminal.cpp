#include "reader/text/terminal.h"

#include <iostream>
#ifdef _WIN32
#include <QString>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <iterator>
#include <streambuf>
#include <windows.h>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace tarvelin {

#ifdef _WIN32

namespace {

bool IsConsole(HANDLE handle)
{
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) != 0;
}

// The length of the start of `bytes` that ends on a whole UTF-8 sequence: a character split
// between two writes is written once its last byte has come.
std::size_t WholeSequences(const char* bytes, std::size_t size)
{
    for (std::size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) != 0x80) {
            const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
            return length > back ? size - back : size;
        }
    }
    return size;
}

// A stream buffer that writes UTF-8 to a console as UTF-16 (WriteConsoleW): the console's code
// page would garble Cyrillic.
class ConsoleBuffer : public std::streambuf
{
public:
    explicit ConsoleBuffer(HANDLE console) : console_(console) { setp(buffer_, buffer_ + kSize); }

protected:
    int_type overflow(int_type c) override
    {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override
    {
        const auto pending = static_cast<std::size_t>(pptr() - pbase());
        const std::size_t whole = WholeSequences(pbase(), pending);
        const QString text = QString::fromUtf8(pbase(), static_cast<qsizetype>(whole));
        bool written = true;
        for (qsizetype start = 0; written && start < text.size();) {
            DWORD count = 0;
            written = WriteConsoleW(console_, text.utf16() + start,
                                    static_cast<DWORD>(text.size() - start), &count, nullptr) != 0;
            start += static_cast<qsizetype>(count);
        }
        // The bytes of a split character move to the front.
        std::copy(pbase() + whole, pptr(), buffer_);
        setp(buffer_, buffer_ + kSize);
        pbump(static_cast<int>(pending - whole));
        return written ? 0 : -1;
    }

private:
    static constexpr std::size_t kSize = 4096;
    HANDLE console_;
    char buffer_[kSize];
};

void WriteUtf8To(std::ostream& stream, FILE* file, DWORD handleName)
{
    const HANDLE handle = GetStdHandle(handleName);
    if (IsConsole(handle)) {
        // Never destroyed: the streams are flushed at exit, after static objects are gone.
        stream.rdbuf(new ConsoleBuffer(handle));
    } else {
        _setmode(_fileno(file), _O_BINARY);
    }
}

} // namespace

bool ErrorIsTerminal()
{
    return IsConsole(GetStdHandle(STD_ERROR_HANDLE));
}

std::optional<std::string> AskWithoutEcho(const std::string& question)
{
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    if (GetConsoleMode(input, &saved) == 0) {
        return std::nullopt;
    }
    // Echo goes off before the question shows: nothing typed after it is ever echoed.
    SetConsoleMode(input, (saved | ENABLE_LINE_INPUT) & ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
    std::cerr << question << std::flush;
    // Read as UTF-16, so that a Cyrillic password does not pass through the console's code page.
    std::u16string line;
    char16_t buffer[256];
    DWORD count = 0;
    while (line.find(u'\n') == std::u16string::npos &&
           ReadConsoleW(input, buffer, static_cast<DWORD>(std::size(buffer)), &count, nullptr) &&
           count > 0) {
        line.append(buffer, count);
    }
    SetConsoleMode(input, saved);
    std::cerr << '\n';
    const std::size_t end = line.find_first_of(u"\r\n");
    if (end == std::u16string::npos) {
        return std::nullopt;
    }
    return QString::fromStdU16String(line.substr(0, end)).toStdString();
}

void WriteUtf8Output()
{
    std::cout.flush();
    std::cerr.flush();
    WriteUtf8To(std::cout, stdout, STD_OUTPUT_HANDLE);
    WriteUtf8To(std::cerr, stderr, STD_ERROR_HANDLE);
}

#else

bool ErrorIsTerminal()
{
    return isatty(STDERR_FILENO) != 0;
}

std::optional<std::string> AskWithoutEcho(const std::string& question)
{
    termios saved{};
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) {
        return std::nullopt;
    }
    // Echo goes off before the question shows: nothing typed after it is ever echoed.
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::cerr << question << std::flush;
    std::string password;
    const bool read = static_cast<bool>(std::getline(std::cin, password));
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cerr << '\n';
    return read ? std::optional(password) : std::nullopt;
}

#endif

} // namespace tarvelin
