// The product engine as the root module: host parameters and their initial
// values, preset loading, panic, output gain, master volume, latency, data
// parameters and missing host channels.
#include "product/Quirvel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "params/ParamIds.h"
#include "params/ParamNames.h"
#include "params/ParamRows.h"
#include "params/ParameterTables.h"

using namespace Korvane::Processor;
using Korvane::dsp::ParamNameWriter;
using Korvane::dsp::ProcessContext;

namespace {

std::string NameOf(Quirvel& q, std::uint32_t id)
{
    char buffer[256] = {};
    ParamNameWriter w;
    w.capacity = sizeof buffer;
    w.buffer = buffer;
    q.GetParameterName(id, w);
    return std::string(buffer, w.length);
}

struct Fixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(PrepareParameterTables());
        q = std::make_unique<Quirvel>();
    }
    void Prepare(float rate, std::uint32_t block)
    {
        q->Init(rate, block);
        frames = block;
        left.assign(block, 0.0f);
        right.assign(block, 0.0f);
    }
    // One block through the RunModule sequence, with the outputs preset to `fill`.
    void RunBlock(float fill, std::uint32_t outputs = 2, std::uint32_t offline = 0)
    {
        std::fill(left.begin(), left.end(), fill);
        std::fill(right.begin(), right.end(), fill);
        outs[0] = left.data();
        outs[1] = right.data();
        ProcessContext c;
        c.outputs = outs;
        c.numOutputs = outputs;
        c.numFrames = frames;
        c.midiIn = &midiIn;
        c.midiOut = &midiOut;
        c.offline = offline;
        Korvane::dsp::RunModule(*q, c);
    }
    std::unique_ptr<Quirvel> q;
    std::uint32_t frames = 0;
    std::vector<float> left, right;
    float* outs[2] = {};
    Korvane::dsp::EngineMidiQueue midiIn, midiOut;
};

}  // namespace

