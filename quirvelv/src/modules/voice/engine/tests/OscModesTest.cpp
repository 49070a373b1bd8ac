// The voices playing the registered oscillator modes: pitch of a held note
// on each slot, oscillator 2's processors working on oscillator 1's signal,
// no allocation when types switch.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "EngineRig.h"
#include "voiceengine/EngineOscModes.h"

namespace {
// Heap calls of this test binary while counting is on.
std::atomic<bool> gCounting{false};
std::atomic<long> gHeapCalls{0};
}  // namespace

void* operator new(std::size_t n)
{
    if (gCounting.load(std::memory_order_relaxed))
        gHeapCalls.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n != 0 ? n : 1))
        return p;
    throw std::bad_alloc();
}
// A replaced operator delete hands back what the replaced operator new took
// from malloc; GCC cannot see that pairing.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    if (p != nullptr && gCounting.load(std::memory_order_relaxed))
        gHeapCalls.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
#pragma GCC diagnostic pop
// The array and nothrow forms: quirvelv/tests/support/AllocationForms.cpp.

namespace Korvane::quirvel_main::test {
namespace {

constexpr double kRate = 96000.0;
// 300 blocks: 0.1 s, a DFT bin every 10 Hz (440 Hz is bin 44).
constexpr int kBlocks = 300;
constexpr int kSamples = kBlocks * 32;


double Rms(const std::vector<float>& x)
{
    double s = 0.0;
    for (float v : x)
        s += static_cast<double>(v) * v;
    return std::sqrt(s / static_cast<double>(x.size()));
}

// The lowest spectral peak (Hann window, 10 Hz bins up to 4 kHz) that
// reaches a fifth of the strongest one: the fundamental.
double Fundamental(const std::vector<float>& x)
{
    const int n = static_cast<int>(x.size());
    constexpr int kBins = 400;
    const double pi = std::acos(-1.0);
    std::vector<double> mag(kBins + 1, 0.0);
    double mean = 0.0;
    for (float v : x)
        mean += v;
    mean /= n;
    for (int k = 1; k <= kBins; ++k) {
        double re = 0.0, im = 0.0;
        for (int i = 0; i < n; ++i) {
            const double w = 0.5 - 0.5 * std::cos(2.0 * pi * i / (n - 1));
            const double a = 2.0 * pi * k * i / n;
            re += (x[i] - mean) * w * std::cos(a);
            im -= (x[i] - mean) * w * std::sin(a);
        }
        mag[k] = std::hypot(re, im);
    }
    double top = 0.0;
    for (int k = 1; k <= kBins; ++k)
        top = std::max(top, mag[k]);
    for (int k = 2; k < kBins; ++k)
        if (mag[k] >= 0.2 * top && mag[k] >= mag[k - 1] && mag[k] >= mag[k + 1])
            return k * kRate / n;
    return 0.0;
}

// Voice 0 holds note 69; `signal` selects what is recorded after a settling
// time: the voice output (0) or the voice's oscillator-2 block (2).
struct HeldNote {
    EngineRig rig;
    std::vector<float> out;

