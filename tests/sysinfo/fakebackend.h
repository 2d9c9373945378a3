/*
 * Implements the platform backend with answers that a test sets in the public fields beforehand,
 * and keeps the registry path and adapter numbers that the code under test asked about. A registry
 * read fails with openError when that is nonzero, and otherwise looks the value up by name.
 * Volume-serial answers are taken from a queue whose last entry repeats. Utf16Value and DwordValue
 * build value bytes low byte first, as the registry holds them.
 */
#pragma once

#include "sysinfo/backend.h"

#include <deque>
#include <map>

// A scripted platform: registry values by name, adapters, volume answers and a platform id.
// It records what it was asked.
class FakeBackend : public tarvelin::PlatformBackend
{
public:
    std::uint32_t openError = 0;
    std::map<std::u16string, tarvelin::RawRegistryValue> values;
    std::vector<std::uint8_t> lanas;
    bool resetSucceeds = true;
    std::optional<tarvelin::AdapterAddress> status;
    mutable std::deque<std::optional<std::uint32_t>> volumeAnswers; // the last one repeats
    std::int64_t platformId = 2;

    // Mutable because the overrides are const yet must record each call; lastPath keeps only the
    // latest path.
    mutable std::u16string lastPath;
    // ResetAdapter and QueryAdapterStatus both append here, so a reset followed by a status query
    // of adapter 3 leaves {3, 3}.
    mutable std::vector<std::uint8_t> queriedLanas;

    tarvelin::RawRegistryRead ReadRawRegistryValue(tarvelin::RegistryRoot, std::u16string_view path,
                                                   std::u16string_view name) const override
    {
        lastPath = path;
        // An open error wins over any stored value: the call returns that code with no value.
        if (openError != 0) {
            return {openError, std::nullopt};
        }
        const auto found = values.find(std::u16string(name));
        // A missing name is a successful read with no value, and the code 0 tells it apart from an
        // open failure.
        if (found == values.end()) {
            return {0, std::nullopt};
        }
        return {0, found->second};
    }
    std::string SystemErrorMessage(std::uint32_t code) const override
    {
        return "message " + std::to_string(code);
    }
    std::vector<std::uint8_t> EnumerateAdapters() const override { return lanas; }
    bool ResetAdapter(std::uint8_t lana) const override
    {
        queriedLanas.push_back(lana);
        return resetSucceeds;
    }
    std::optional<tarvelin::AdapterAddress> QueryAdapterStatus(std::uint8_t lana) const override
    {
        queriedLanas.push_back(lana);
        return status;
    }
    std::optional<std::uint32_t> QueryVolumeSerial() const override
    {
        // While more than one answer waits, each call takes the front one; the last then answers
        // every later call. For example, {5, nullopt} gives 5 and then nullopt from then on, and
        // an empty queue gives nullopt.
        if (volumeAnswers.size() > 1) {
            const auto answer = volumeAnswers.front();
            volumeAnswers.pop_front();
            return answer;
        }
        return volumeAnswers.empty() ? std::nullopt : volumeAnswers.front();
    }
    std::int64_t PlatformId() const override { return platformId; }
};

// Registry values as the registry stores them.
inline tarvelin::RawRegistryValue Utf16Value(std::uint32_t type, std::u16string_view units)
{
    tarvelin::RawRegistryValue value{type, {}};
    for (const char16_t unit : units) {
        // Each UTF-16 unit becomes two bytes, low byte first: u"A" gives 0x41, 0x00.
        value.data.push_back(static_cast<std::uint8_t>(unit & 0xff));
        value.data.push_back(static_cast<std::uint8_t>(unit >> 8));
    }
    return value;
}

inline tarvelin::RawRegistryValue DwordValue(std::uint32_t number)
{
    // Four bytes, low byte first: 0x12345678 becomes 78 56 34 12, typed as kRegDword.
    return {tarvelin::kRegDword,
            {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
             static_cast<std::uint8_t>(number >> 16), static_cast<std::uint8_t>(number >> 24)}};
}
