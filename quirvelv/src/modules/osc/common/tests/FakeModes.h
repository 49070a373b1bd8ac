// Stand-in modes for the tests: each renders a constant 1.0 (so a block shows
// the mode's output gain) and counts the operations it receives.
#pragma once

#include <cstdint>
#include <utility>

#include "osccommon/OscMode.h"
#include "osccommon/OscModeRegistry.h"

namespace osc_test {

using Korvane::fw_dsp::MappedParam;
using namespace Korvane::quirvel_main;

// Kept per instance. phase starts at -1, so a SetPhase(0) call still shows.
struct Counts {
    int inits = 0;
    int resets = 0;
    int paramPasses = 0;
    int selectTables = 0;
    int setData = 0;
    int triggers = 0;
    int destroyed = 0;
    const void* data = nullptr;
    std::uint32_t dataBytes = 0;
    void* buffer = nullptr;
    float phase = -1.0f;
};

// A module's own counters die with it, so destructions are counted here. It is one variable for
// the whole program, and tests set it to 0 before they count.
inline int gDestroyed = 0;

// Render writes a plain 1.0 and leaves the gain to the frame, which gets it in the constructor; a
// mode's block therefore reads 1.0 x gain.
template <OscModeId Id>
class ConstKernel : public Korvane::fw_dsp::OscModule<32, 96000, OscModeParamCount(Id)> {
    using Frame = Korvane::fw_dsp::OscModule<32, 96000, OscModeParamCount(Id)>;

public:
    explicit ConstKernel(const MappedParam* d) noexcept : Frame(d, OscModeGain(Id)) {}
    ~ConstKernel() override { ++gDestroyed; }

    void Init() noexcept override { ++counts.inits; }
    void Reset() noexcept override { ++counts.resets; }
    void ProcessParams() noexcept override { ++counts.paramPasses; }
    void Trigger(bool) noexcept override { ++counts.triggers; }
    void SetPhase(float p) noexcept override { counts.phase = p; }
    void SetBuffer(void* b, std::uint32_t) noexcept override { counts.buffer = b; }
    void Render(const float*, float* out) noexcept override
    {
        for (int i = 0; i < 32; ++i)
            out[i] = 1.0f;
    }
    void SelectTables() noexcept { ++counts.selectTables; }
    void SetData(const void* d, std::uint32_t bytes) noexcept
    {
        ++counts.setData;
        counts.data = d;
        counts.dataBytes = bytes;
    }

    Counts counts;
};

// Adds nothing to the adapter but a distinct type per Id, which CountsOf and the tests cast to.
template <OscModeId Id>
class ConstMode : public QuirvMode<ConstKernel<Id>> {
public:
    using QuirvMode<ConstKernel<Id>>::QuirvMode;
};

// Descriptor rows of the stand-ins: defaults 100 + row, linear unit range.
template <OscModeId Id>
inline const MappedParam* ConstRows() noexcept
{
    // Static storage keeps the returned pointer valid for as long as modes read through it. Five
    // rows are enough for a mode with three parameters or five.
    static const MappedParam rows[5] = {
        MappedParam{&Korvane::fw_dsp::kLinearMapping, &Korvane::fw_dsp::kUnitRange, 100},
        MappedParam{&Korvane::fw_dsp::kLinearMapping, &Korvane::fw_dsp::kUnitRange, 101},
        MappedParam{&Korvane::fw_dsp::kLinearMapping, &Korvane::fw_dsp::kUnitRange, 102},
        MappedParam{&Korvane::fw_dsp::kLinearMapping, &Korvane::fw_dsp::kUnitRange, 103},
        MappedParam{&Korvane::fw_dsp::kLinearMapping, &Korvane::fw_dsp::kUnitRange, 104},
    };
    return rows;
}

template <OscModeId Id>
inline void RegisterConst(OscModeRegistry& r)
{
    r.Register(Id, MakeOscModeFactory<ConstMode<Id>>(ConstRows<Id>()));
}

// The fold registers ids 0 to kOscModeCount - 1 in order, so it relies on OscModeId being numbered
// without gaps.
template <std::size_t... I>
inline void RegisterAllConst(OscModeRegistry& r, std::index_sequence<I...>)
{
    (RegisterConst<static_cast<OscModeId>(I)>(r), ...);
}

inline void RegisterAllConst(OscModeRegistry& r)
{
    RegisterAllConst(r, std::make_index_sequence<kOscModeCount>{});
}

// The counters of a module known to be ConstMode<Id>.
template <OscModeId Id>
inline Counts& CountsOf(IQuirvModule* m)
{
    // The cast is to a reference, so a module of another mode throws std::bad_cast instead of
    // yielding foreign counters.
    return dynamic_cast<ConstMode<Id>&>(*m).counts;
}

}  // namespace osc_test
