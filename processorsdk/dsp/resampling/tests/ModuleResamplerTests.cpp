#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libresample.h>

#include "framework/Module.h"
#include "resampling/ModuleResampler.h"

using namespace Korvane::dsp;

namespace {

// Copies input k % 2 to output k and records what each internal block saw.
class CopyChild : public UnitModule
{
public:
    static constexpr uint32_t kNumParams = 0;
    CopyChild() : UnitModule({}, {}, 2, 4) {}
    void Prepare(float rate, uint32_t block) override
    {
        preparedRate = rate;
        preparedBlock = block;
    }
    void DoReset(bool) override {}
    bool ProcessParams(ProcessContext&) override { return true; }
    bool Process(ProcessContext& c) override
    {
        ++blocks;
        frames = c.numFrames;
        syncOffsets.push_back(c.syncOffset);
        if (c.midiIn != nullptr)
            for (uint32_t i = 0; i < c.midiIn->count; ++i)
                notes.push_back({blocks, c.midiIn->events[i].message[1]});
        for (uint32_t k = 0; k < c.numOutputs; ++k) {
            if (c.outputs[k] == nullptr)
                continue;
            const float* in = c.inputs[k % 2];
            for (uint32_t i = 0; i < c.numFrames; ++i)
                c.outputs[k][i] = in != nullptr ? in[i] : 0.0f;
        }
        return true;
    }

