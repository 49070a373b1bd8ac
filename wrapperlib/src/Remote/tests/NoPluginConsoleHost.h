/*
 * Answers the console's host interface with fixed replies and drops whatever the setters are
 * given, so console code can run with no plug-in behind it. Its only member is a descriptor that
 * it never changes.
 */
#pragma once
// The plug-in side of a remote console that only its hardware commands use:
// no parameter, no preset manager, no performance record.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "wrapperlib/Remote/ConsoleHost.h"

namespace Korvane::WrapperLib::Testing {

class NoPluginConsoleHost : public IConsoleHost
{
public:
    int32_t GetSlotInstrumentId(uint32_t) const override { return 0; }
    float GetFloatParamValue(uint32_t) override { return -1.f; }
    void SetParamValue(int32_t, uint32_t, ParamValue&) override {}
    // The one call that throws; the float read above answers any id with -1 instead, so a caller
    // must expect both ways of missing a parameter.
    ParamValue GetParamValue(uint32_t) override { throw std::out_of_range("no parameter"); }
    // Returns the same default-built descriptor for any id; the reference is valid only while this
    // host lives.
    const ParamDescriptor& GetParamDescriptor(uint32_t) const override { return mDescriptor; }
    bool GetMappedTarget(int32_t, int32_t&, std::size_t) override { return false; }
    std::vector<int32_t> GetMappingSourceIds() override { return {}; }
    bool HasStandaloneHost() const override { return false; }
    void SetHostData(int32_t, const std::vector<uint8_t>&, bool) override {}
    IConsolePerformance* GetPerformance() override { return nullptr; }
    bool HasPresetManager() const override { return false; }
    std::optional<std::pair<std::string, std::string>> GetPresetIdentity(uint32_t) override { return {}; }
    bool IsLoadingPreset() override { return false; }
    void SetPresetTransition(uint32_t, bool) override {}

private:
    ParamDescriptor mDescriptor;
};

}  // namespace Korvane::WrapperLib::Testing
