// Machine identification on the real Windows API (run under Wine here).
#include "../checks.h"
#include "../fingerprintexamples.h"
#include "sysinfo/fingerprint.h"
#include "sysinfo/machineinfo.h"
#include "sysinfo/platform.h"
#include "sysinfo/registry.h"
#include "sysinfo/textconv.h"

#include <cstdio>
#include <optional>
#include <regex>
#include <vector>
#include <windows.h>

using namespace tarvelin;
using namespace std::string_literals;

namespace {

// Relative path under HKEY_CURRENT_USER, used both to create the key and to read from it.
constexpr std::u16string_view kTestKey = u"Software\\Tarvelin\\SysinfoTest";

// Copies each UTF-16 unit into a wchar_t, one for one; wchar_t is 16 bits on Windows.
std::wstring Wide(std::u16string_view text)
{
    return {text.begin(), text.end()};
}

// Little-endian byte order, as the registry stores UTF-16 text; NULs inside the view are kept.
std::vector<BYTE> Utf16Bytes(std::u16string_view text)
{
    std::vector<BYTE> bytes;
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<BYTE>(unit & 0xff));
        bytes.push_back(static_cast<BYTE>(unit >> 8));
    }
    return bytes;
}

struct StoredValue
{
    std::u16string_view name;
    DWORD type;
    std::vector<BYTE> data;
};

// The test's own key under the user's root, holding one value of each kind.
class TestKey
{
public:
    // Creates or opens the key, then stores the values in the given order.
    explicit TestKey(const std::vector<StoredValue>& values)
    {
        RegCreateKeyExW(HKEY_CURRENT_USER, Wide(kTestKey).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key_, nullptr);
        for (const StoredValue& value : values) {
            Store(value);
        }
    }
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;
    ~TestKey()
    {
        // The handle is closed before the key and its values are deleted.
        RegCloseKey(key_);
        RegDeleteKeyW(HKEY_CURRENT_USER, Wide(kTestKey).c_str());
    }

    void Store(const StoredValue& value)
    {
        RegSetValueExW(key_, Wide(value.name).c_str(), 0, value.type, value.data.data(),
                       static_cast<DWORD>(value.data.size()));
    }

private:
    HKEY key_ = nullptr;
};

// Same text form as the fake-backend suite, so both suites use the same expectations.
std::string Describe(const RegistryValue& value)
{
    if (const auto* number = std::get_if<std::int32_t>(&value)) {
        return "integer " + std::to_string(*number);
    }
    return "text " + Utf16ToUtf8(std::get<std::u16string>(value));
}

// The value read through ReadRegistryValue, or the error code it raised.
std::string ReadOrError(std::u16string_view path, std::u16string_view name)
{
    try {
        return Describe(ReadRegistryValue(RegistryRoot::CurrentUser, path, name));
    } catch (const RegistryError& error) {
        // Only the code is kept, without the message.
        return "error " + std::to_string(error.code());
    }
}

void CheckRegistryTypeTable()
{
    // The table of the fake-backend suite on the real registry; here the odd trailing 0x43 of
    // Binary becomes "C", giving "ABC".
    const TestKey key({
        {u"Text", REG_SZ, Utf16Bytes(u"Tarvelin\0tail\0"s)},
        {u"EmptyText", REG_SZ, Utf16Bytes(u"\0"s)},
        {u"Expandable", REG_EXPAND_SZ, Utf16Bytes(u"%SystemRoot%\\x\0"s)},
        {u"Negative", REG_DWORD, {0xfe, 0xff, 0xff, 0xff}},
        {u"Binary", REG_BINARY, {0x41, 0x00, 0x42, 0x00, 0x43}},
        {u"Multi", REG_MULTI_SZ, Utf16Bytes(u"a\0b\0\0"s)},
        {u"Quad", REG_QWORD, {1, 0, 0, 0, 0, 0, 0, 0}},
    });
    const struct
    {
        std::u16string_view name;
        std::string expected;
    } rows[] = {
        {u"Text", "text Tarvelin"},
        {u"EmptyText", "text "},
        {u"Expandable", "text %SystemRoot%\\x"},
        {u"Negative", "integer -2"},
        {u"Binary", "text ABC"},
        {u"Multi", "error 1012"},
        {u"Quad", "error 1012"},
        {u"Missing", "error 1012"},
    };
    for (const auto& row : rows) {
        checks::Equal(ReadOrError(kTestKey, row.name), row.expected,
                      "registry value " + Utf16ToUtf8(row.name));
    }
    // A leading backslash on the path must still find the key.
    checks::Equal(ReadOrError(u"\\" + std::u16string(kTestKey), u"Text"),
                  std::string("text Tarvelin"), "leading backslash of the path");
    checks::Equal(ReadOrError(u"Software\\Tarvelin\\NoSuchKey", u"Text"),
                  "error " + std::to_string(ERROR_FILE_NOT_FOUND), "missing key");
}