    float preparedRate = 0.0f;
    uint32_t preparedBlock = 0;
    int blocks = 0;
    uint32_t frames = 0;
    std::vector<uint32_t> syncOffsets;
    std::vector<std::pair<int, uint8_t>> notes;  // (block number, note)
};

using Resampler = ModuleResampler<CopyChild>;

// Host channel of exactly n frames inside a larger allocation, starting at a
// deliberately unaligned address, with guard values on both sides.
class GuardedChannel
{
public:
    static constexpr float kGuard = 12345.0f;
    explicit GuardedChannel(uint32_t n) : n_(n), storage(n + 2 * kPad + 1, kGuard) {}
    float* data() { return storage.data() + kPad + 1; }  // +1: not 16-byte aligned
    bool GuardsIntact() const
    {
        for (uint32_t i = 0; i < kPad + 1; ++i)
            if (storage[i] != kGuard)
                return false;
        for (std::size_t i = kPad + 1 + n_; i < storage.size(); ++i)
            if (storage[i] != kGuard)
                return false;
        return true;
    }

private:
    static constexpr uint32_t kPad = 64;
    uint32_t n_;
    std::vector<float> storage;
};

struct Stream
{
    std::vector<float> out;  // output 0, concatenated over all calls
};

// Feeds a sine through the resampler in calls of the given frame counts
// (cycled), using exact-size guarded host buffers.
Stream RunSine(Resampler& r, double rate, double freq, double amp, std::size_t totalFrames,
               const std::vector<uint32_t>& callSizes, bool* guardsOk = nullptr)
{
    Stream s;
    std::size_t pos = 0;
    std::size_t call = 0;
    EngineMidiQueue midi;
    bool ok = true;
    while (pos < totalFrames) {
        const uint32_t n = callSizes[call++ % callSizes.size()];
        GuardedChannel in0(n), in1(n), o[4] = {GuardedChannel(n), GuardedChannel(n), GuardedChannel(n), GuardedChannel(n)};
        for (uint32_t i = 0; i < n; ++i) {
            in0.data()[i] = static_cast<float>(amp * std::sin(2.0 * M_PI * freq * static_cast<double>(pos + i) / rate));
            in1.data()[i] = 0.0f;
        }
        float* ins[2] = {in0.data(), in1.data()};
        float* outs[4] = {o[0].data(), o[1].data(), o[2].data(), o[3].data()};
        ProcessContext c;
        c.inputs = ins;
        c.outputs = outs;
        c.numInputs = 2;
        c.numOutputs = 4;
        c.numFrames = n;
        c.midiIn = &midi;
        r.Process(c);
        s.out.insert(s.out.end(), o[0].data(), o[0].data() + n);
        ok = ok && in0.GuardsIntact() && in1.GuardsIntact();
        for (auto& g : o)
            ok = ok && g.GuardsIntact();
        pos += n;
    }
    if (guardsOk != nullptr)
        *guardsOk = ok;
    return s;
}

double Rms(const std::vector<float>& v, std::size_t from, std::size_t to)
{
    double s = 0.0;
    for (std::size_t i = from; i < to; ++i)
        s += static_cast<double>(v[i]) * v[i];
    return std::sqrt(s / static_cast<double>(to - from));
}

// Frequency from the count of rising zero crossings and their span.
double MeasuredFrequency(const std::vector<float>& v, std::size_t from, double rate)
{
    std::vector<double> crossings;
    for (std::size_t i = from + 1; i < v.size(); ++i)
        if (v[i - 1] < 0.0f && v[i] >= 0.0f)
            crossings.push_back(static_cast<double>(i - 1) + v[i - 1] / (v[i - 1] - v[i]));
    if (crossings.size() < 2)
        return 0.0;
    return rate * static_cast<double>(crossings.size() - 1) / (crossings.back() - crossings.front());
}

struct RateCase
{
    float rate;
    uint32_t block;
    uint32_t inWidth;
    uint32_t outWidth;
    uint32_t latency;
    uint32_t inputCapacity;
    uint32_t outputCapacity;
};

const RateCase kRates[] = {
    {44100, 44, 28, 29, 70, 143, 132},     {48000, 48, 28, 28, 76, 144, 144},
    {88200, 88, 43, 28, 134, 143, 264},    {96000, 96, 46, 28, 147, 144, 288},
    {176400, 176, 76, 28, 265, 143, 528},  {192000, 192, 82, 28, 289, 144, 576},
    {352800, 352, 142, 28, 525, 143, 1056}, {384000, 384, 154, 28, 573, 144, 1152},
};

TEST(ModuleResampler, LatencyAndSizesForEveryHostRate)
{
    for (const auto& c : kRates) {
        Resampler r;
        r.Init(c.rate, c.block);
        EXPECT_EQ(r.GetLatency(), c.latency) << c.rate;
        EXPECT_EQ(r.converter.inputCapacity, c.inputCapacity) << c.rate;
        EXPECT_EQ(r.converter.outputCapacity, c.outputCapacity) << c.rate;
        // The child always runs at 48 kHz in 16-sample blocks.
        EXPECT_EQ(r.GetChildModule().preparedRate, 48000.0f);
        EXPECT_EQ(r.GetChildModule().preparedBlock, 16u);
    }
}

TEST(ModuleResampler, SineKeepsFrequencyAndLevelAtEveryHostRate)
{
    for (const auto& c : kRates) {
        Resampler r;
        r.Init(c.rate, c.block);
        const double freq = 1000.0, amp = 0.5;
        const std::size_t total = static_cast<std::size_t>(c.rate / 4);  // 250 ms
        const Stream s = RunSine(r, c.rate, freq, amp, total, {c.block});
        const std::size_t from = total / 4;
        EXPECT_NEAR(Rms(s.out, from, total), amp / std::sqrt(2.0), 0.01) << c.rate;
        EXPECT_NEAR(MeasuredFrequency(s.out, from, c.rate), freq, 0.5) << c.rate;
    }
}

// At 48 kHz the output is the input low-pass filtered and delayed by the two
// converters' filter widths (28 + 28 samples): not a copy, and never later
// than the reported latency.
TEST(ModuleResampler, At48kAnImpulseComesOutFilteredAndDelayed)
{
    Resampler r;
    r.Init(48000.0f, 48);
    EngineMidiQueue midi;
    std::vector<float> in(48), out0(48), out1(48), collected;
    float* ins[2] = {in.data(), in.data()};
    float* outs[4] = {out0.data(), out1.data(), out1.data(), out1.data()};
    for (int call = 0; call < 10; ++call) {
        std::fill(in.begin(), in.end(), 0.0f);
        if (call == 2)
            in[10] = 1.0f;  // host sample 106
        ProcessContext c;
        c.inputs = ins;
        c.outputs = outs;
        c.numInputs = 2;
        c.numOutputs = 4;
        c.numFrames = 48;
        c.midiIn = &midi;
        r.Process(c);
        collected.insert(collected.end(), out0.begin(), out0.end());
    }
    const auto peak = std::max_element(collected.begin(), collected.end());
    const int delay = static_cast<int>(peak - collected.begin()) - 106;
    EXPECT_EQ(delay, 56);
    EXPECT_LE(delay, static_cast<int>(r.GetLatency()));
    EXPECT_LT(*peak, 0.99f);  // filtered, not copied
    EXPECT_GT(*peak, 0.5f);
}

// Writes a click at the start of every internal block that carries a note:
// what the child makes of a note, with no input on its way.
class ClickChild : public UnitModule
{
public:
    static constexpr uint32_t kNumParams = 0;
    ClickChild() : UnitModule({}, {}, 2, 4) {}
    void Prepare(float, uint32_t) override {}
    void DoReset(bool) override {}
    bool ProcessParams(ProcessContext&) override { return true; }
    bool Process(ProcessContext& c) override
    {
        for (uint32_t k = 0; k < c.numOutputs; ++k)
            if (c.outputs[k] != nullptr)
                std::fill(c.outputs[k], c.outputs[k] + c.numFrames, 0.0f);
        if (c.midiIn != nullptr && c.midiIn->count > 0 && c.outputs[0] != nullptr)
            c.outputs[0][0] = 1.0f;
        return true;
    }
};

// A note handed to the call of one host block is heard where the output
// latency says, at every host rate: exactly at the rates whose host block
// carries whole internal blocks, within half an internal block elsewhere
// (what waits in the input moves the call's first internal block).
TEST(ModuleResampler, OutputLatencyIsWhereANoteOfTheChildIsHeard)
{
    const struct {
        float rate;
        uint32_t block;
        uint32_t latency;
        int tolerance;
    } cases[] = {{44100, 44, 63, 8}, {48000, 48, 28, 0}, {88200, 88, 125, 15}, {96000, 96, 56, 0},
                 {192000, 192, 112, 0}};
    for (const auto& c : cases) {
        for (int noteCall : {20, 33, 57}) {
            ModuleResampler<ClickChild> r;
            r.Init(c.rate, c.block);
            EXPECT_EQ(r.GetOutputLatency(), c.latency) << c.rate;
            EngineMidiQueue midi;
            std::vector<float> in(c.block, 0.0f), out0(c.block), out1(c.block), collected;
            float* ins[2] = {in.data(), in.data()};
            float* outs[4] = {out0.data(), out1.data(), out1.data(), out1.data()};
            for (int call = 0; call < noteCall + 40; ++call) {
                midi.count = 0;
                if (call == noteCall)
                    midi.PushShort(0x90, 60, 100, 0);
                ProcessContext pc;
                pc.inputs = ins;
                pc.outputs = outs;
                pc.numInputs = 2;
                pc.numOutputs = 4;
                pc.numFrames = c.block;
                pc.midiIn = &midi;
                r.Process(pc);
                collected.insert(collected.end(), out0.begin(), out0.end());
            }
            const auto peak = std::max_element(collected.begin(), collected.end());
            const int heard = static_cast<int>(peak - collected.begin()) - noteCall * static_cast<int>(c.block);
            EXPECT_NEAR(heard, static_cast<int>(c.latency), c.tolerance) << c.rate << " call " << noteCall;
        }
    }
}

TEST(ModuleResampler, InternalBlocksPerCall)
{
    {
        Resampler r;
        r.Init(48000.0f, 48);
        RunSine(r, 48000.0, 1000.0, 0.5, 48 * 100, {48});
        EXPECT_EQ(r.GetChildModule().blocks, 300);  // exactly three per call
        EXPECT_EQ(r.GetChildModule().frames, 16u);
    }
    {
        Resampler r;
        r.Init(44100.0f, 44);
        RunSine(r, 44100.0, 1000.0, 0.5, 44 * 1000, {44});
        const int blocks = r.GetChildModule().blocks;
        // About 47.9 internal samples per call: three blocks, now and then two.
        EXPECT_GE(blocks, 2980);
        EXPECT_LE(blocks, 2995);
    }
}

// Short blocks, odd frame counts and unaligned buffers: only the frames the
// call names are read and written, and the audio stays continuous.
TEST(ModuleResampler, ShortOddAndUnalignedBlocksStayInsideTheHostBuffers)
{
    struct Case
    {
        float rate;
        uint32_t block;
        std::vector<uint32_t> calls;
    } cases[] = {
        {48000, 48, {7}},
        {48000, 48, {1, 13, 31, 47, 3}},
        {44100, 44, {5, 43, 17, 2}},
        {96000, 96, {33, 1, 95, 11}},
        {48000, 48, {150, 49, 7}},  // longer than prepared: worked through in pieces
        {192000, 192, {500, 3}},
    };
    for (const auto& c : cases) {
        Resampler r;
        r.Init(c.rate, c.block);
        bool guardsOk = false;
        const std::size_t total = static_cast<std::size_t>(c.rate / 5);
        const Stream s = RunSine(r, c.rate, 1000.0, 0.5, total, c.calls, &guardsOk);
        EXPECT_TRUE(guardsOk) << c.rate << " first call " << c.calls[0];
        const std::size_t from = total / 2;
        EXPECT_NEAR(Rms(s.out, from, s.out.size()), 0.5 / std::sqrt(2.0), 0.01) << c.rate << " " << c.calls[0];
        EXPECT_NEAR(MeasuredFrequency(s.out, from, c.rate), 1000.0, 1.0) << c.rate << " " << c.calls[0];
    }
}

TEST(ModuleResampler, MissingChannelsGetNothingAndNothingCrashes)
{
    Resampler r;
    r.Init(48000.0f, 48);
    std::vector<float> out0(48, 7.0f);
    float* outs[1] = {out0.data()};
    ProcessContext c;
    c.inputs = nullptr;
    c.numInputs = 0;
    c.outputs = outs;
    c.numOutputs = 1;
    c.numFrames = 48;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(r.Process(c));
    for (float v : out0)
        EXPECT_EQ(v, 0.0f);
    EXPECT_GT(r.GetChildModule().blocks, 0);  // silence still drives the child
}

// A Prepare takes up the filter designed by an earlier one at the same
// ratio: prepared again and again, at the rate it had and at others in
// between (a factor of 1 with the unit-rate filter read off the kept design
// among them), a resampler gives after each Prepare the samples of one
// prepared once at that rate.
TEST(ModuleResampler, PreparedAgainGivesTheSamplesOfOnePreparedOnce)
{
    const struct {
        float rate;
        uint32_t block;
    } sequences[][4] = {{{48000.0f, 48}, {48000.0f, 48}, {44100.0f, 44}, {48000.0f, 48}},
                        {{44100.0f, 44}, {96000.0f, 96}, {44100.0f, 44}, {44100.0f, 44}}};
    for (const auto& sequence : sequences) {
        Resampler again;
        for (const auto& step : sequence) {
            SCOPED_TRACE(testing::Message() << "prepared at " << step.rate << " Hz");
            Resampler once;
            once.Init(step.rate, step.block);
            const Stream expected = RunSine(once, step.rate, 700.0, 0.5, 20 * step.block, {step.block});
            again.Init(step.rate, step.block);
            EXPECT_EQ(again.converter.UsesUnitRateFilter(), once.converter.UsesUnitRateFilter());
            const Stream got = RunSine(again, step.rate, 700.0, 0.5, 20 * step.block, {step.block});
            ASSERT_EQ(got.out.size(), expected.out.size());
            for (std::size_t i = 0; i < got.out.size(); ++i)
                ASSERT_EQ(got.out[i], expected.out[i]) << "sample " << i;
        }
    }
}

TEST(ModuleResampler, ResetReturnsToTheFreshState)
{
    Resampler fresh;
    fresh.Init(44100.0f, 44);
    const Stream expected = RunSine(fresh, 44100.0, 700.0, 0.5, 4400, {44});
    Resampler r;
    r.Init(44100.0f, 44);
    for (int resets = 0; resets < 2; ++resets) {
        RunSine(r, 44100.0, 3000.0, 0.8, 2000, {44});
        r.Reset(true);
        const Stream again = RunSine(r, 44100.0, 700.0, 0.5, 4400, {44});
        ASSERT_EQ(again.out.size(), expected.out.size());
        for (std::size_t i = 0; i < again.out.size(); ++i)
            ASSERT_EQ(again.out[i], expected.out[i]) << "reset " << resets << " sample " << i;
    }
    // Further resets flush the converters instead: still silence in, silence out.
    for (int resets = 0; resets < 3; ++resets) {
        RunSine(r, 44100.0, 3000.0, 0.8, 2000, {44});
        r.Reset(true);
    }
    const Stream silent = RunSine(r, 44100.0, 700.0, 0.0, 2200, {44});
    for (float v : silent.out)
        EXPECT_EQ(v, 0.0f);
}

// libresample itself, called as the resampler is specified to call it, with
// a child that copies its input: one high-quality converter per direction,
// primed with W zeros; per host call the block converted in, whole 16-sample
// blocks taken from the converted samples and converted back, and one host
// block of silence put ahead whenever less than a block is queued.
class DirectChain
{
public:
    explicit DirectChain(float rate) : inRatio(48000.0f / rate), outRatio(rate / 48000.0f)
    {
        in = Open(inRatio);
        out = Open(outRatio);
    }
    ~DirectChain()
    {
        resample_close(in);
        resample_close(out);
    }
    DirectChain(const DirectChain&) = delete;
    DirectChain& operator=(const DirectChain&) = delete;
    std::vector<float> Run(std::vector<float> x)
    {
        const std::size_t n = x.size();
        std::vector<float> mid(4 * n + 64), converted(4 * n + 64);
        int used = 0;
        const int m = resample_process(in, inRatio, x.data(), static_cast<int>(n), 0, &used, mid.data(),
                                       static_cast<int>(mid.size()));
        pending.insert(pending.end(), mid.begin(), mid.begin() + std::max(m, 0));
        const std::size_t u = pending.size() / 16 * 16;
        if (u > 0) {
            const int k = resample_process(out, outRatio, pending.data(), static_cast<int>(u), 0, &used,
                                           converted.data(), static_cast<int>(converted.size()));
            queue.insert(queue.end(), converted.begin(), converted.begin() + std::max(k, 0));
            pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(u));
        }
        if (queue.size() < n)
            queue.insert(queue.begin(), n, 0.0f);
        std::vector<float> y(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
        queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(n));
        return y;
    }

private:
    static void* Open(double ratio)
    {
        void* h = resample_open(1, ratio, ratio);
        std::vector<float> zeros(static_cast<std::size_t>(resample_get_filter_width(h)), 0.0f);
        float none = 0.0f;
        int used = 0;
        resample_process(h, ratio, zeros.data(), static_cast<int>(zeros.size()), 0, &used, &none, 0);
        return h;
    }
    double inRatio, outRatio;
    void* in;
    void* out;
    std::vector<float> pending, queue;
};

