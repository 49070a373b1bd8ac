// Moving one macro that drives 36 targets, each through a mapping with an
// amount, a range and a 4-point envelope with all segments active.
#include <benchmark/benchmark.h>

#include <string>

#include "wrapperlib/Macros/tests/MappingTestSupport.h"

namespace {

using namespace Korvane::WrapperLib;
using Testing::InstrumentBuilder;

constexpr int kTargets = 36;

// Registers the parameters, starts the manager, then ties mapping j to target j and sets its
// amount and point count. All of that happens before the loop, so the timing covers the macro's
// moves alone.
void MacroMoveDrives36Targets(benchmark::State& state)
{
    const int32_t id = Testing::NextInstrumentId();
    InstrumentBuilder b(id);
    const uint32_t macro = b.Vst(InstrumentBuilder::Source("__Macro1", "Macro1_Mapped1", kTargets));
    std::vector<uint32_t> targets;
    for (int t = 0; t < kTargets; ++t)
        targets.push_back(b.Vst(InstrumentBuilder::Float("Target" + std::to_string(t), 0.3f)));
    b.Vst(b.Discrete("Macro Edited", 1));
    std::vector<uint32_t> mappings;
    for (int j = 1; j <= kTargets; ++j)
        mappings.push_back(b.Internal(InstrumentBuilder::MappingParam("Macro1_Mapped" + std::to_string(j), "__Macro1")));
    std::vector<uint32_t> amounts;
    std::vector<uint32_t> pointCounts;
    for (int j = 0; j < kTargets; ++j)
    {
        // The id is worked out before the companions exist: the next internal parameter gets the
        // current count as its index, with the internal bit set. This must stay ahead of
        // MappingCompanions, which adds parameters and so moves the count. The point count is the
        // sixth companion, hence the + 5.
        amounts.push_back(static_cast<uint32_t>(b.Set().GetInternalParamCount()) | kInternalParamBit);
        pointCounts.push_back(amounts.back() + 5);
        b.MappingCompanions("__Macro1", j, 4);
    }

    Testing::TempResources resources;
    resources.WriteMapping("<rootnode/>");
    // The false makes the pointer take over the reference that new created instead of adding a
    // second one, so the controller is released when the pointer goes.
    Steinberg::IPtr<Testing::MappingTestController> controller{new Testing::MappingTestController, false};
    ParamMappingMgr& mgr = Testing::StartMappings(*controller, id);
    // at() throws if StartMappings has not built this family, so a wrong name prefix stops the run
    // here.
    MappingFamily& family = mgr.mSlotMappings[0].mFamilies.at("Macro1_Mapped");
    for (int j = 0; j < kTargets; ++j)
    {
        mgr.SetMappingTarget(static_cast<int32_t>(mappings[static_cast<std::size_t>(j)]), 0,
                             static_cast<int32_t>(targets[static_cast<std::size_t>(j)]), family,
                             static_cast<uint32_t>(j));
        for (auto [param, value] : {std::pair{amounts[static_cast<std::size_t>(j)], 0.9f},
                                    std::pair{pointCounts[static_cast<std::size_t>(j)], 1.0f}})
        {
            ParamValue v(value);
            controller->SetParamValue(8, param, v);
        }
    }

    float value = 0.0f;
    for (auto _ : state)
    {
        // Every pass gives the macro a value different from the last one, climbing by 0.01 and
        // going back to 0 once above 0.99.
        value = value > 0.99f ? 0.0f : value + 0.01f;
        ParamValue v(value);
        controller->SetParamValue(0, macro, v); // the host moves the macro
    }
    state.counters["targets"] = kTargets;
    mgr.Terminate();
}
BENCHMARK(MacroMoveDrives36Targets)->Unit(benchmark::kMicrosecond);

} // namespace