void CheckRegistryIsReadAnew()
{
    TestKey key({{u"Changing", REG_SZ, Utf16Bytes(u"before\0"s)}});
    checks::Equal(ReadOrError(kTestKey, u"Changing"), std::string("text before"),
                  "value before the change");
    // Overwrites the value between reads; the second read must see the new text.
    key.Store({u"Changing", REG_SZ, Utf16Bytes(u"after\0"s)});
    checks::Equal(ReadOrError(kTestKey, u"Changing"), std::string("text after"),
                  "value after the change");
}

// The value as the registry API gives it directly, for comparison with the operations.
std::optional<std::string> DirectText(const wchar_t* name)
{
    wchar_t buffer[512];
    // The size is given and returned in bytes; RRF_RT_REG_SZ accepts only REG_SZ values.
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", name,
                     RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The returned size includes the terminating NUL, so one unit less is kept.
    return Utf16ToUtf8(std::u16string(buffer, buffer + size / sizeof(wchar_t) - 1));
}

std::optional<std::int64_t> DirectInstallDate()
{
    DWORD seconds = 0;
    DWORD size = sizeof seconds;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion",
                     L"InstallDate", RRF_RT_REG_DWORD, nullptr, &seconds, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // Reinterpreted as signed, as the functions under test do, so 0xFFFFFFFF becomes -1.
    return static_cast<std::int32_t>(seconds);
}

std::string TwoDigits(int value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// Same layout as the Qt suite's format, built with snprintf instead of Qt.
const InstallDateFormat kFormat{
    [](int year, int month, int day) {
        return TwoDigits(day) + "." + TwoDigits(month) + "." + std::to_string(year);
    },
    [](int hour, int minute, int second) {
        return std::to_string(hour) + ":" + TwoDigits(minute) + ":" + TwoDigits(second);
    },
};

void CheckVersionFacts()
{
    const struct
    {
        const char* what;
        std::string actual;
        const wchar_t* name;
    } rows[] = {
        {"product name", GetOSProductName(), L"ProductName"},
        {"service pack", GetOSServicePack(), L"CSDVersion"},
        {"build number", GetOSBuildNumber(), L"CurrentBuildNumber"},
    };
    for (const auto& row : rows) {
        checks::Equal(row.actual, DirectText(row.name).value_or("Unknown"), row.what);
    }
    const auto seconds = DirectInstallDate();
    checks::Equal(GetOSInstallDate(kFormat),
                  seconds ? FormatInstallDate(*seconds, kFormat).value_or("Unknown") : "Unknown",
                  "installation date");
    std::printf("Windows: %s | %s | %s | installed %s\n", rows[0].actual.c_str(),
                rows[1].actual.c_str(), rows[2].actual.c_str(), GetOSInstallDate(kFormat).c_str());
}

void CheckMachineIdentity()
{
    const std::string address = GetAdapterAddress();
    checks::True(address == "Unknown" ||
                     std::regex_match(address, std::regex("([0-9A-F]{2}-){5}[0-9A-F]{2}")),
                 "adapter address " + address);

    DWORD serial = 0;
    const bool queried =
        GetVolumeInformationW(L"C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0);
    checks::True(queried, "volume C: answers");
    const std::string serialText = GetVolumeSerialText();
    checks::Equal(serialText, VolumeSerialText(serial), "volume serial");
    checks::Equal(GetVolumeSerialText(), serialText, "second volume serial");
    checks::Equal(GetAdapterAddress(), address, "second adapter address");
    checks::Equal(GetPlatformName(), std::string("WinNT"), "platform family");
    std::printf("Machine: adapter %s | volume %s | fingerprint %s\n", address.c_str(),
                serialText.c_str(), ComputeFingerprint(Utf8ToUtf16(serialText)).c_str());
}

void CheckFingerprints()
{
    for (const auto& example : kFingerprintExamples) {
        // Each known example text must give its listed fingerprint.
        checks::Equal(ComputeFingerprint(example.text), std::string(example.fingerprint),
                      "fingerprint of " + Utf16ToUtf8(example.text));
    }
}

} // namespace

int main()
{
    CheckRegistryTypeTable();
    CheckRegistryIsReadAnew();
    CheckVersionFacts();
    CheckMachineIdentity();
    CheckFingerprints();
    // checks::Finish's result becomes the exit status.
    return checks::Finish();
}