// Silence: converters whose history and input are all zero may be left
// alone only where that gives the very samples libresample gives (at 48 kHz,
// a factor of 1). The stream mixes bursts, silences longer and shorter than
// the filters' history, negative zeros, tiny and denormal values, and a reset.
TEST(ModuleResampler, SilentStretchesGiveLibresamplesOwnSamples)
{
    // Per host block: 0 silence, 1 noise burst, 2 negative zeros, 3 one tiny
    // value in silence, 4 one denormal in silence, 5 a burst ending at the
    // block's first sample; R resets both sides before the block.
    const std::string pattern = "0000100000200003000040510510000000000R000100005000";
    for (const auto& [rate, block] : {std::pair{48000.0f, 48u}, std::pair{44100.0f, 44u}}) {
        Resampler r;
        r.Init(rate, block);
        auto direct = std::make_unique<DirectChain>(rate);
        std::vector<float> in0(block), in1(block, 0.0f), out[4];
        for (auto& o : out)
            o.assign(block, 0.0f);
        float* ins[2] = {in0.data(), in1.data()};
        float* outs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
        EngineMidiQueue midi;
        uint32_t seed = 12345;
        for (std::size_t call = 0; call < pattern.size(); ++call) {
            if (pattern[call] == 'R') {
                r.Reset(true);
                direct = std::make_unique<DirectChain>(rate);
            }
            std::fill(in0.begin(), in0.end(), 0.0f);
            for (uint32_t i = 0; i < block; ++i) {
                seed = seed * 1664525u + 1013904223u;
                const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
                if (pattern[call] == '1' || (pattern[call] == '5' && i == 0))
                    in0[i] = noise;
                else if (pattern[call] == '2')
                    in0[i] = -0.0f;
            }
            if (pattern[call] == '3')
                in0[17] = 1e-30f;
            if (pattern[call] == '4')
                in0[40] = 1e-40f;
            ProcessContext c;
            c.inputs = ins;
            c.outputs = outs;
            c.numInputs = 2;
            c.numOutputs = 4;
            c.numFrames = block;
            c.midiIn = &midi;
            r.Process(c);
            const std::vector<float> expected = direct->Run(in0);
            for (uint32_t i = 0; i < block; ++i) {
                // Outputs 0 and 2 carry input 0, outputs 1 and 3 the silent input 1.
                ASSERT_EQ(std::memcmp(&out[0][i], &expected[i], sizeof(float)), 0)
                    << rate << " call " << call << " sample " << i;
                ASSERT_EQ(std::memcmp(&out[2][i], &expected[i], sizeof(float)), 0)
                    << rate << " call " << call << " sample " << i;
                ASSERT_EQ(out[1][i], 0.0f);
                ASSERT_EQ(out[3][i], 0.0f);
            }
        }
    }
}

