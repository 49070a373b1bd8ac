// The 48 kHz engine adapter: parameter scaling, the trigger latch, the
// engine's set-up inside the work buffer, the 2x interpolation, the output
// limiter and gain, and the block converters and pitch helpers it shares.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#include "ModelledTestUtil.h"
#include "osccommon/OscMode.h"
#include "oscmodelled/ModeledOsc.h"

namespace {

using namespace Korvane;
using modeled::ModeledEngineInputs;

// Engines end as members of their oscillators: the base is not deleted
// through, and has no virtual destructor.
static_assert(!std::has_virtual_destructor_v<modeled::Engine>);
static_assert(std::is_abstract_v<modeled::Engine>);

// Engine that records what the adapter gives it and renders a programmable
// block.
struct ProbeEngine : modeled::Engine {
    int inits = 0;
    int resets = 0;
    modeled::WorkBufferAllocator* allocator = nullptr;
    void* scratch = nullptr;
    // Init reads this size, so a different value has to be set before the mode's set-up runs. The
    // allocator test counts on 64: it expects 16384 - 64 bytes to stay free.
    std::size_t scratchBytes = 64;
    ModeledEngineInputs last{};
    std::uint8_t* enveloped = nullptr;
    // Render copies this by index with no bound of its own, so the block size must not exceed 16.
    // Values persist between blocks: filling it with 1 makes a step that then holds.
    float level[16] = {};
    std::size_t renderedSize = 0;

    void Init(modeled::WorkBufferAllocator* a) noexcept override
    {
        ++inits;
        allocator = a;
        scratch = a->Allocate(scratchBytes);
    }
    void Reset() noexcept override { ++resets; }
    void Render(const ModeledEngineInputs& in, float* out, float* aux, std::size_t size,
                std::uint8_t* env) noexcept override
    {
        last = in;
        enveloped = env;
        renderedSize = size;
        // The zero checks run in each test that renders, and on each block: the adapter has to
        // hand over both buffers cleared, even after a block that filled them.
        for (std::size_t i = 0; i < size; ++i) {
            EXPECT_EQ(out[i], 0.0f);
            EXPECT_EQ(aux[i], 0.0f);
            out[i] = level[i];
            aux[i] = 123.0f;  // discarded by the adapter
        }
    }
};

template <int Block, int Rate>
class ProbeKernel : public fw_dsp::ModeledOsc<Block, Rate, ProbeEngine> {
public:
    // With limiter 0 the samples pass unlimited: the ramp test gets values up to 34 through. Tests
    // that need the limiter pass a value above 0.
    explicit ProbeKernel(const fw_dsp::MappedParam* d, float gain = 2.0f, float limiter = 0.0f,
                         std::uint8_t enveloped = 0) noexcept
        : fw_dsp::ModeledOsc<Block, Rate, ProbeEngine>(d, gain, limiter, enveloped)
    {
    }
};

using ProbeMode = quirvel_main::QuirvMode<ProbeKernel<32, 96000>>;

// The buffer is aligned to 16 so that the first piece handed out starts exactly at its first byte.
// It is declared before the mode and so outlives it. Do not copy a Rig: the copy's m would still
// refer to the first Rig's mode.
struct Rig {
    alignas(16) std::uint8_t buffer[16384] = {};
    ProbeMode mode{nullptr};
    quirvel_main::IQuirvModule& m = mode;