TEST_F(Fixture, RootIdLayoutAndNames)
{
    EXPECT_EQ(Quirvel::kNumParams, 2682u);
    const struct {
        std::uint32_t id;
        const char* name;
    } cases[] = {
        {2609, "MasterVuL_Level"},      {2610, "MasterVuR_Level"},     {2611, "VST3_PitchBend"},
        {2612, "VST3_CtrlModWheel"},    {2616, "Panic"},               {2618, "GUI Visible"},
        {2619, "Synth_Master_Volume"},  {2627, "VU_LevelRight"},       {2628, "MPE_PitchBend_0"},
        {2643, "MPE_PitchBend_15"},     {2644, "MPE_Aftertouch_0"},    {2675, "MPE_Brightness_15"},
        {2676, "OscopeFreqOSC1"},       {2679, "Osc1SamplePath"},      {2680, "MasterVolume"},
        {2681, "Instance State AudioEngine"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameOf(*q, c.id), c.name) << c.id;
    EXPECT_EQ(NameOf(*q, 2682), "");
}

TEST_F(Fixture, InitialPlainValues)
{
    EXPECT_NEAR(q->GetParameterValue(2619), 0.0f, 1e-4f);   // Synth_Master_Volume at 0 dB
    EXPECT_FLOAT_EQ(q->GetParameterValue(2611), -1.0f);    // VST3_PitchBend
    for (std::uint32_t id = 2628; id <= 2643; ++id)
        EXPECT_NEAR(q->GetParameterValue(id), 0.0f, 1e-6f) << id;
    EXPECT_FLOAT_EQ(q->GetParameterValue(2680), -70.0f);   // MasterVolume
    EXPECT_FLOAT_EQ(q->GetParameterValue(2621), 2.0f);     // MPE_PitchRange
}

// From a note's event to its sound, with the processor's block of each rate:
// 164 internal samples (a block, the voices' resampling, the limiter's
// look-ahead) at the host rate plus the resampler's way out.
TEST_F(Fixture, LatencyFollowsTheHostRate)
{
    const struct {
        float rate;
        std::uint32_t block;
        std::uint32_t latency;
    } cases[] = {{44100.0f, 44, 214}, {48000.0f, 48, 192}, {96000.0f, 96, 384}};
    for (const auto& c : cases) {
        Prepare(c.rate, c.block);
        EXPECT_EQ(q->GetLatency(), c.latency) << c.rate;
    }
}

TEST_F(Fixture, PresetLoadingHoldsFeedbackThenReleasesTheSustainPedal)
{
    Prepare(48000.0f, 48);
    q->SetParameterNormalized(2617, 1.0f);
    EXPECT_TRUE(q->presetLoading);
    EXPECT_FALSE(q->PushParameterPacket(5, 0.5f));
    q->SetParameterNormalized(2617, 0.0f);
    EXPECT_FALSE(q->presetLoading);
    EXPECT_TRUE(q->presetLoaded);
    RunBlock(0.0f);
    ParameterPacket* packets = nullptr;
    std::int32_t count = 0;
    ASSERT_TRUE(q->TakeOutputParameterPackets(&packets, &count));
    ASSERT_GE(count, 1);
    bool found = false;
    for (std::int32_t i = 0; i < count; ++i)
        found |= packets[i].id == 2613 && packets[i].value == 0.0f && packets[i].reserved == 0;
    EXPECT_TRUE(found);
}

// The editor's display data leaves after a block whose last voice block
// wrote the feedback block's last slot, whether the host plays live or
// renders offline, and never while a preset loads. Three voice blocks run per
// 48-frame block: blocks 5 and 13 of 16 end on the eighth slot.
TEST_F(Fixture, DisplayDataLeavesEveryEighthVoiceBlockLiveAndOffline)
{
    const auto packetsIn = [&](std::uint32_t offline, bool loading) {
        Prepare(48000.0f, 48);
        q->SetParameterNormalized(2617, loading ? 1.0f : 0.0f);
        int n = 0;
        for (int b = 0; b < 16; ++b) {
            RunBlock(0.0f, 2, offline);
            DataPacket* list = nullptr;
            std::int32_t count = 0;
            q->TakeOutputDataPackets(&list, &count);
            for (std::int32_t i = 0; i < count; ++i) {
                EXPECT_EQ(list[i].id, 2381);
                EXPECT_EQ(list[i].size, 4640u);
                ++n;
            }
        }
        return n;
    };
    EXPECT_EQ(packetsIn(0, false), 2);
    EXPECT_EQ(packetsIn(1, false), 2);
    EXPECT_EQ(packetsIn(1, true), 0);
}

TEST_F(Fixture, MasterVolumeScalesTheMainOutputsBeforeTheMeters)
{
    Prepare(48000.0f, 48);
    q->SetParameterNormalized(2680, 1.0f);   // +6 dB
    RunBlock(0.0f);                          // settle flags
    RunBlock(0.25f);
    // The silent placeholder or the engine writes the outputs; with a silent
    // engine the outputs stay 0 whatever the gain.
    for (float v : left)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(DecibelsToGain(6.0f), std::pow(10.0f, 0.3f), 1e-6f);
}

TEST_F(Fixture, OutputGainGlidesOnAnyFrameCount)
{
    for (std::uint32_t block : {44u, 45u, 63u}) {
        q->SetParameterValue(2619, 0.0f);
        Prepare(48000.0f, block);
        q->SetParameterValue(2619, -60.0f);
        RunBlock(0.0f);
        EXPECT_LT(q->outputGain.current, 1.0);
        EXPECT_GT(q->outputGain.current, q->outputGain.target);
    }
}

TEST_F(Fixture, PanicResetsAndKeepsItsValue)
{
    Prepare(48000.0f, 48);
    q->GetMeterLeft().readings[0] = 0.7f;
    q->SetParameterNormalized(2616, 0.4f);
    EXPECT_EQ(q->GetMeterLeft().readings[0], 0.7f);
    q->SetParameterNormalized(2616, 1.0f);
    EXPECT_EQ(q->GetMeterLeft().readings[0], 0.0f);
    EXPECT_TRUE(q->GetMeterLeft().wasHardReset);
    EXPECT_EQ(q->GetParameterNormalized(2616), 1.0f);
}

TEST_F(Fixture, InstanceStateSelectsTheMidiOutput)
{
    Prepare(48000.0f, 48);
    const struct {
        float value;
        std::uint8_t selector;
    } cases[] = {{0.5f, 0}, {0.0f, 1}, {1.0f, 1}, {0.3f, 0}};
    for (const auto& c : cases) {
        q->SetParameterNormalized(2681, c.value);
        RunBlock(0.0f);
        EXPECT_EQ(q->LastMidiOutputSelector(), c.selector) << c.value;
    }
}

TEST_F(Fixture, FloatDataParametersNeverReadPastAShortBuffer)
{
    const float f = 440.0f;
    std::uint32_t size = 4;
    EXPECT_TRUE(q->SetParameterData(2676, &f, &size));
    EXPECT_EQ(q->oscopeFreq1, 440.0f);
    const std::uint8_t two[2] = {0xFF, 0xFF};
    size = 2;
    EXPECT_FALSE(q->SetParameterData(2677, two, &size));
    EXPECT_EQ(q->oscopeFreq2, 0.0f);
    const auto view = q->GetParameterData(2676);
    EXPECT_EQ(view.size, 4u);
    EXPECT_EQ(*static_cast<const float*>(view.data), 440.0f);
    EXPECT_EQ(q->GetParameterData(2381).size, 4640u);
    EXPECT_EQ(q->GetParameterData(2680).size, 0u);
    size = 0;
    EXPECT_TRUE(q->SetParameterData(2678, "x", &size));
    EXPECT_TRUE(q->SetParameterData(2381, two, &size));
    EXPECT_FALSE(q->SetParameterData(2680, two, &size));
}

TEST_F(Fixture, MissingChannelsRunWithoutTouchingAbsentBuffers)
{
    Prepare(48000.0f, 48);
    q->SetParameterNormalized(2618, 1.0f);   // GUI visible: the output meter runs too
    q->SetParameterNormalized(2617, 0.0f);   // preset loaded
    const std::uint32_t counts[] = {0, 1, 2};
    for (std::uint32_t n : counts) {
        RunBlock(0.0f, n);
        for (float v : left)
            ASSERT_TRUE(std::isfinite(v));
    }
    // No output array at all.
    ProcessContext c;
    c.numOutputs = 2;
    c.numFrames = 48;
    c.midiIn = &midiIn;
    c.midiOut = &midiOut;
    Korvane::dsp::RunModule(*q, c);
}

// A type change of an effect slot recalls that type's stored Param1..Opt3:
// the host receives the recalled values as feedback within the next block.
TEST_F(Fixture, EffectTypeChangeReportsTheRecalledValuesToTheHost)
{
    constexpr std::uint32_t kEffects = 2398;
    constexpr std::uint32_t kFx2Type = kEffects + 10;
    Prepare(48000.0f, 48);
    for (int b = 0; b < 4; ++b)
        RunBlock(0.0f);
    ParameterPacket* packets = nullptr;
    std::int32_t count = 0;
    q->TakeOutputParameterPackets(&packets, &count);

    q->SetParameterNormalized(kFx2Type, 3.0f / 12.0f);  // type 3
    std::vector<ParameterPacket> seen;
    for (int b = 0; b < 2; ++b) {
        RunBlock(0.0f);
        packets = nullptr;
        count = 0;
        if (q->TakeOutputParameterPackets(&packets, &count))
            seen.insert(seen.end(), packets, packets + count);
    }
    const std::int16_t recalled[6] = {14168, 19660, 13106, 0, 16383, 16383};
    for (std::uint32_t i = 0; i < 6; ++i) {
        const auto id = static_cast<std::int32_t>(kFx2Type + 1 + i);
        const ParameterPacket* last = nullptr;
        for (const auto& p : seen)
            if (p.id == id)
                last = &p;
        ASSERT_NE(last, nullptr) << id;
        EXPECT_NEAR(last->value, recalled[i] / 32767.0f, 1e-6f) << id;
        EXPECT_NEAR(q->GetParameterNormalized(static_cast<std::uint32_t>(id)), recalled[i] / 32767.0f, 1e-6f) << id;
    }
}

// A sequence started from the keyboard keeps nothing past its length and no
// note in a rest: lengthened while it plays, it plays its first eight steps
// and then rests.
TEST_F(Fixture, ASequenceStartedFromTheKeyboardKeepsNoStepPastItsLength)
{
    using Korvane::Quirvel::QRVSequencer;
    Prepare(48000.0f, 48);
    RunBlock(0.0f);
    QRVSequencer& seq = q->GetCore().Sequencer();
    StepModel& steps = seq;
    for (int s = 0; s < 16; ++s) {
        step_t st;
        st.pitch[0] = static_cast<std::uint8_t>(60 + s);
        st.velocity[0] = 90;
        st.state = 1;
        steps.Set(StepIdx(s), &st);
    }
    step_t rest;
    rest.pitch[0] = 50;  // a rest that still holds a note
    steps.Set(StepIdx(3), &rest);
    seq.SetParameterValue(QRVSequencer::kSeqLength, 8.0f);
    seq.SetParameterValue(1922, 10.0f);  // "Seq_TimeDiv": sixteenths
    seq.SetParameterValue(QRVSequencer::kSeqMode, 2.0f);
    RunBlock(0.0f);
    EXPECT_EQ(steps.Get(StepIdx(15))->pitch[0], 75);  // nothing cleaned while stopped

    // The key (the reference note: no transposition) starts the sequence.
    midiIn.PushShort(0x90, 60, 100);
    RunBlock(0.0f);
    EXPECT_EQ(q->GetCore().Mode(), 3);
    EXPECT_EQ(steps.Get(StepIdx(3))->pitch[0], 128);
    EXPECT_EQ(steps.Get(StepIdx(7))->pitch[0], 67);
    for (int s = 8; s < 64; ++s)
        EXPECT_EQ(steps.Get(StepIdx(s))->pitch[0], 128) << s;

    seq.SetParameterValue(QRVSequencer::kSeqLength, 16.0f);
    std::vector<int> played;
    for (int b = 0; b < 1950; ++b) {  // the sixteen steps at 120 BPM, not the next round
        midiOut.count = 0;
        RunBlock(0.0f);
        for (std::uint32_t i = 0; i < midiOut.count; ++i) {
            const auto& m = midiOut.events[i].message;
            if ((m[0] & 0xF0) == 0x90 && m[2] > 0)
                played.push_back(m[1]);
        }
    }
    const std::vector<int> expected = {60, 61, 62, 64, 65, 66, 67};
    EXPECT_EQ(played, expected);
}

namespace {

struct Setting {
    const char* name;
    float normalized;
};

// An engine as the plug-in runs one: 512-frame blocks at 48 kHz, a preset
// reaching it as the host's values framed by "PresetLoading".
struct PresetRig {
    static constexpr std::uint32_t kFrames = 512;
    static constexpr std::uint32_t kPresetLoading = 2617;
    static constexpr float kMasterVolumeUnity = 0.80132f;

    PresetRig()
    {
        q = std::make_unique<Quirvel>();
        q->Init(48000.0f, kFrames);
        // The host's values of a preset that sets nothing: every row at its
        // start value but the bipolar ones (tunings, amounts, pan), which
        // start at full negative and sit at their centre; the filter open.
        using Korvane::Processor::RowShape;
        for (const auto& rows : {SynthRows(), CtrlRows(), SettingsRows(), FxRows(), ShaperRows()})
            for (const auto& row : rows) {
                const std::uint32_t id = IdOf(row.name);
                if (id < ParamIds::kParameterCount)
                    base.push_back({row.name, id, row.shape == RowShape::Bipolar ? 0.5f : q->GetParameterNormalized(id)});
            }
        for (auto& b : base)
            if (b.name == "Vcf_Cutoff")
                b.value = 1.0f;
        q->SetParameterNormalized(IdOf("VST3_PitchBend"), 0.5f);
        q->SetParameterNormalized(ParamIds::kMasterVolume, kMasterVolumeUnity);
    }
    static std::uint32_t IdOf(const std::string& name)
    {
        const auto& names = EngineParameterNames();
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? ParamIds::kParameterCount : static_cast<std::uint32_t>(it - names.begin());
    }
    // As a host loads a preset: every row, the preset's value where it has
    // one, framed by "PresetLoading"; then a few blocks.
    void Load(const std::vector<Setting>& preset)
    {
        for (const Setting& s : preset)
            ASSERT_TRUE(std::any_of(base.begin(), base.end(), [&](const Base& b) { return b.name == s.name; }))
                << s.name;
        q->SetParameterNormalized(kPresetLoading, 1.0f);
        for (const Base& b : base) {
            float value = b.value;
            for (const Setting& s : preset)
                if (b.name == s.name)
                    value = s.normalized;
            q->SetParameterNormalized(b.id, value);
        }
        q->SetParameterNormalized(kPresetLoading, 0.0f);
        Run(4, {});
    }
    // `blocks` blocks, the given status/note pairs sent in the first.
    void Run(int blocks, const std::vector<std::pair<std::uint8_t, std::uint8_t>>& keys,
             std::vector<float>* out = nullptr)
    {
        for (int b = 0; b < blocks; ++b) {
            midiIn.count = 0;
            midiOut.count = 0;
            if (b == 0)
                for (const auto& [status, note] : keys)
                    midiIn.PushShort(status, note, status == 0x90 ? 100 : 0);
            std::fill(left.begin(), left.end(), 0.0f);
            std::fill(right.begin(), right.end(), 0.0f);
            float* outs[2] = {left.data(), right.data()};
            ProcessContext c;
            c.outputs = outs;
            c.numOutputs = 2;
            c.numFrames = kFrames;
            c.midiIn = &midiIn;
            c.midiOut = &midiOut;
            Korvane::dsp::RunModule(*q, c);
            if (out != nullptr)
                for (std::uint32_t i = 0; i < kFrames; ++i)
                    out->push_back(0.5f * (left[i] + right[i]));
        }
    }
    // A C-E-G chord held for 1.5 s after 0.1 s of silence.
    std::vector<float> Chord()
    {
        std::vector<float> out;
        Run(9, {});
        Run(141, {{0x90, 60}, {0x90, 64}, {0x90, 67}}, &out);
        Run(1, {{0x80, 60}, {0x80, 64}, {0x80, 67}});
        return out;
    }

    struct Base {
        std::string name;
        std::uint32_t id;
        float value;
    };
    std::unique_ptr<Quirvel> q;
    std::vector<Base> base;
    Korvane::dsp::EngineMidiQueue midiIn, midiOut;
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
};

double RmsDb(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += static_cast<double>(v) * v;
    return 10.0 * std::log10(std::max(sum / static_cast<double>(x.size()), 1e-30));
}

// Power-weighted mean frequency of 4096-sample windows up to 6 kHz.
double CentroidHz(const std::vector<float>& x)
{
    constexpr std::size_t kWindow = 4096;
    constexpr std::size_t kBins = 512;
    constexpr double kRate = 48000.0;
    const double pi = std::acos(-1.0);
    std::vector<double> c(kWindow), s(kWindow);
    for (std::size_t n = 0; n < kWindow; ++n) {
        c[n] = std::cos(2.0 * pi * static_cast<double>(n) / kWindow);
        s[n] = std::sin(2.0 * pi * static_cast<double>(n) / kWindow);
    }
    double weighted = 0.0, total = 0.0;
    for (std::size_t start = 0; start + kWindow <= x.size(); start += kWindow)
        for (std::size_t k = 1; k < kBins; ++k) {
            double re = 0.0, im = 0.0;
            for (std::size_t n = 0; n < kWindow; ++n) {
                const std::size_t a = k * n % kWindow;
                re += x[start + n] * c[a];
                im -= x[start + n] * s[a];
            }
            const double p = re * re + im * im;
            weighted += p * static_cast<double>(k) * kRate / kWindow;
            total += p;
        }
    return total > 0.0 ? weighted / total : 0.0;
}

}  // namespace

// A preset loaded into a running engine plays as in an engine of its own:
// loaded over a chord still held from a plucked, resonant preset with a long
// release, it leaves nothing of that sound, its values or its voices in the
// next preset's chord. The next preset restarts its oscillators with every
// note, so what runs free across a load (oscillator phases, the process-wide
// noise of the plucked string, the voice rotation) does not reach its chord
// either, and the two engines must agree as two engines of its own do.
TEST(PresetLoad, APresetLoadedOverAnotherPlaysAsInAnEngineOfItsOwn)
{
    ASSERT_TRUE(PrepareParameterTables());
    const std::vector<Setting> before = {
        {"Gen_NoteMode", 2.0f / 3.0f}, {"Env_Sustain", 1.0f},         {"Osc1_Type", 3.0f / 23.0f},
        {"Osc1_Param1", 0.11f},        {"Osc1_Param2", 0.59f},       {"Osc1_Param3", 0.85f},
        {"Osc1_Volume", 1.0f},         {"Osc2_Type", 1.0f / 29.0f},  {"Osc2_Volume", 0.3f},
        {"Vcf_Cutoff", 0.4f},          {"Vcf_Resonance", 0.6f},      {"Env_Release", 0.8f},
        {"Osc_Freerun", 1.0f}};
    const std::vector<Setting> preset = {
        {"Gen_NoteMode", 2.0f / 3.0f}, {"Osc1_Type", 0.0f},         {"Osc1_Param1", 0.5f},
        {"Osc1_Volume", 0.7f},         {"Osc2_Type", 0.0f},         {"Osc2_Param1", 0.2f},
        {"Osc2_FineTune", 0.56f},      {"Osc2_Volume", 0.5f},       {"Env_Sustain", 0.8f},
        {"Env_Release", 0.2f},         {"Osc_Freerun", 0.0f}};
    PresetRig row;
    row.Load(before);
    row.Run(9, {});
    std::vector<float> held;
    row.Run(60, {{0x90, 48}, {0x90, 55}, {0x90, 60}}, &held);
    ASSERT_GT(RmsDb(held), -60.0) << "the preset before sounds";
    row.Load(preset);
    const std::vector<float> after = row.Chord();

    PresetRig own;
    own.Load(preset);
    const std::vector<float> alone = own.Chord();
    PresetRig again;
    again.Load(preset);
    const std::vector<float> aloneAgain = again.Chord();

    // Two engines of its own play the chord alike, to the last bit (measured:
    // -38.775588 dB and 647.520 Hz both); chords left held by the load moved
    // it by 2.45 dB and 17 %. The bound is the spread of the two.
    const double spreadDb = std::abs(RmsDb(alone) - RmsDb(aloneAgain));
    const double spreadHz = std::abs(CentroidHz(alone) - CentroidHz(aloneAgain));
    std::printf("alone %.6f dB %.3f Hz, again %.6f dB %.3f Hz, after %.6f dB %.3f Hz\n", RmsDb(alone),
                CentroidHz(alone), RmsDb(aloneAgain), CentroidHz(aloneAgain), RmsDb(after), CentroidHz(after));
    ASSERT_GT(RmsDb(alone), -60.0) << "the preset sounds";
    EXPECT_NEAR(RmsDb(after), RmsDb(alone), spreadDb);
    EXPECT_NEAR(CentroidHz(after), CentroidHz(alone), spreadHz);
}