// At 48 kHz the converters run one to one: whatever the host's block sizes,
// the signal and a reset midway, every sample is libresample's own.
TEST(ModuleResampler, At48kEveryBlockPatternGivesLibresamplesOwnSamples)
{
    const struct {
        const char* name;
        std::vector<uint32_t> sizes;  // cycled; 0 draws a random size
    } patterns[] = {{"1", {1}}, {"odd", {3, 17, 45, 1, 97, 333}}, {"32 to 4096", {32, 64, 128, 256, 512, 1024, 2048, 4096}},
                    {"random", {0}}};
    for (const auto& p : patterns) {
        SCOPED_TRACE(p.name);
        Resampler r;
        r.Init(48000.0f, 4096);
        ASSERT_TRUE(r.converter.UsesUnitRateFilter());
        auto direct = std::make_unique<DirectChain>(48000.0f);
        uint32_t seed = 2024;
        std::size_t pos = 0, call = 0;
        bool reset = false;
        while (pos < 120000) {
            uint32_t n = p.sizes[call++ % p.sizes.size()];
            if (n == 0) {
                seed = seed * 1664525u + 1013904223u;
                n = 1 + (seed >> 8) % 4096u;
            }
            if (!reset && pos >= 60000) {
                r.Reset(true);
                direct = std::make_unique<DirectChain>(48000.0f);
                reset = true;
            }
            // Silence, then noise of every scale down to denormals, large values.
            std::vector<float> in0(n), in1(n, 0.0f), out[4];
            for (uint32_t i = 0; i < n; ++i) {
                seed = seed * 1664525u + 1013904223u;
                const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
                const std::size_t t = pos + i;
                in0[i] = t % 30000 < 5000 ? 0.0f : t % 7000 < 500 ? noise * 1e-39f : t % 11000 < 300 ? noise * 1e30f
                                                                                                       : noise;
            }
            for (auto& o : out)
                o.assign(n, 0.0f);
            float* ins[2] = {in0.data(), in1.data()};
            float* outs[4] = {out[0].data(), out[1].data(), out[2].data(), out[3].data()};
            ProcessContext c;
            c.inputs = ins;
            c.outputs = outs;
            c.numInputs = 2;
            c.numOutputs = 4;
            c.numFrames = n;
            r.Process(c);
            const std::vector<float> expected = direct->Run(in0);
            ASSERT_EQ(std::memcmp(out[0].data(), expected.data(), n * sizeof(float)), 0) << "call " << call;
            ASSERT_EQ(std::memcmp(out[2].data(), expected.data(), n * sizeof(float)), 0) << "call " << call;
            pos += n;
        }
    }
}

