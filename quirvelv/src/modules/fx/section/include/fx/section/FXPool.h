// The effect section's signal path at 48 kHz in 16-sample blocks: the seven
// panned sources summed onto a stereo bus, three effect slots in series with
// their sends, and the master stage (level, mono, look-ahead limiter, clip,
// fade). Everything is built before audio runs; nothing here allocates,
// frees or locks while processing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "fx/common/BaseModule.h"
#include "fx/common/DummyFX.h"
#include "fx/common/EffectLfo.h"
#include "fx/common/FXArenas.h"
#include "fx/common/FXSmoothers.h"
#include "fx/common/FXTypes.h"
#include "fx/common/IQuirvFXModule.h"
#include "fx/common/MacroModule.h"
#include "fx_types2/Dattorro.h"

namespace Korvane::quirvel_fx {

inline constexpr int kFxBlock = 16;
inline constexpr int kFxSlots = 3;
inline constexpr int kFxSources = 7;

// Each of a block's kFxBlock values as std::clamp(value, -1, 1) gives it.
void ClampToFullScale(float* x) noexcept;

// Builds one effect instance (see FXTypes.h); the default builder asks the
// linked effect libraries.
using FXBuilder = FXBuildResult (*)(const FXBuildRequest& request);
FXBuildResult BuildLinkedFxType(const FXBuildRequest& request);

using StereoBlock = float[2][kFxBlock];

// Parameter groups of the master, the bus and the slots: their 16-bit
// parameters by index.
struct MasterParams {
    enum Param : int { kLevel = 0, kFade = 1, kMono = 2 };
};
struct FXBusParams {
    enum Param : int { kType1 = 0, kType2 = 1, kType3 = 2, kReverbRouting = 3, kDelayRouting = 4 };
};
struct FXSlotParams {
    enum Param : int { kMacro0 = 0, kMacro1 = 1, kMacro2 = 2, kMacro3 = 3, kEnable = 4, kSendRouting = 5 };
};

// ---------------------------------------------------------------------------
// Master stage.
template <int Block, int Rate>
class Master;

template <>
class Master<16, 48000> : public fw_dsp::FxBaseModule<2, 2, 16, 3, float>, public MasterParams {
public:
    static constexpr int kLookAhead = 144;          // samples of limiter delay
    static constexpr int kRing = kLookAhead + 1;    // ring length

    Master();

    void Init() override {}
    // The fade jumps to its target, the limiter is cleared.
    void Reset() override;
    // In place: buffers[0], buffers[1] (inputs and outputs are the same pair).
    void Process(float* const* inputs, float* const* outputs) override;
    void ProcessParams() override;

    struct LimiterChannel {
        float envelope = 0.0f;
        float reduction = 0.0f;  // dB, 0 or negative
        float ring[kRing] = {};
        int position = 0;
        // Known to hold only +0 in every ring cell (false: not known).
        bool ringSilent = true;
        // The gain of the reduction of bits gainReduction, once known.
        bool gainKnown = false;
        std::uint32_t gainReduction = 0;
        float gain = 0.0f;
    };

    float levelGain = 0.25f;  // the stage multiplies by 4 x levelGain
    SmootherLPF<float, 48000, 1> fade{0.015f, 0.0f};
    float fadeGain[16] = {};
    bool mono = false;
    LimiterChannel limiter[2];
    // false: every sample goes through the limiter, even a silent block on a
    // channel at rest (the path the shortcut is checked against).
    bool limiterShortcut = true;
    // Channel blocks the shortcut passed by.
    std::uint64_t limiterRests = 0;

private:
    float Limit(LimiterChannel& ch, float x) noexcept;
    // Limit with the level and the gain worked out only where they can
    // change: the same output and state.
    float LimitQuick(LimiterChannel& ch, float x) noexcept;
    // Limits one channel's block in place.
    void LimitBlock(LimiterChannel& ch, float* x) noexcept;
};

// ---------------------------------------------------------------------------
// One effect slot.
template <int Block, int Rate>
class FXSlot;

template <>
class FXSlot<16, 48000> : public fw_dsp::FxBaseModule<3, 2, 16, 6, float>, public FXSlotParams {
public:

    FXSlot();

    // Runs Init on the current module.
    void Init() override;
    // Resets the current module; the send smoother jumps to its target.
    void Reset() override;
    void ProcessParams() override;

    // One block: input pair, bus pair, auxiliary input, output pair, send pair,
    // return pair (each channel 16 samples). The input pair may be scaled in
    // place by the effect's input gain.
    void Run(float* const* input, float* const* bus, float* aux, float* const* output, float* const* send,
             float* const* ret) noexcept;

    // True while the slot holds a placeholder (its own or the pool's).
    bool OnPlaceholder() const noexcept { return current == &ownPlaceholder || current == columnPlaceholder; }

    IQuirvFXModule* current = nullptr;
    QuirvDummyFX<16, 48000> ownPlaceholder;
    IQuirvFXModule* columnPlaceholder = nullptr;  // the pool's placeholder of this column
    bool bypass = false;
    bool sendMode = false;
    float dry[2][16] = {};
    SmootherLPF<float, 48000, 1> sendLevel{0.01f, 1.0f};
    float sendGain[16];
    float sendTarget = 1.0f;
};

// ---------------------------------------------------------------------------
// The three slots in series with their sends.
template <int Block, int Rate>
class FXBus;

template <>
class FXBus<16, 48000> : public fw_dsp::FxBaseModule<3, 2, 16, 5, float>, public FXBusParams {
public:
    using Table = std::array<std::array<IQuirvFXModule*, kFxSlots>, kFxTypeCount>;

