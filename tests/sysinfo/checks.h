#pragma once
// A small check runner for the test programs that must build without Qt (the Windows ones).

#include <cstdio>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>

namespace checks {

struct Tally
{
    int passed = 0;
    int failed = 0;
};

inline Tally& Totals()
{
    static Tally tally;
    return tally;
}

template <typename T> std::string Show(const T& value)
{
    std::ostringstream out;
    out << std::boolalpha << value;
    return out.str();
}

inline std::string Show(const std::string& value)
{
    return '"' + value + '"';
}
inline std::string Show(std::string_view value)
{
    return Show(std::string(value));
}
inline std::string Show(const char* value)
{
    return Show(std::string(value));
}

// Records one check; a failure prints where it happened, what was checked and both values.
template <typename A, typename E>
bool Equal(const A& actual, const E& expected, std::string_view what,
           std::source_location where = std::source_location::current())
{
    if (actual == expected) {
        ++Totals().passed;
        return true;
    }
    ++Totals().failed;
    std::printf("FAIL %s:%u: %.*s\n  actual:   %s\n  expected: %s\n", where.file_name(),
                static_cast<unsigned>(where.line()), static_cast<int>(what.size()), what.data(),
                Show(actual).c_str(), Show(expected).c_str());
    return false;
}

inline bool True(bool condition, std::string_view what,
                 std::source_location where = std::source_location::current())
{
    return Equal(condition, true, what, where);
}

// Prints the closing line, worded as Qt Test's; the exit code is non-zero when any check failed.
inline int Finish()
{
    std::printf("Totals: %d passed, %d failed\n", Totals().passed, Totals().failed);
    return Totals().failed == 0 ? 0 : 1;
}

} // namespace checks