// Outputs 2 and 3 read by the host or not, call by call ("-" unread, "r"
// read, "X" both sides reset, unread): the main outputs and every read call
// of outputs 2 and 3 give, bit for bit, what a resampler whose four outputs
// are all read gives. Where the converters run one to one (48 kHz), an unread
// output is not converted; elsewhere it is, as a read one.
TEST(ModuleResampler, AnUnreadOutputIsTakenUpAgainAsIfReadThroughout)
{
    const std::string pattern = "rrr-r--rrrr----------------------r-rrrr--X---rr---------------------------------rr";
    const struct {
        float rate;
        uint32_t block;
        bool pauses;
    } cases[] = {{48000.0f, 48, true}, {48000.0f, 256, true}, {48000.0f, 20, true}, {44100.0f, 44, false},
                 {96000.0f, 128, false}};
    for (const auto& t : cases) {
        SCOPED_TRACE(testing::Message() << t.rate << " Hz, host block " << t.block);
        Resampler r, reference;
        r.Init(t.rate, t.block);
        reference.Init(t.rate, t.block);
        std::vector<float> in0(t.block), in1(t.block), out[4], expected[4];
        for (int k = 0; k < 4; ++k) {
            out[k].assign(t.block, 0.0f);
            expected[k].assign(t.block, 0.0f);
        }
        float* ins[2] = {in0.data(), in1.data()};
        uint32_t seed = 777;
        double phase = 0.0;
        int pausedCalls = 0;
        for (std::size_t call = 0; call < pattern.size(); ++call) {
            SCOPED_TRACE(testing::Message() << "call " << call);
            if (pattern[call] == 'X') {
                r.Reset(true);
                reference.Reset(true);
            }
            for (uint32_t i = 0; i < t.block; ++i) {
                seed = seed * 1664525u + 1013904223u;
                in0[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
                in1[i] = static_cast<float>(0.7 * std::sin(phase));
                phase += 0.031;
            }
            const bool read = pattern[call] == 'r';
            float* outs[4] = {out[0].data(), out[1].data(), read ? out[2].data() : nullptr,
                              read ? out[3].data() : nullptr};
            float* all[4] = {expected[0].data(), expected[1].data(), expected[2].data(), expected[3].data()};
            for (auto [resampler, channels] : {std::pair{&r, outs}, std::pair{&reference, all}}) {
                ProcessContext c;
                c.inputs = ins;
                c.outputs = channels;
                c.numInputs = 2;
                c.numOutputs = 4;
                c.numFrames = t.block;
                resampler->Process(c);
            }
            for (int k = 0; k < 4; ++k) {
                if (k >= 2 && !read)
                    continue;
                ASSERT_EQ(std::memcmp(out[k].data(), expected[k].data(), t.block * sizeof(float)), 0) << "output " << k;
            }
            if (!read) {
                EXPECT_EQ(r.converter.IsOutputPaused(2), t.pauses);
                EXPECT_EQ(r.converter.IsOutputPaused(3), t.pauses);
                pausedCalls += r.converter.IsOutputPaused(2) ? 1 : 0;
            }
            EXPECT_FALSE(r.converter.IsOutputPaused(0));
            EXPECT_FALSE(reference.converter.IsOutputPaused(2));
        }
        // The noise reached the read outputs: the comparison is not one of silences.
        EXPECT_NE(expected[2][t.block / 2], 0.0f);
        if (t.pauses) {
            EXPECT_GT(pausedCalls, 40);
        }
    }
}

TEST(ModuleResampler, MidiOfABlocklessCallReachesTheNextCallFirst)
{
    Resampler r;
    r.Init(48000.0f, 48);
    std::vector<float> in(48, 0.0f), out(48);
    float* ins[2] = {in.data(), in.data()};
    float* outs[4] = {out.data(), out.data(), out.data(), out.data()};
    EngineMidiQueue midi;
    ProcessContext c;
    c.inputs = ins;
    c.outputs = outs;
    c.numInputs = 2;
    c.numOutputs = 4;
    c.midiIn = &midi;

    // 4 frames give fewer than 16 internal samples: no internal block runs.
    midi.PushShort(0x90, 60, 100);
    c.numFrames = 4;
    r.Process(c);
    EXPECT_EQ(r.GetChildModule().blocks, 0);

    midi.Clear();
    midi.PushShort(0x90, 64, 100);
    c.numFrames = 44;
    r.Process(c);
    const auto& notes = r.GetChildModule().notes;
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].first, 1);
    EXPECT_EQ(notes[0].second, 60);
    EXPECT_EQ(notes[1].first, 1);
    EXPECT_EQ(notes[1].second, 64);

    // A later call delivers only its own events, never the carried ones again.
    midi.Clear();
    midi.PushShort(0x90, 67, 100);
    r.Process(c);
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[2].second, 67);
    EXPECT_EQ(midi.count, 0u);  // the host's own queue is left empty
}