    FXBus();

    void Init() override;
    void Reset() override;
    void ProcessParams() override;
    // bus pair, auxiliary, output pair.
    void Process(const float* const* busIn, float* aux, float* const* out) noexcept;

    // Installs `type` in slot k (or its placeholder while the instance is in
    // use); `pending` is the slot's type-change-pending flag.
    void SetSlotType(int k, int type, bool& pending);

    FXSlot<16, 48000> slots[kFxSlots];
    const Table* table = nullptr;
    IQuirvFXModule* placeholders[kFxSlots] = {};
    bool pending[kFxSlots] = {};
    bool isReverb[kFxSlots] = {};
    bool isDelay[kFxSlots] = {};
    bool reverbRouting = false;
    bool delayRouting = false;
    float busGains[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    float chainIn[2][16] = {};
    float sends[kFxSlots][2][16] = {};
    float returns[kFxSlots][2][16] = {};
    float outputs[kFxSlots][2][16] = {};
};

// ---------------------------------------------------------------------------
// The pool: sources, bus, slots, master and every effect instance.
template <int Block, int Rate>
class FXPool;

// The effect engine as a whole; it names the allocator of the engine arena.
template <int Block, int Rate>
class FXEngine;

template <>
class FXPool<16, 48000> {
public:
    // Name the allocators of the single-instance and triple-instance arenas.
    struct D1MemoryAllocation;
    struct D3MemoryAllocation;

    explicit FXPool(FXBuilder builder = &BuildLinkedFxType);
    FXPool(const FXPool&) = delete;
    FXPool& operator=(const FXPool&) = delete;
    ~FXPool();

    // external: a stereo pair replacing the bus (both null: none); aux: the
    // auxiliary mono input; out: the output pair; sources: 7 mono blocks;
    // levels and pans: 7 values each (pan -1..1).
    void Process(const float* const* external, const float* aux, float* const* out, const float* const* sources,
                 const float* levels, const float* pans) noexcept;
    // Resets every effect instance and the master and clears the pool's own
    // buffers.
    void Reset() noexcept;
    // Initialises every instance in the fixed order, then the bus and master.
    void InitAll();

    // Effect instances of a type (three entries; shared types repeat one).
    IQuirvFXModule* Instance(int type, int column) const noexcept { return table[type][column]; }
    EffectLfo* LfoOf(int type, int column) const noexcept { return lfos[type][column]; }
    bool HasEffect(int type) const noexcept { return table[type][0] != &columnPlaceholders[0]; }

    // The four arenas and their allocators.
    quirvel_main::ModuleArena<16, kEngineArenaBytes> engineArena;
    quirvel_main::ModuleArena<16, kReverbArenaBytes> reverbArena;
    quirvel_main::ModuleArena<16, kSingleArenaBytes> singleArena;
    quirvel_main::ModuleArena<16, kTripleArenaBytes> tripleArena;
    quirvel_main::ModuleAllocator<16, FXEngine<16, 48000>> engineAllocator{engineArena};
    quirvel_main::ModuleAllocator<16, fw_dsp::Dattorro<16, 48000, 9>::DelayLineAllocation> reverbAllocator{reverbArena};
    quirvel_main::ModuleAllocator<16, D1MemoryAllocation> singleAllocator{singleArena};
    quirvel_main::ModuleAllocator<16, D3MemoryAllocation> tripleAllocator{tripleArena};

    Master<16, 48000> master;
    FXBus<16, 48000> bus;
    FXBus<16, 48000>::Table table{};
    std::array<std::array<EffectLfo*, kFxSlots>, kFxTypeCount> lfos{};
    QuirvDummyFX<16, 48000> columnPlaceholders[kFxSlots];
    std::vector<std::unique_ptr<IQuirvFXModule>> owned;  // filled at construction only

    // Whole blocks, on vector boundaries.
    alignas(16) float stereoBus[2][16] = {};
    alignas(16) float auxCopy[16] = {};
    alignas(16) float output[2][16] = {};
    alignas(16) float sourceBuffers[kFxSources][2][16] = {};
    float previousGains[kFxSources][2] = {};  // left, right
    // Sources of silent blocks are not scaled (their products add only
    // zeros to the bus sum): their buffers hold +0 instead. Cleared for
    // tests that compare against the full products.
    bool skipSilentSources = true;
    static_assert(kFxSources == 7, "one flag a source below");
    bool sourceZero[kFxSources] = {true, true, true, true, true, true, true};  // buffer all +0
    // Per source, the last pan angle and the pan law's sines of it.
    struct PanSines {
        float angle = 0.0f;
        float right = 0.0f;
        float left = 0.0f;
        bool valid = false;
    };
    PanSines panSines[kFxSources];
    float busGain = 1.0f;
    float auxGain = 1.0f;
    float spread = 0.0f;
    int spreadPattern = 0;
};

}  // namespace Korvane::quirvel_fx
