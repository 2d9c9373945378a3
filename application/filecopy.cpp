/*
 * Copies the application file in one pass: CopyApplicationFile opens the source, refuses a target
 * that is the source itself or an existing non-regular file, reads the source's write time, then
 * streams 64 KiB blocks into a truncated target. Every refusal throws FileCopyError through Fail,
 * with the path quoted. Once the target has been opened, failures go through DiscardCopyAndFail,
 * which deletes the partial copy first. The write time is set last, after DosResolution rounds it,
 * so a copy whose time cannot be set is discarded as well.
 */
#include "application/filecopy.h"

#include <array>
#include <chrono>
#include <ctime>
#include <fstream>
#include <string>
#include <system_error>

namespace tarvelin {

namespace fs = std::filesystem;

namespace {

std::string Quoted(const fs::path& path)
{
    // u8string keeps the name's characters in the message as UTF-8, whatever the platform's narrow
    // encoding.
    const std::u8string utf8 = path.u8string();
    std::string quoted(1, '"');
    quoted.append(utf8.begin(), utf8.end());
    quoted += '"';
    return quoted;
}

[[noreturn]] void Fail(const std::string& message, const fs::path& path)
{
    throw FileCopyError(message + " " + Quoted(path));
}

// A half-written copy must not pass for the application file; devices and links are left alone.
[[noreturn]] void DiscardCopyAndFail(const std::string& message, const fs::path& target)
{
    std::error_code ignored;
    // symlink_status looks at the link itself, so a link named as the target is kept while a
    // regular file is removed; errors are ignored so that the original failure is the one
    // reported.
    if (fs::is_regular_file(fs::symlink_status(target, ignored))) {
        fs::remove(target, ignored);
    }
    Fail(message, target);
}

bool IsSameFile(const fs::path& source, const fs::path& target)
{
    std::error_code error;
    // Any error counts as "not the same file": a missing target makes exists false, and equivalent
    // is then never asked.
    return fs::exists(target, error) && fs::equivalent(source, target, error);
}

bool IsOtherThanRegularFile(const fs::path& target)
{
    std::error_code error;
    const fs::file_status status = fs::status(target, error);
    return fs::exists(status) && !fs::is_regular_file(status);
}

std::tm LocalTime(std::time_t time)
{
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &time);
#else
    localtime_r(&time, &local);
#endif
    return local;
}

// The DOS form keeps local time in whole two-second steps.
fs::file_time_type DosResolution(fs::file_time_type time)
{
    using namespace std::chrono;
    const auto systemTime = floor<seconds>(file_clock::to_sys(time));
    std::tm local = LocalTime(system_clock::to_time_t(systemTime));
    // Example: a local time of 14:03:37 becomes 14:03:36, while 14:03:36 stays as it is.
    local.tm_sec -= local.tm_sec % 2;
    // tm_isdst stays as localtime set it, so an hour repeated by the DST change keeps its offset.
    const std::time_t rounded = std::mktime(&local);
    return file_clock::from_sys(system_clock::from_time_t(rounded));
}

bool CopyBytes(std::ifstream& in, std::ofstream& out)
{
    std::array<char, std::size_t{64} * 1024> buffer;
    // A short read at end of file sets failbit, ending the loop after its last gcount bytes are
    // written; only badbit, checked below, means the read itself failed.
    while (in) {
        in.read(buffer.data(), buffer.size());
        out.write(buffer.data(), in.gcount());
        if (!out) {
            return false;
        }
    }
    return !in.bad();
}

} // namespace

void CopyApplicationFile(const fs::path& source, const fs::path& target)
{
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        Fail("Не удаётся открыть для чтения файл", source);
    }
    // Opening the target would truncate the source before a single byte is read.
    if (IsSameFile(source, target)) {
        Fail("Файл нельзя сохранить поверх самого себя:", target);
    }
    if (IsOtherThanRegularFile(target)) {
        Fail("Под этим именем уже есть папка или устройство:", target);
    }
    std::error_code error;
    const fs::file_time_type sourceTime = fs::last_write_time(source, error);
    if (error) {
        Fail("Не удаётся прочитать время изменения файла", source);
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        Fail("Не удаётся создать файл", target);
    }
    if (!CopyBytes(in, out)) {
        out.close();
        DiscardCopyAndFail("Ошибка при копировании в файл", target);
    }
    out.close();
    if (out.fail()) {
        DiscardCopyAndFail("Ошибка при записи файла", target);
    }
    fs::last_write_time(target, DosResolution(sourceTime), error);
    if (error) {
        DiscardCopyAndFail("Не удаётся установить время изменения файла", target);
    }
}

} // namespace tarvelin