// A note is handed to the internal block its host frame falls in, not to the
// first block of the call: at 48 kHz an internal block is 16 host frames, at
// 96 kHz 32; frames past the call's last block go to that block.
TEST(ModuleResampler, MidiLandsInTheInternalBlockOfItsFrame)
{
    const struct {
        float rate;
        uint32_t block;
        std::vector<int32_t> frames;
        std::vector<int> blocks;  // block number (from 1) each note reaches
    } cases[] = {
        {48000.0f, 48, {0, 15, 16, 31, 40, 47}, {1, 1, 2, 2, 3, 3}},
        {96000.0f, 96, {0, 31, 32, 64, 95}, {1, 1, 2, 3, 3}},
        {48000.0f, 48, {60}, {3}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(::testing::Message() << t.rate << " Hz, frames from " << t.frames.front());
        Resampler r;
        r.Init(t.rate, t.block);
        std::vector<float> in(t.block, 0.0f), out(t.block);
        float* ins[2] = {in.data(), in.data()};
        float* outs[4] = {out.data(), out.data(), out.data(), out.data()};
        EngineMidiQueue midi;
        ProcessContext c;
        c.inputs = ins;
        c.outputs = outs;
        c.numInputs = 2;
        c.numOutputs = 4;
        c.numFrames = t.block;
        c.midiIn = &midi;
        for (size_t i = 0; i < t.frames.size(); ++i)
            midi.PushShort(0x90, static_cast<uint8_t>(60 + i), 100, t.frames[i]);
        r.Process(c);
        EXPECT_EQ(r.GetChildModule().blocks, 3);
        const auto& notes = r.GetChildModule().notes;
        ASSERT_EQ(notes.size(), t.frames.size());
        for (size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].second, 60 + i);
            EXPECT_EQ(notes[i].first, t.blocks[i]) << "frame " << t.frames[i];
        }
        EXPECT_EQ(midi.count, 0u);
    }
}

TEST(ModuleResampler, SyncOffsetLandsInItsInternalBlock)
{
    Resampler r;
    r.Init(48000.0f, 48);
    std::vector<float> in(48, 0.0f), out(48);
    float* ins[2] = {in.data(), in.data()};
    float* outs[4] = {out.data(), out.data(), out.data(), out.data()};
    ProcessContext c;
    c.inputs = ins;
    c.outputs = outs;
    c.numInputs = 2;
    c.numOutputs = 4;
    c.numFrames = 48;
    c.syncOffset = 20;
    c.syncPosition = 4.0f;
    r.Process(c);
    const auto& s = r.GetChildModule().syncOffsets;
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0], 0u);
    EXPECT_EQ(s[1], 4u);  // 20 -> block 1, offset 4
    EXPECT_EQ(s[2], 0u);
}

} // namespace