    void Play(int signal = 0)
    {
        rig.Prepare();
        rig.NoteOn(0, 69);
        rig.Blocks(60);
        out.clear();
        for (int b = 0; b < kBlocks; ++b) {
            rig.Block();
            const float* s = signal == 2 ? rig.engine->VoiceAt(0).Osc2Buffer() : rig.engine->buffers.signal[0];
            out.insert(out.end(), s, s + 32);
        }
    }
};

TEST(VoiceOscModes, EveryModeIsRegisteredOnce)
{
    const OscModeRegistry& r = EngineOscModes();
    EXPECT_EQ(&r, &EngineOscModes());
    for (int m = 0; m < kOscModeCount; ++m)
        EXPECT_TRUE(r.IsBuilt(static_cast<OscModeId>(m))) << kOscModes[m].className;
    EngineRig rig;
    for (int slot = 0; slot < 2; ++slot)
        for (int t = 0; t < TypeModuleSet::TypeCount(slot); ++t)
            EXPECT_TRUE(rig.engine->VoiceAt(5).Types().IsBuilt(slot, t)) << slot << " " << t;
    // Separate objects per voice and per slot.
    EXPECT_NE(rig.engine->VoiceAt(0).Types().Get(0, 0), rig.engine->VoiceAt(1).Types().Get(0, 0));
    EXPECT_NE(rig.engine->VoiceAt(0).Types().Get(0, 0), rig.engine->VoiceAt(0).Types().Get(1, 0));
}

struct PitchCase {
    int slot;  // 0: oscillator 1, 1: oscillator 2
    int type;
    const char* name;
    std::int16_t param1 = 0;  // engine word of the slot's Param1
};

// Pitched oscillator types: a held A4 sounds at 440 Hz on either slot (the
// virtual-analog second oscillator's interval at its centre, 0 semitones).
const PitchCase kPitchCases[] = {
    {0, 0, "basic waves"},  {0, 1, "super wave"},         {0, 4, "virtual analog", 8192},
    {0, 5, "waveshaper"},   {0, 11, "bass"},              {0, 12, "saw-x"},
    {0, 13, "harm"},        {1, 0, "basic waves"},        {1, 1, "super wave"},
    {1, 4, "virtual analog", 8192}, {1, 12, "bass"},      {1, 13, "saw-x"},
    {1, 14, "harm"},
};

TEST(VoiceOscModes, HeldNoteSoundsAtItsPitchOnEitherSlot)
{
    for (const PitchCase& c : kPitchCases) {
        HeldNote h;
        auto& b = h.rig.base;
        if (c.slot == 0) {
            b[W(SP::Osc1_Type)] = TypeWord(c.type, 24);
            b[W(SP::Osc1_Param1)] = c.param1;
            b[W(SP::Osc1_Volume)] = 16383;
            b[W(SP::Osc2_Volume)] = 0;
        } else {
            b[W(SP::Osc2_Type)] = TypeWord(c.type, 30);
            b[W(SP::Osc2_Param1)] = c.param1;
            b[W(SP::Osc1_Volume)] = 0;
            b[W(SP::Osc2_Volume)] = 16383;
        }
        h.Play();
        auto& voice = h.rig.engine->VoiceAt(0);
        ASSERT_EQ(c.slot == 0 ? voice.Slot1Type() : voice.Slot2Type(), c.type) << c.name;
        ASSERT_TRUE(voice.Types().IsBuilt(c.slot, c.type)) << c.name;
        EXPECT_GT(Rms(h.out), 0.01) << c.name << " slot " << c.slot + 1;
        EXPECT_NEAR(Fundamental(h.out), 440.0, 10.0) << c.name << " slot " << c.slot + 1;
    }
}

TEST(VoiceOscModes, ProcessorsOnOscillatorTwoWorkOnOscillatorOne)
{
    // Oscillator 1 plays basic waves; oscillator 2's types 16-20 take its block.
    const int processors[] = {16, 17, 18, 19, 20};
    for (int type : processors) {
        std::vector<float> with, without;
        for (int level : {16383, 0}) {
            HeldNote h;
            auto& b = h.rig.base;
            b[W(SP::Osc1_Type)] = TypeWord(0, 24);
            b[W(SP::Osc1_Volume)] = static_cast<std::int16_t>(level);
            b[W(SP::Osc2_Type)] = TypeWord(type, 30);
            b[W(SP::Osc2_Volume)] = 16383;
            for (int i = 0; i < 3; ++i)
                b[W(SP::Osc2_Param1) + i] = 8192;
            h.Play(2);
            ASSERT_EQ(h.rig.engine->VoiceAt(0).Slot2Type(), type);
            ASSERT_TRUE(h.rig.engine->VoiceAt(0).FeedsOsc2()) << type;
            (level != 0 ? with : without) = h.out;
        }
        // It sounds only when oscillator 1 does, and keeps oscillator 1's
        // period: its lowest strong partial is a harmonic of 440 Hz (a
        // filter may favour an upper one).
        EXPECT_GT(Rms(with), 0.01) << type;
        EXPECT_LT(Rms(without), 1e-3) << type;
        const double f = Fundamental(with);
        EXPECT_GT(f, 400.0) << type;
        EXPECT_NEAR(std::remainder(f, 440.0), 0.0, 10.0) << type << " " << f;
    }
}

TEST(VoiceOscModes, ProcessorChangesOscillatorOnesSignal)
{
    // The voice output with oscillator 2's share at 0 is oscillator 1 alone;
    // with the share full, what oscillator 2 made of it. Every processing
    // type (and FM/ring modulation) changes the signal.
    const int types[] = {15, 16, 17, 18, 19, 20};
    for (int type : types) {
        std::vector<float> dry, wet;
        for (int share : {0, 16383}) {
            HeldNote h;
            auto& b = h.rig.base;
            b[W(SP::Osc1_Type)] = TypeWord(0, 24);
            b[W(SP::Osc2_Type)] = TypeWord(type, 30);
            b[W(SP::Osc2_Volume)] = static_cast<std::int16_t>(share);
            for (int k = 0; k < 3; ++k)
                b[W(SP::Osc2_Param1) + k] = 12000;
            h.Play();
            (share != 0 ? wet : dry) = h.out;
        }
        ASSERT_GT(Rms(dry), 0.01) << type;
        double diff = 0.0;
        for (int k = 0; k < kSamples; ++k)
            diff += std::fabs(wet[k] - dry[k]);
        EXPECT_GT(diff / kSamples, 0.05 * Rms(dry)) << type;
        EXPECT_GT(Rms(wet), 0.001) << type;
    }
}

TEST(VoiceOscModes, TypeSwitchingNeverAllocates)
{
    EngineRig rig;
    rig.Prepare();
    rig.NoteOn(0, 69);
    rig.NoteOn(3, 57);
    rig.Blocks(4);
    // The counter sees this binary's heap calls.
    gHeapCalls = 0;
    gCounting = true;
    ::operator delete(::operator new(8));
    gCounting = false;
    ASSERT_EQ(gHeapCalls.load(), 2);

    gHeapCalls = 0;
    gCounting = true;
    for (int t = 0; t < 30; ++t) {
        rig.base[W(SP::Osc1_Type)] = TypeWord(t % 24, 24);
        rig.base[W(SP::Osc2_Type)] = TypeWord(t, 30);
        rig.base[W(SP::Gen_NoteMode)] = static_cast<std::int16_t>((t / 10) * 4096);
        rig.Blocks(2);
    }
    gCounting = false;
    EXPECT_EQ(gHeapCalls.load(), 0);
    EXPECT_EQ(rig.engine->VoiceAt(0).Slot1Type(), 5);
}

TEST(VoiceOscModes, SwitchingAwayAndBackKeepsThePitch)
{
    // From a sounding type to another and back: the first type sounds again
    // at the note's pitch.
    HeldNote h;
    auto& b = h.rig.base;
    b[W(SP::Osc2_Volume)] = 0;
    h.Play();
    b[W(SP::Osc1_Type)] = TypeWord(12, 24);
    h.rig.Blocks(10);
    b[W(SP::Osc1_Type)] = TypeWord(0, 24);
    h.Play();
    EXPECT_GT(Rms(h.out), 0.01);
    EXPECT_NEAR(Fundamental(h.out), 440.0, 10.0);
}

TEST(VoiceOscModes, SampleMemoryReachesTheBoundModules)
{
    // A wavetable in the shared memory: the wavetable type sounds once the
    // views are refreshed, and stays silent without data.
    for (bool loaded : {false, true}) {
        HeldNote h;
        h.rig.base[W(SP::Osc1_Type)] = TypeWord(15, 24);
        h.rig.base[W(SP::Osc2_Volume)] = 0;
        if (loaded) {
            // Four frames of 512 signed 32-bit samples: a sine.
            auto* s = reinterpret_cast<std::int32_t*>(h.rig.sampleBytes.data());
            for (int i = 0; i < 4 * 512; ++i)
                s[i] = static_cast<std::int32_t>(std::sin(2.0 * std::acos(-1.0) * (i % 512) / 512.0) * 1.0e9);
            h.rig.samples.length = 4 * 512 * 4;
            h.rig.samples.read = h.rig.sampleBytes.data();
            h.rig.samples.valid = 1;
        }
        h.rig.Prepare();
        h.rig.engine->RefreshSampleMemoryViews();
        h.Play();
        if (loaded) {
            EXPECT_GT(Rms(h.out), 0.01);
            EXPECT_NEAR(Fundamental(h.out), 440.0, 10.0);
        } else {
            EXPECT_LT(Rms(h.out), 1e-4);
        }
    }
}

struct FreeRunCase {
    int slot;
    int type;
    const char* name;
};

// Every oscillator that can run free (the wavetable with a table loaded; the
// FM/ring type on oscillator 2 modulated by oscillator 1's basic waves).
const FreeRunCase kFreeRunCases[] = {
    {0, 0, "basic waves"}, {0, 1, "super wave"}, {0, 11, "bass"},      {0, 12, "saw-x"},
    {0, 13, "harm"},       {0, 15, "wavetable"}, {1, 0, "basic waves"}, {1, 1, "super wave"},
    {1, 12, "bass"},       {1, 13, "saw-x"},     {1, 14, "harm"},       {1, 15, "FM/ring"},
    {1, 21, "wavetable"},
};

// Blocks after a note start at which the oscillator block is taken: long
// enough for the wavetable's note-following filters to forget what they
// held before the start.
constexpr int kBlocksAfterStart = 40;

// The oscillator block kBlocksAfterStart blocks after each of three note
// starts of the same key, some blocks apart, with the page's free-run switch
// at `freeRun`.
std::vector<std::vector<float>> BlocksAfterNoteStarts(const FreeRunCase& c, bool freeRun)
{
    EngineRig rig;
    auto& b = rig.base;
    b[W(SP::Osc_Freerun)] = freeRun ? 16383 : 0;
    // Oscillator 2's second instances play in the paraphonic note mode only.
    b[W(SP::Gen_NoteMode)] = c.type >= 21 ? 16383 : 0;
    b[W(SP::Osc2_Volume)] = 16383;
    if (c.type >= 21) {
        // Layer 1's oscillator 1 type, 15 to 23, picks them (as 21 to 29).
        b[W(SP::Osc1_Type)] = TypeWord(c.type - 6, 24);
    } else {
        (c.slot == 0 ? b[W(SP::Osc1_Type)] : b[W(SP::Osc2_Type)]) = TypeWord(c.type, c.slot == 0 ? 24 : 30);
    }
    auto* table = reinterpret_cast<std::int32_t*>(rig.sampleBytes.data());
    for (int i = 0; i < 4 * 512; ++i)
        table[i] = static_cast<std::int32_t>(std::sin(2.0 * std::acos(-1.0) * (i % 512) / 512.0) * 1.0e9);
    rig.samples.length = 4 * 512 * 4;
    rig.samples.read = rig.sampleBytes.data();
    rig.samples.valid = 1;
    rig.Prepare();
    rig.engine->RefreshSampleMemoryViews();
    rig.Blocks(40);
    // In paraphonic mode layer 1 (note slot 6) plays voice 0's oscillator 2.
    const int noteSlot = c.type >= 21 ? 6 : 0;
    std::vector<std::vector<float>> firsts;
    for (int gap : {3, 19, 37}) {
        rig.NoteOn(noteSlot, 69);
        rig.Blocks(kBlocksAfterStart);
        auto& voice = rig.engine->VoiceAt(0);
        const float* osc = c.slot == 0 ? voice.Osc1Buffer() : voice.Osc2Buffer();
        firsts.emplace_back(osc, osc + 32);
        rig.Blocks(gap);
        rig.NoteOff(noteSlot);
        rig.Blocks(5);
    }
    EXPECT_EQ(c.slot == 0 ? rig.engine->VoiceAt(0).Slot1Type() : rig.engine->VoiceAt(0).Slot2Type(), c.type)
        << c.name;
    return firsts;
}

double LargestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double d = 0.0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        d = std::max(d, std::fabs(static_cast<double>(a[i]) - b[i]));
    return d;
}

// With the switch off every note starts the oscillator at the same point of
// its wave, so the same time after each start the wave is the same; running
// free, the wave goes on where it was, and the starts fall on other points.
TEST(VoiceOscModes, FreeRunSwitchDecidesWhetherNotesRestartTheOscillator)
{
    for (const FreeRunCase& c : kFreeRunCases) {
        const auto restarted = BlocksAfterNoteStarts(c, false);
        ASSERT_GT(Rms(restarted[1]), 0.01) << c.name << " slot " << c.slot + 1;
        EXPECT_LT(LargestDifference(restarted[1], restarted[2]), 0.02 * Rms(restarted[1]))
            << c.name << " slot " << c.slot + 1;
        const auto running = BlocksAfterNoteStarts(c, true);
        EXPECT_GT(LargestDifference(running[1], running[2]), 0.1 * Rms(running[1]))
            << c.name << " slot " << c.slot + 1;
    }
}

TEST(VoiceOscModes, FreeRunSwitchReachesEveryOscillatorThatHasOne)
{
    // Six wave types on both slots and FM/ring on oscillator 2.
    EngineRig rig;
    for (int v = 0; v < 6; ++v)
        EXPECT_EQ(rig.engine->VoiceAt(v).Types().FreeRunCount(), 13);
}

}  // namespace
}  // namespace Korvane::quirvel_main::test