    Rig()
    {
        m.SetBuffer(buffer, sizeof(buffer));
        m.ResetParams();
    }
    // One voice block, parameters before audio. Input and output are the same array, which callers
    // may leave uninitialised, so the result must not depend on what it held.
    void Block(float* out)
    {
        m.ProcessParams();
        m.Process(out, out);
    }
};

TEST(ModeledAdapter, ChangedRawValuesAreScaledByTheFractionOf65532)
{
    struct Case {
        std::uint16_t raw;
        float expected;
    };
    // The factor is 16385 / 2^30. 32766 x 16385 = 536870910, which as a float gives 0.5, so 32766
    // is the centre. 65535 lands just above 1, at 1.0000458, so engines must accept inputs
    // slightly past the top of the range.
    const Case cases[] = {{0, 0.0f}, {32766, 32766.0f * 16385.0f / 1073741824.0f}, {65532, 1.0f}, {65535, 1.0000458f}};
    for (const Case& c : cases) {
        Rig r;
        for (int i = 0; i < 3; ++i) {
            r.m.SetParam(i, c.raw);
            r.m.SetParamChanged(i, true);
        }
        r.m.ProcessParams();
        EXPECT_FLOAT_EQ(r.mode.inputs.param1, c.expected) << c.raw;
        EXPECT_FLOAT_EQ(r.mode.inputs.param2, c.expected) << c.raw;
        EXPECT_FLOAT_EQ(r.mode.inputs.param3, c.expected) << c.raw;
    }
}

TEST(ModeledAdapter, UnchangedParametersKeepTheirInputsAndFlagsAreCleared)
{
    Rig r;
    r.m.SetParam(0, 65535);
    // The raw value is stored, but with its flag lowered below it must not reach param2; otherwise
    // param2 would read 1.0000458 instead of 0.
    r.m.SetParam(1, 65535);
    r.m.SetParamChanged(1, false);  // ResetParams raised every flag; lower this one
    r.m.SetParamChanged(0, true);
    r.m.ProcessParams();
    EXPECT_FLOAT_EQ(r.mode.inputs.param1, 1.0000458f);
    // Flag 1 was cleared before the pass: param2 keeps its default input 0.
    EXPECT_EQ(r.mode.inputs.param2, 0.0f);
    // The pass above lowered the flags and SetParam does not raise them, so raw 0 is stored while
    // param1 keeps its earlier input.
    r.m.SetParam(0, 0);  // no changed flag: no effect
    r.m.ProcessParams();
    EXPECT_FLOAT_EQ(r.mode.inputs.param1, 1.0000458f);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(r.mode.IsParamChanged(i));
}

TEST(ModeledAdapter, TriggerRequestsGiveOneRisingEdgePerLatchCycle)
{
    // Sequence of per-update requests (Trigger(true) before the update or
    // not) and the expected trigger input of each update.
    struct Case {
        const char* name;
        std::vector<int> requests;
        std::vector<int> edges;
    };
    // The last two request rows differ in when the latch is free again. In {1, 0, 1} one update
    // without a request is enough for a second edge; in {1, 1, 0, 1} the repeated request holds
    // the latch longer, and the request at update 3 gives no edge.
    const Case cases[] = {
        {"single request", {1, 0, 0}, {1, 0, 0}},
        {"held request gives one edge", {1, 1, 1}, {1, 0, 0}},
        {"request, gap, request", {1, 0, 1}, {1, 0, 1}},
        {"two consecutive requests", {1, 1, 0, 1}, {1, 0, 0, 0}},
        {"no requests", {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        Rig r;
        for (std::size_t i = 0; i < c.requests.size(); ++i) {
            // A 0 makes no call at all. Trigger(false) would be a different case, since it
            // withdraws a pending request. Both lists of a case need the same length, as the loop
            // runs over requests and indexes edges.
            if (c.requests[i])
                r.m.Trigger(true);
            r.m.ProcessParams();
            EXPECT_EQ(r.mode.inputs.trigger, c.edges[i]) << c.name << " update " << i;
        }
    }
}

TEST(ModeledAdapter, NoteOffWithdrawsAPendingRequest)
{
    Rig r;
    r.m.Trigger(true);
    r.m.Trigger(false);
    r.m.ProcessParams();
    EXPECT_EQ(r.mode.inputs.trigger, 0);
}

TEST(ModeledAdapter, InitSetsTheAllocatorOnTheWorkBufferAndTheFixedAccent)
{
    Rig r;
    EXPECT_EQ(r.mode.engine.inits, 1);
    EXPECT_EQ(r.mode.engine.resets, 1);
    EXPECT_EQ(r.mode.inputs.accent, 0.81249994f);
    // The accent is the largest float below 0.8125, one step of 2^-24 under it. This check fails
    // if the constant is ever rounded up to 0.8125 itself.
    EXPECT_LT(r.mode.inputs.accent, 0.8125f);
    EXPECT_EQ(r.mode.allocator.Start(), r.buffer);
    EXPECT_EQ(r.mode.allocator.BytesTotal(), 16384u);
    EXPECT_EQ(r.mode.engine.scratch, static_cast<void*>(r.buffer));
    EXPECT_EQ(r.mode.allocator.BytesFree(), 16384u - 64u);

    // SelectTables sets the engine up again from the start of the buffer.
    r.m.SelectTables();
    // If the allocator were not rewound before the second Init, the scratch would start at buffer
    // + 64 and each table selection would use up more of the buffer.
    EXPECT_EQ(r.mode.engine.inits, 2);
    EXPECT_EQ(r.mode.engine.scratch, static_cast<void*>(r.buffer));
}

TEST(ModeledAdapter, ScratchThatDoesNotFitIsRefused)
{
    struct Case {
        std::size_t bufferBytes;
        std::size_t request;
        bool fits;
    };
    // An exact fit is accepted and one byte more is refused. The last case has a null buffer of
    // size 0, where even one byte must give null.
    const Case cases[] = {{16384, 16384, true}, {16384, 16385, false}, {128, 128, true}, {0, 1, false}};
    for (const Case& c : cases) {
        alignas(16) static std::uint8_t buffer[16384];
        modeled::WorkBufferAllocator a;
        a.Reset(c.bufferBytes ? buffer : nullptr, c.bufferBytes);
        void* p = a.Allocate(c.request);
        EXPECT_EQ(p != nullptr, c.fits) << c.bufferBytes << " " << c.request;
    }
    // Pieces start on 16-byte boundaries.
    alignas(16) static std::uint8_t buffer[64];
    modeled::WorkBufferAllocator a;
    a.Reset(buffer, sizeof(buffer));
    ASSERT_NE(a.Allocate(3), nullptr);
    void* second = a.Allocate(16);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(second) % 16u, 0u);
    // Padding counts as used: 3 bytes at offset 0, the next 16 at offset 16, so 32 of the 64
    // remain and 33 are refused. Without the padding 45 would remain and the request would fit.
    EXPECT_EQ(a.Allocate(33), nullptr);
}

TEST(ModeledAdapter, ResetRestartsTheEngineAndTheLimiterPeak)
{
    alignas(16) static std::uint8_t buffer[16384];
    ProbeMode limited(nullptr, 1.0f, 0.7f);
    quirvel_main::IQuirvModule& m = limited;
    m.SetBuffer(buffer, sizeof(buffer));
    m.ResetParams();
    // Set by hand to a value away from the starting 0.5, so that the check below sees Reset
    // restore it. Resets are compared as a difference because set-up has already made one.
    limited.limiter.peak = 3.0f;
    const int resets = limited.engine.resets;
    m.Reset();
    EXPECT_EQ(limited.engine.resets, resets + 1);
    EXPECT_EQ(limited.limiter.peak, 0.5f);
}

TEST(ModeledAdapter, EngineRendersSixteenSamplesInterpolatedToThirtyTwoTimesTheGain)
{
    Rig r;
    float out[32];
    // Engine output all zero: the block is zero.
    r.Block(out);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(r.mode.engine.renderedSize, 16u);

    // A step to 1 from the first sample on: sample 0 is the mean of the old
    // and new value, then the held values; all times the gain 2.
    for (float& v : r.mode.engine.level)
        v = 1.0f;
    r.Block(out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    for (int i = 1; i < 32; ++i)
        EXPECT_FLOAT_EQ(out[i], 2.0f) << i;

    // A ramp: odd samples are the engine samples, even samples the means.
    for (int k = 0; k < 16; ++k)
        r.mode.engine.level[k] = static_cast<float>(k + 2);
    // The mean at sample 0 reaches back into the previous block, whose last engine sample was 1:
    // out[0] = 2 x (1 + 2) / 2 = 3, out[1] = 4, out[2] = 5, up to out[31] = 34.
    r.Block(out);
    EXPECT_FLOAT_EQ(out[0], 2.0f * (1.0f + 2.0f) / 2.0f);
    for (int k = 0; k < 16; ++k)
        EXPECT_FLOAT_EQ(out[2 * k + 1], 2.0f * static_cast<float>(k + 2));
    for (int k = 1; k < 16; ++k)
        EXPECT_FLOAT_EQ(out[2 * k], 2.0f * (static_cast<float>(k + 1) + static_cast<float>(k + 2)) / 2.0f);
    // The carried sample is the engine's last value before the gain: 17, not 34. Storing the
    // scaled value would apply the gain twice to the first mean of the next block.
    EXPECT_EQ(r.mode.previousSample, 17.0f);
}

TEST(ModeledAdapter, EnginesReceiveTheNoteTheEnvelopedFlagAndNeverSeeABadNote)
{
    alignas(16) static std::uint8_t buffer[16384];
    ProbeMode modal(nullptr, 1.0f, 1.0f, 1);
    quirvel_main::IQuirvModule& m = modal;
    m.SetBuffer(buffer, sizeof(buffer));
    m.ResetParams();
    float out[32];
    struct Case {
        float hz, note, expected;
    };
    // In the first case the frequency does not belong to the note, which shows that the engine
    // gets the note itself and not one worked out from the hertz value. NaN and infinity become
    // note 0.
    const Case cases[] = {{1000.0f, 64.5f, 64.5f}, {0.0f, 0.0f, 0.0f}, {1.0f, NAN, 0.0f}, {1.0f, INFINITY, 0.0f}};
    for (const Case& c : cases) {
        m.SetPitch(c.hz, c.note);
        m.ProcessParams();
        m.Process(out, out);
        EXPECT_EQ(modal.engine.last.note, c.expected);
    }
    // The engine gets a pointer to the mode's own flag, not to a copy, so what an engine writes
    // there stays in the mode. The probe never writes it, hence the constructor's 1 is still
    // there.
    EXPECT_EQ(modal.engine.enveloped, &modal.envelopedFlag);
    EXPECT_EQ(modal.envelopedFlag, 1);
}

TEST(ModeledAdapter, ActiveFlagIsNotRecorded)
{
    Rig r;
    r.m.SetActive(true);
    EXPECT_FALSE(r.m.IsActive());
}

TEST(ModeledAdapter, ReloadDefaultsKeepsTheChangedFlags)
{
    static const fw_dsp::MappedParam rows[3] = {{&fw_dsp::kLinearMapping, &fw_dsp::kUnitRange, 100},
                                                {&fw_dsp::kLinearMapping, &fw_dsp::kUnitRange, 200},
                                                {&fw_dsp::kLinearMapping, &fw_dsp::kUnitRange, 300}};
    ProbeMode mode(rows);
    quirvel_main::IQuirvModule& m = mode;
    m.ResetParams();
    // Lowers the flags that ResetParams raised. Without this pass they would still be up at the
    // end and say nothing about ReloadDefaults, which restores the raw values only.
    m.ProcessParams();
    for (int i = 0; i < 3; ++i)
        m.SetParam(i, 7);
    m.ReloadDefaults();
    EXPECT_EQ(mode.GetParam(0), 100);
    EXPECT_EQ(mode.GetParam(2), 300);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(mode.IsParamChanged(i));
}

TEST(OutputLimiter, PassesQuietBlocksAtFourFifthsAndScalesLoudOnesByThePeak)
{
    modeled::OutputLimiter lim;
    float quiet[4] = {0.5f, -0.25f, 0.1f, 0.0f};
    lim.Process(quiet, 4, 1.0f);
    EXPECT_FLOAT_EQ(quiet[0], 0.4f);
    EXPECT_FLOAT_EQ(quiet[1], -0.2f);

    // A long loud stretch drives the peak above 1: output s / peak x 0.8.
    std::vector<float> loud(4000, 4.0f);
    // The pre-gain makes each sample 4 x 0.7 = 2.8. An output close to 0.8 therefore means that
    // the peak has settled close to 2.8 within the 4000 samples.
    lim.Process(loud.data(), loud.size(), 0.7f);
    EXPECT_GT(lim.peak, 1.0f);
    EXPECT_NEAR(loud.back(), 2.8f / lim.peak * 0.8f, 1e-5f);
    EXPECT_NEAR(loud.back(), 0.8f, 1e-3f);

    // Peak release is slow: 0.00002 of the distance per sample.
    const float before = lim.peak;
    float one = 0.0f;
    lim.Process(&one, 1, 1.0f);
    EXPECT_FLOAT_EQ(lim.peak, before + (0.0f - before) * 0.00002f);
}

TEST(OutputLimiter, NotANumberDoesNotStickInThePeak)
{
    modeled::OutputLimiter lim;
    float bad = NAN;
    // The peak is updated from its own previous value, so a NaN that got in would stay and spoil
    // each later sample. The output for the bad sample itself is not checked.
    lim.Process(&bad, 1, 1.0f);
    EXPECT_TRUE(std::isfinite(lim.peak));
    float ok = 0.5f;
    lim.Process(&ok, 1, 1.0f);
    EXPECT_TRUE(std::isfinite(ok));
}

TEST(BlockConverters, Q15ToFloatAndInPlace)
{
    std::int16_t in[32];
    // Full scale is 32767, not 32768: dividing by 32768 would give 0.99997, outside the tolerance
    // of the float comparison.
    for (int i = 0; i < 32; ++i)
        in[i] = static_cast<std::int16_t>(i % 2 ? -32767 : 32767);
    float out[32];
    modeled::ConvertQ15ToFloat<32>(in, out);
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ(out[i], i % 2 ? -1.0f : 1.0f);

    // Source and destination overlapping (16-bit samples at the start of the
    // float block): every input is read before it is overwritten.
    union {
        float f[32];
        std::int16_t s[64];
    } shared;
    for (int i = 0; i < 32; ++i)
        shared.s[i] = static_cast<std::int16_t>(i * 1000 - 16000);
    // Writing float i covers 16-bit samples 2i and 2i + 1. Going upwards, float 0 would destroy
    // sample 1 before it is read; going from the last sample down, only samples already read are
    // overwritten.
    modeled::ConvertQ15ToFloat<32>(shared.s, shared.f);
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ(shared.f[i], static_cast<float>(i * 1000 - 16000) * modeled::kQ15ToFloat) << i;
}

TEST(EnginePitchHelpers, NoteFrequencyAndSemitoneRatio)
{
    struct NoteCase {
        float note;
        double hz;
    };
    const NoteCase notes[] = {{69.0f, 440.0}, {57.0f, 220.0}, {81.0f, 880.0}, {21.0f, 27.5}, {69.5f, 440.0 * std::exp2(0.5 / 12.0)}};
    // The helper returns cycles per sample at 48 kHz, so note 69 is 440 / 48000 and the product is
    // back in hertz.
    for (const NoteCase& c : notes)
        EXPECT_NEAR(modeled::EngineNoteFrequency(c.note) * 48000.0, c.hz, c.hz * 1e-5) << c.note;

    struct RatioCase {
        float semitones;
        double ratio;
    };
    // 0.003 x 256 = 0.768 truncates to 0, giving ratio 1, while 0.5 x 256 = 128 is exact. 300 is
    // limited to 127 semitones, and NaN ends at the lower limit of -128 instead of spreading into
    // the phase increment.
    const RatioCase ratios[] = {{0.0f, 1.0}, {12.0f, 2.0}, {-24.0f, 0.25}, {7.0f, std::exp2(7.0 / 12.0)},
                                // fraction truncated to 1/256 semitone
                                {0.003f, 1.0}, {0.5f, std::exp2(0.5 / 12.0)}, {300.0f, std::exp2(127.0 / 12.0)},
                                {NAN, std::exp2(-128.0 / 12.0)}};
    for (const RatioCase& c : ratios)
        EXPECT_NEAR(modeled::SemitoneRatio(c.semitones), c.ratio, c.ratio * 1e-6) << c.semitones;
}

}  // namespace
