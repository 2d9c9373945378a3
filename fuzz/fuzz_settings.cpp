// libFuzzer target over the settings file parser.
#include "application/settings.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        tarvelin::ParseSettings(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const tarvelin::SettingsError&) {
        // An invalid value is an expected outcome; only a crash or a sanitizer report is not.
    }
    return 0;
}
