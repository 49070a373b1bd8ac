#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/UpSampledQRVEngine.h"
#include "models/ModelConversions.h"
#include "params/ParamNames.h"
#include "TestSupport.h"
#include "voiceengine/EngineOscModes.h"
#include "voicematrix/BaseModule.h"

using namespace Korvane;
using Korvane::Processor::UpSampledQRVEngine;
using Korvane::Processor::eSynthParams;

namespace {

struct Fixture {
    Fixture()
    {
        engine = std::make_unique<UpSampledQRVEngine>();
        engine->SetSharedModels(global, previous, nullptr, &memory);
    }
    std::int16_t global[178] = {};
    std::int16_t previous[178] = {};
    Quirvel::TypeParamMemory memory;
    std::unique_ptr<UpSampledQRVEngine> engine;
};

constexpr std::uint32_t Local(eSynthParams p) { return 17u + static_cast<std::uint32_t>(p); }

}  // namespace

TEST(UpSampledQRVEngine, IdsAndNamesMatchTheEngineList)
{
    Fixture f;
    auto& e = *f.engine;
    EXPECT_EQ(e.additionalParams.size(), 411u);
    for (std::uint32_t i = 0; i < 428; ++i) {
        const std::string name = engine_test::NameOf(e, i);
        if (i < 17)
            EXPECT_EQ(name.rfind("QuirvelDualVCF_", 0), 0u) << i;
        else
            ASSERT_EQ(name, Processor::EngineParameterName(1968 + i)) << "local id " << i;
    }
    EXPECT_EQ(engine_test::NameOf(e, 413), "FeedbackData");
    EXPECT_EQ(engine_test::NameOf(e, 427), "Panning7");
    EXPECT_EQ(e.additionalParams[373 - 17].high, 145.0f);
    EXPECT_EQ(e.additionalParams[398 - 17].low, -1.0f);
}

TEST(UpSampledQRVEngine, FeedbackDataIsFortySixHundredFortyBytesAndCyclesItsSlot)
{
    Fixture f;
    auto& e = *f.engine;
    EXPECT_EQ(sizeof(e.feedbackData), 4640u);
    EXPECT_EQ(UpSampledQRVEngine::kFeedbackDataBytes, 4640u);
    e.Init(96000.0f, 32);
    std::vector<float> in(32, 0.0f);
    std::vector<std::vector<float>> out(9, std::vector<float>(32, 0.5f));
    float* ins[2] = {in.data(), in.data()};
    float* outs[9];
    for (int j = 0; j < 9; ++j)
        outs[j] = out[j].data();
    dsp::ProcessContext ctx;
    ctx.inputs = ins;
    ctx.numInputs = 2;
    ctx.outputs = outs;
    ctx.numOutputs = 9;
    ctx.numFrames = 32;
    const std::uint8_t expected[9] = {1, 2, 3, 4, 5, 6, 7, 0, 1};
    for (std::uint8_t want : expected) {
        ASSERT_TRUE(dsp::RunModule(e, ctx));
        EXPECT_EQ(e.FeedbackWritePosition(), want);
    }
    // Silent voices: outputs 0..5 are zero, no voice is in use.
    for (int j = 0; j < 6; ++j) {
        for (float s : out[j])
            EXPECT_EQ(s, 0.0f) << "output " << j;
        EXPECT_EQ(e.GetParameterNormalized(UpSampledQRVEngine::kVoiceUsedFirst + j), 0.0f);
    }
    EXPECT_EQ(e.GetParameterNormalized(UpSampledQRVEngine::kEnvelopeFirst + 6), 0.0f);  // Envelope7 never written
    e.Shutdown();
}

// A reset (a preset load, a panic) lets the first note after it jump to its
// pitch: a glide never starts from a note played before the reset.
TEST(UpSampledQRVEngine, AResetMakesTheNextNoteJumpWithoutGlide)
{
    Fixture f;
    auto& e = *f.engine;
    e.Init(96000.0f, 32);
    auto& pitch = e.Voices().Pitch();
    pitch.SetParam(Korvane::quirvel_main::PitchEngineParams::kTargetNote0, 0); // a note played before
    pitch.ApplyParams();
    pitch.ClearParamsChanged();
    ASSERT_FALSE(pitch.JumpNext());
    e.Reset(false);
    EXPECT_TRUE(pitch.JumpNext());
}

TEST(UpSampledQRVEngine, MissingOutputsAndInputsAreTolerated)
{
    Fixture f;
    auto& e = *f.engine;
    e.Init(96000.0f, 32);
    std::vector<std::vector<float>> out(7, std::vector<float>(32, 0.5f));
    float* outs[9] = {};
    for (int j = 0; j < 7; ++j)
        outs[j] = out[j].data();
    float* ins[2] = {nullptr, nullptr};
    dsp::ProcessContext ctx;
    ctx.inputs = ins;
    ctx.numInputs = 2;
    ctx.outputs = outs;
    ctx.numOutputs = 9;
    ctx.numFrames = 32;
    EXPECT_TRUE(dsp::RunModule(e, ctx));
    ctx.inputs = nullptr;
    ctx.numInputs = 0;
    EXPECT_TRUE(dsp::RunModule(e, ctx));
    e.Shutdown();
}

TEST(UpSampledQRVEngine, SynthWordsOfBipolarAndSteppedParameters)
{
    Fixture f;
    auto& e = *f.engine;
    dsp::ProcessContext ctx;
    struct Case {
        float normalized;
        std::int16_t word;
    };
    const std::uint32_t bipolar = Local(eSynthParams::Vcf_EnvAmount);
    for (const Case& c : {Case{0.5f, 0}, Case{1.0f, 16383}, Case{0.0f, -16383}}) {
        e.SetParameterNormalized(bipolar, c.normalized);
        e.ProcessParams(ctx);
        for (int v = 0; v < 6; ++v) {
            EXPECT_EQ(e.voiceModel[v * 448 + 27], c.word) << c.normalized;
            EXPECT_EQ(e.voiceModel[v * 448 + 224 + 27], c.word) << c.normalized;
        }
    }
    // A stepped parameter at its high value: 16383 in both layers of every voice.
    const std::uint32_t stepped = Local(eSynthParams::Osc1_Type);
    ASSERT_TRUE(e.additionalParams[stepped - 17].IsStepped());
    e.SetParameterNormalized(stepped, 1.0f);
    e.ProcessParams(ctx);
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(e.voiceModel[v * 448 + 3], 16383);
        EXPECT_EQ(e.voiceModel[v * 448 + 224 + 3], 16383);
    }
}

// The words are converted again only when a stored value changed: every way
// a value reaches the records (through the module with its changed flag,
// straight into a record without one, as a plain or a normalized value)
// shows in the next block's words, and an unchanged value keeps its word.
TEST(UpSampledQRVEngine, WordsFollowEveryWayAValueIsStored)
{
    // Flags left up, and cleared after every pass as the container does
    // after each block (a pass without flags may keep the last words).
    for (const bool clearFlags : {false, true}) {
    SCOPED_TRACE(clearFlags ? "flags cleared after each pass" : "flags left up");
    Fixture f;
    auto& e = *f.engine;
    dsp::ProcessContext ctx;
    namespace conv = staff::app::model;
    const std::uint32_t bipolar = Local(eSynthParams::Vcf_EnvAmount);
    const std::uint32_t stepped = Local(eSynthParams::Osc1_Type);
    const std::uint32_t raw = Local(eSynthParams::Vcf_Cutoff);
    dsp::ModuleParam& b = e.additionalParams[bipolar - 17];
    dsp::ModuleParam& s = e.additionalParams[stepped - 17];
    dsp::ModuleParam& r = e.additionalParams[raw - 17];
    // Shaper parameter 241 (global word 34).
    dsp::ModuleParam& shaper = e.additionalParams[241 - 17];

    const struct {
        const char* what;
        std::function<void()> store;
    } steps[] = {
        {"flagged normalized values", [&] {
             e.SetParameterNormalized(bipolar, 0.75f);
             e.SetParameterNormalized(raw, 0.3f);
             e.SetParameterNormalized(241, 0.6f);
         }},
        {"nothing new", [] {}},
        {"records written without a flag", [&] {
             b.SetNormalizedValue(0.25f);
             r.SetNormalizedValue(0.9f);
             shaper.SetNormalizedValue(0.1f);
         }},
        {"a plain value through the module", [&] { e.SetParameterValue(stepped, 3.0f); }},
        {"a plain value into the record", [&] { s.SetPlainValue(5.0f); }},
        {"the same plain value again", [&] { s.SetPlainValue(5.0f); }},
        {"normalized after plain", [&] { e.SetParameterNormalized(stepped, 0.0f); }},
        {"a value back where it was", [&] { b.SetNormalizedValue(0.75f); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.store();
        e.ProcessParams(ctx);
        const std::int16_t wb = conv::Half(conv::BSet(b.GetNormalizedValue()));
        const std::int16_t ws = conv::Half(conv::SSigned(s.GetPlainValue(), s.low, s.high));
        const std::int16_t wr = conv::Half(conv::UNearest(r.GetNormalizedValue()));
        for (int v = 0; v < 6; ++v) {
            for (int layer = 0; layer < 2; ++layer) {
                const int base = v * 448 + layer * 224;
                EXPECT_EQ(e.voiceModel[base + static_cast<int>(eSynthParams::Vcf_EnvAmount)], wb);
                EXPECT_EQ(e.voiceModel[base + static_cast<int>(eSynthParams::Osc1_Type)], ws);
                EXPECT_EQ(e.voiceModel[base + static_cast<int>(eSynthParams::Vcf_Cutoff)], wr);
            }
        }
        const std::int16_t wShaper = shaper.IsStepped() ? conv::SSigned(shaper.GetPlainValue(), shaper.low, shaper.high)
                                                        : conv::UNearest(shaper.GetNormalizedValue());
        EXPECT_EQ(f.global[34], conv::Half(wShaper));
        if (clearFlags)
            e.SetParametersChanged(false);
    }
    }
}

// Each synth and shaper record in turn, written by one of the ways a value
// reaches a record, shows in the very next pass's words (every voice and
// layer, and the global block), with the flags cleared after every pass as
// the container clears them. The reference engine gets the same stores and
// converts every word again before each of its passes.
TEST(UpSampledQRVEngine, EveryWordRecordWrittenAnyWayShowsInTheNextPass)
{
    Fixture f, g;
    auto& e = *f.engine;
    auto& reference = *g.engine;
    dsp::ProcessContext ctx;
    constexpr std::uint32_t kWords = UpSampledQRVEngine::kSynthCount + UpSampledQRVEngine::kShaperCount;
    for (UpSampledQRVEngine* engine : {&e, &reference}) {
        engine->ProcessParams(ctx);
        engine->SetParametersChanged(false);
    }
    const struct {
        const char* what;
        void (*store)(UpSampledQRVEngine& engine, std::uint32_t k, float normalized);
    } writers[] = {
        {"normalized through the module",
         [](UpSampledQRVEngine& engine, std::uint32_t k, float v) { engine.SetParameterNormalized(17 + k, v); }},
        {"plain through the module",
         [](UpSampledQRVEngine& engine, std::uint32_t k, float v) {
             engine.SetParameterValue(17 + k, engine.additionalParams[k].NormalizedToValue(v));
         }},
        {"normalized into the record",
         [](UpSampledQRVEngine& engine, std::uint32_t k, float v) { engine.additionalParams[k].SetNormalizedValue(v); }},
        {"plain into the record",
         [](UpSampledQRVEngine& engine, std::uint32_t k, float v) {
             dsp::ModuleParam& p = engine.additionalParams[k];
             p.SetPlainValue(p.NormalizedToValue(v));
         }},
        {"another record assigned",
         [](UpSampledQRVEngine& engine, std::uint32_t k, float v) {
             dsp::ModuleParam other = engine.additionalParams[k];
             other.SetNormalizedValue(v);
             engine.additionalParams[k] = other;
         }},
        {"the synth model",
         [](UpSampledQRVEngine& engine, std::uint32_t k, float v) {
             if (k < UpSampledQRVEngine::kSynthCount)
                 engine.Set(static_cast<eSynthParams>(k), static_cast<short>(v * 32767.0f));
             else
                 engine.SetParameterNormalized(17 + k, v);
         }},
    };
    constexpr std::uint32_t kWriters = sizeof(writers) / sizeof(writers[0]);
    std::uint32_t moved = 0;
    for (std::uint32_t k = 0; k < kWords; ++k) {
        const auto& writer = writers[k % kWriters];
        SCOPED_TRACE(testing::Message() << "record " << k << ", " << writer.what);
        const float v = static_cast<float>(std::fmod(0.123 + 0.618 * static_cast<double>(k), 1.0));
        const auto before = reference.voiceModel;
        const std::vector<std::int16_t> globalBefore(g.global, g.global + 178);
        writer.store(e, k, v);
        writer.store(reference, k, v);
        // The reference's records stop counting: its next pass converts
        // every word whose record holds another value.
        reference.additionalParams.front().CountWritesIn(nullptr);
        for (UpSampledQRVEngine* engine : {&e, &reference}) {
            engine->ProcessParams(ctx);
            engine->SetParametersChanged(false);
        }
        ASSERT_EQ(e.voiceModel, reference.voiceModel);
        ASSERT_TRUE(std::equal(f.global, f.global + 178, g.global));
        if (before != reference.voiceModel || !std::equal(globalBefore.begin(), globalBefore.end(), g.global))
            ++moved;
    }
    // The stores moved words, not only values no word shows.
    EXPECT_GT(moved, kWords * 3 / 4);
}

// The editor's column and macro destination selectors: each record in turn,
// written by one of the ways a value reaches a record (with and without a
// changed flag), gives its new code to every voice in the very next pass and
// to nothing else, as in a reference engine that works out every code again
// before each of its passes.
TEST(UpSampledQRVEngine, EverySelectorRecordWrittenAnyWayShowsInTheNextPass)
{
    Fixture f, g;
    auto& e = *f.engine;
    auto& reference = *g.engine;
    dsp::ProcessContext ctx;
    auto pass = [&] {
        for (UpSampledQRVEngine* engine : {&e, &reference}) {
            engine->ProcessParams(ctx);
            engine->SetParametersChanged(false);
        }
    };
    pass();
    const struct {
        const char* what;
        void (*store)(UpSampledQRVEngine& engine, std::uint32_t k, float plain);
    } writers[] = {
        {"plain through the module",
         [](UpSampledQRVEngine& engine, std::uint32_t k, float v) { engine.SetParameterValue(17 + k, v); }},
        {"plain into the record",
         [](UpSampledQRVEngine& engine, std::uint32_t k, float v) { engine.additionalParams[k].SetPlainValue(v); }},
        {"normalized into the record",
         [](UpSampledQRVEngine& engine, std::uint32_t k, float v) {
             dsp::ModuleParam& p = engine.additionalParams[k];
             p.SetNormalizedValue(p.ValueToNormalized(v));
         }},
        {"another record assigned",
         [](UpSampledQRVEngine& engine, std::uint32_t k, float v) {
             dsp::ModuleParam other = engine.additionalParams[k];
             other.SetPlainValue(v);
             engine.additionalParams[k] = other;
         }},
    };
    constexpr std::uint32_t kWriters = sizeof(writers) / sizeof(writers[0]);
    std::vector<std::uint32_t> selectors;
    for (std::uint32_t n = 0; n < UpSampledQRVEngine::kGuiMxColIdCount; ++n)
        selectors.push_back(UpSampledQRVEngine::kGuiMxColIdFirst + n - 17);
    for (std::uint32_t n = 0; n < UpSampledQRVEngine::kGuiMacroDestCount; ++n)
        selectors.push_back(UpSampledQRVEngine::kGuiMacroDestFirst + n - 17);
    std::uint32_t moved = 0;
    for (std::uint32_t round = 0; round < 2; ++round) {
        for (std::size_t s = 0; s < selectors.size(); ++s) {
            const std::uint32_t k = selectors[s];
            const auto& writer = writers[(s + round) % kWriters];
            SCOPED_TRACE(testing::Message() << "record " << k << ", " << writer.what);
            const float v = static_cast<float>(1 + (s * 7 + round * 5) % 20);
            const auto before = reference.voiceModel;
            writer.store(e, k, v);
            writer.store(reference, k, v);
            // The reference's selectors stop counting: its next pass works
            // out every code again.
            reference.additionalParams[selectors.front()].CountWritesIn(nullptr);
            pass();
            ASSERT_EQ(e.voiceModel, reference.voiceModel);
            if (before != reference.voiceModel)
                ++moved;
            // A pass with nothing written keeps every code.
            pass();
            ASSERT_EQ(e.voiceModel, reference.voiceModel);
        }
    }
    EXPECT_GT(moved, selectors.size());
}

TEST(UpSampledQRVEngine, MatrixColumnsTranslateBothWays)
{
    Fixture f;
    auto& e = *f.engine;
    dsp::ProcessContext ctx;
    e.SetParametersChanged(false);
    e.SetParameterValue(UpSampledQRVEngine::kGuiMxColIdFirst, 1.0f);
    e.ProcessParams(ctx);
    EXPECT_FLOAT_EQ(e.GetParameterNormalized(104), (0x1003 + 32768.0f) / 65535.0f);
    EXPECT_TRUE(e.feedbackBits.Test(104));
    EXPECT_EQ(e.voiceModel[87], 0x1003);

    Fixture g;
    g.engine->Set(eSynthParams::Mx_ColId_0, 0x1003);
    EXPECT_FLOAT_EQ(g.engine->GetParameterValue(373), 1.0f);
    EXPECT_TRUE(g.engine->feedbackBits.Test(373));
    EXPECT_THROW(g.engine->Set(static_cast<eSynthParams>(411), 1), std::out_of_range);

    EXPECT_EQ(UpSampledQRVEngine::ColumnCode(0), 0);
    EXPECT_EQ(UpSampledQRVEngine::ColumnCode(146), 0);
    EXPECT_EQ(UpSampledQRVEngine::ColumnCode(136), 0x1000 + 213);
    EXPECT_EQ(UpSampledQRVEngine::ColumnCode(137), 0x2002);
    EXPECT_EQ(UpSampledQRVEngine::ColumnCode(145), 0x2016);
    EXPECT_EQ(UpSampledQRVEngine::ColumnOfCode(0x2016), 145u);
    EXPECT_EQ(UpSampledQRVEngine::ColumnOfCode(0x1000), 0u);
    for (std::uint32_t c = 1; c <= 145; ++c)
        ASSERT_EQ(UpSampledQRVEngine::ColumnOfCode(UpSampledQRVEngine::ColumnCode(c)), c);
    EXPECT_EQ(UpSampledQRVEngine::FeedbackColumn(144), 224u);
    EXPECT_EQ(UpSampledQRVEngine::ShaperIndexOf(241), 0u);
    EXPECT_EQ(UpSampledQRVEngine::ShaperIndexOf(373), 132u);
}

TEST(UpSampledQRVEngine, NotePathSettingsFromSynthParameters)
{
    Fixture f;
    Quirvel::QRV_NotePath path(f.engine.get(), nullptr, nullptr, nullptr);
    f.engine->SetSharedModels(f.global, f.previous, &path, &f.memory);
    dsp::ProcessContext ctx;
    const std::uint32_t unison = Local(eSynthParams::Gen_UnisonCount);
    struct Case {
        float normalized;
        int count;
    };
    for (const Case& c : {Case{1.0f, 6}, Case{0.0f, 2}}) {
        f.engine->SetParameterNormalized(unison, c.normalized);
        f.engine->ProcessParams(ctx);
        f.engine->SetParametersChanged(false);
        EXPECT_EQ(path.unisonCount, c.count);
        EXPECT_EQ(path.unisonOdd, c.count & 1);
    }
    const std::uint32_t pitch = Local(eSynthParams::Pitch1_Mod_On);
    f.memory.suspended = true;
    f.engine->SetParameterNormalized(pitch, 0.9f);
    f.engine->ProcessParams(ctx);
    EXPECT_EQ(f.engine->GetParameterNormalized(pitch), 0.5f);
    // The pass lifts the type memory's suspension at its end.
    EXPECT_FALSE(f.memory.suspended);
}

TEST(UpSampledQRVEngine, SampleMemoryTakesDataSmallerThanItsSize)
{
    struct Case {
        std::size_t samples;  // 16-bit samples
        bool valid;
        std::uint32_t length;
    };
    const Case cases[] = {
        {1000, true, 2000},
        {389120 / 2 - 1, true, 389118},
        {389120 / 2, false, 0},      // data that fills the memory is not used
        {389120 / 2 + 1, false, 0},
    };
    for (const Case& c : cases) {
        Fixture f;
        Quirvel::SampleData data;
        data.samples.assign(c.samples, 0x1230);
        f.engine->LoadSampleData(&data);
        const auto& mem = f.engine->GetSampleMemory();
        EXPECT_EQ(mem.valid != 0, c.valid) << c.samples;
        EXPECT_EQ(mem.length, c.length) << c.samples;
        EXPECT_EQ(mem.read != nullptr, c.valid);
        if (c.valid) {
            EXPECT_EQ(reinterpret_cast<const std::int16_t*>(mem.read)[c.samples - 1], 0x1230);
        }
        f.engine->LoadSampleData(nullptr);
        EXPECT_EQ(mem.valid, 0);
    }
    Fixture f;
    Quirvel::WavetableData table;
    table.samples.assign(389120 / 4 - 1, 7);
    f.engine->LoadWavetableData(&table);
    EXPECT_EQ(f.engine->GetSampleMemory().length, 389116u);
    EXPECT_EQ(f.engine->GetSampleMemory().valid, 1);
    table.samples.push_back(7);
    f.engine->LoadWavetableData(&table);
    EXPECT_EQ(f.engine->GetSampleMemory().valid, 0);
}

TEST(UpSampledQRVEngine, PathRequestsSkipRepeatsAndRefuseLongPaths)
{
    Fixture f;
    auto& e = *f.engine;
    auto send = [&](const std::string& path) {
        e.samples.requestPending = false;
        std::uint32_t n = static_cast<std::uint32_t>(path.size());
        EXPECT_TRUE(e.SetSamplePath(reinterpret_cast<const std::uint8_t*>(path.data()), &n));
        return e.samples.requestPending;
    };
    EXPECT_TRUE(send("/a.raw"));
    EXPECT_FALSE(send("/a.raw"));  // same as the last one and still the manager's request
    EXPECT_TRUE(send("/b.raw"));
    EXPECT_TRUE(send("/a.raw"));

    std::string tooLong(257, 'x');
    std::uint32_t n = 257;
    EXPECT_FALSE(e.SetWavetablePath(reinterpret_cast<const std::uint8_t*>(tooLong.data()), &n));
    EXPECT_EQ(n, 256u);
    std::uint32_t exact = 256;
    EXPECT_TRUE(e.SetWavetablePath(reinterpret_cast<const std::uint8_t*>(tooLong.data()), &exact));
    e.Shutdown();
}

// The buffers keep the largest block they were prepared for; the gain
// smoothers follow every later (smaller) rate and block as well.
TEST(UpSampledQRVEngine, GainSmoothersFollowASmallerRateAfterALargerOne)
{
    Fixture f;
    auto& e = *f.engine;
    e.Init(384000.0f, 128);
    e.Init(96000.0f, 32);
    for (int v = 0; v < 6; ++v) {
        EXPECT_EQ(e.GainSmoother(v).sampleRate, 96000.0) << v;
        EXPECT_EQ(e.GainSmoother(v).rampSteps, 32) << v;
    }
}

// Words the matrix overwrote in place are all written again by the next
// parameter pass, in every voice and layer, whether parameters changed or
// not (a changed word's reactions run part-way through the pass): the model
// after each pass is the one an engine that nobody scribbled on holds, and
// the previous model is the one left by the last block.
TEST(UpSampledQRVEngine, EveryPassRewritesTheWholeModel)
{
    Fixture scribbled, clean;
    dsp::ProcessContext ctx;
    struct Step {
        const char* what;
        std::function<void(UpSampledQRVEngine&)> store;
    } steps[] = {
        {"nothing changed", [](UpSampledQRVEngine&) {}},
        {"a word in the middle", [](UpSampledQRVEngine& e) { e.SetParameterNormalized(Local(eSynthParams::Vcf_Cutoff), 0.3f); }},
        {"the first and the last word",
         [](UpSampledQRVEngine& e) {
             e.SetParameterNormalized(17, 0.8f);
             e.SetParameterNormalized(17 + 223, 0.2f);
         }},
        {"a reaction that changes other words (an oscillator type)",
         [](UpSampledQRVEngine& e) { e.SetParameterValue(Local(eSynthParams::Osc1_Type), 3.0f); }},
    };
    for (auto* f : {&scribbled, &clean}) {
        f->engine->ProcessParams(ctx);
        f->engine->SetParametersChanged(false);
    }
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        auto& e = *scribbled.engine;
        for (std::size_t i = 0; i < e.voiceModel.size(); ++i)
            e.voiceModel[i] = static_cast<std::int16_t>(0x5A5A ^ static_cast<int>(i));
        const auto left = e.voiceModel;
        for (auto* f : {&scribbled, &clean}) {
            step.store(*f->engine);
            f->engine->ProcessParams(ctx);
            // As after every block: the next pass finds no flag up.
            f->engine->SetParametersChanged(false);
        }
        EXPECT_TRUE(e.voiceModel == clean.engine->voiceModel);
        EXPECT_TRUE(e.voiceModelPrevious == left);
    }
}

// The feedback ring after every block is the one a pass that writes its slot
// every time leaves, also while nothing changes for many blocks (passes with
// inputs already in all eight slots leave the ring alone) and when a word of
// the shown layer, the shown voice or a special value changes afterwards.
TEST(UpSampledQRVEngine, FeedbackRingMatchesAWriteOnEveryPass)
{
    Fixture f;
    auto& e = *f.engine;
    e.Init(96000.0f, 32);
    std::vector<float> in(32, 0.0f);
    std::vector<std::vector<float>> out(9, std::vector<float>(32, 0.0f));
    float* ins[2] = {in.data(), in.data()};
    float* outs[9];
    for (int j = 0; j < 9; ++j)
        outs[j] = out[j].data();
    dsp::ProcessContext ctx;
    ctx.inputs = ins;
    ctx.numInputs = 2;
    ctx.outputs = outs;
    ctx.numOutputs = 9;
    ctx.numFrames = 32;

    constexpr int kColumns = UpSampledQRVEngine::kFeedbackColumns;
    constexpr int kSlots = UpSampledQRVEngine::kFeedbackSlots;
    std::vector<float> ring(e.feedbackData.begin(), e.feedbackData.end());
    auto clamp01 = [](float t) { return !(t >= 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : t); };
    auto writeSlot = [&]() {
        const std::uint32_t d = e.displayedVoice % 12;
        const std::int16_t* words =
            e.voiceModel.data() + (d % 6) * UpSampledQRVEngine::kVoiceWords + (d / 6) * UpSampledQRVEngine::kLayerWords;
        const int pos = e.FeedbackWritePosition();
        for (int k = 0; k < kColumns; ++k) {
            const std::uint32_t w = UpSampledQRVEngine::FeedbackColumn(static_cast<std::uint32_t>(k));
            float t;
            if (w < 224) {
                const float x = words[w];
                t = UpSampledQRVEngine::SynthIsBipolar(w) ? (x + 16383.0f) * (1.0f / 32767.0f) : x * (1.0f / 16383.0f);
            } else {
                t = e.voiceOutput.specialValues[k - 136] * (1.0f / 16383.0f);
            }
            ring[static_cast<std::size_t>(k * kSlots + pos)] = clamp01(t);
        }
    };
    struct Step {
        int blocks;
        std::function<void()> change;
    } steps[] = {
        // Free-running sources move the default patch's modulated words
        // every block; with the fixed matrix columns at 0 they stand still.
        {20,
         [&] {
             for (std::uint32_t c = 0; c < 28; ++c)
                 e.SetParameterNormalized(Local(eSynthParams::Mx_Dot_0) + c, 0.5f);
         }},
        {3, [&] { e.SetParameterNormalized(Local(eSynthParams::Vcf_Cutoff), 0.3f); }},
        {11, [&] { e.SetParameterNormalized(Local(eSynthParams::Osc1_Param1), 0.7f); }},
        {12, [&] { e.displayedVoice = 7; }},
        {9, [&] { f.global[3] = 4000; }},
        {2, [&] { e.displayedVoice = 0; }},
    };
    int block = 0;
    for (const Step& step : steps) {
        step.change();
        for (int b = 0; b < step.blocks; ++b, ++block) {
            ASSERT_TRUE(dsp::RunModule(e, ctx));
            writeSlot();
            for (std::size_t i = 0; i < ring.size(); ++i)
                ASSERT_EQ(std::bit_cast<std::uint32_t>(e.feedbackData[i]), std::bit_cast<std::uint32_t>(ring[i]))
                    << "block " << block << ", value " << i;
        }
    }
    e.Shutdown();
}

// After every block each filter copy and both of its variants hold the
// cutoff, resonance and filter mode of that block's voice, also when
// something else stored another value (or the same value in the other form)
// into one of those records since the last block.
TEST(UpSampledQRVEngine, FilterCopiesHoldTheirVoiceCutoffAndResonanceAfterEveryBlock)
{
    using Korvane::Processor::QuirvelDualVCF;
    using Korvane::Processor::QuirvelVCF;
    Fixture f;
    auto& e = *f.engine;
    e.Init(96000.0f, 32);
    std::vector<float> in(32, 0.0f);
    std::vector<std::vector<float>> out(9, std::vector<float>(32, 0.0f));
    float* ins[2] = {in.data(), in.data()};
    float* outs[9];
    for (int j = 0; j < 9; ++j)
        outs[j] = out[j].data();
    dsp::ProcessContext ctx;
    ctx.inputs = ins;
    ctx.numInputs = 2;
    ctx.outputs = outs;
    ctx.numOutputs = 9;
    ctx.numFrames = 32;
    auto block = [&] {
        e.ProcessParams(ctx);
        e.Process(ctx);
        e.SetParametersChanged(false);
    };
    auto clamp01 = [](float t) { return !(t >= 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : t); };
    auto own = [](QuirvelDualVCF& c, std::uint32_t id) -> dsp::ModuleParam& {
        return c.additionalParams[id - QuirvelDualVCF::kNumChildParams];
    };
    struct Step {
        const char* what;
        std::function<void(QuirvelDualVCF&)> store;
    } steps[] = {
        {"nothing stored", [](QuirvelDualVCF&) {}},
        {"the plain variant's cutoff",
         [](QuirvelDualVCF& c) { c.GetFilter37().params[QuirvelVCF::kCutoff].SetNormalizedValue(0.123f); }},
        {"the upsampled variant's cutoff",
         [](QuirvelDualVCF& c) { c.GetFilter49().params[QuirvelVCF::kCutoff].SetNormalizedValue(0.456f); }},
        {"the upsampled variant's resonance",
         [](QuirvelDualVCF& c) { c.GetFilter49().params[QuirvelVCF::kResonance].SetNormalizedValue(0.789f); }},
        {"the copy's own cutoff, another value",
         [&](QuirvelDualVCF& c) { own(c, QuirvelDualVCF::kCutoff).SetNormalizedValue(0.25f); }},
        {"the copy's own resonance, the same value as a plain value",
         [&](QuirvelDualVCF& c) {
             auto& p = own(c, QuirvelDualVCF::kResonance);
             p.SetPlainValue(p.GetPlainValue());
         }},
        {"the plain variant's resonance as a plain value",
         [](QuirvelDualVCF& c) { c.GetFilter37().params[QuirvelVCF::kResonance].SetPlainValue(37.0f); }},
        {"the copy's own mode, another value",
         [&](QuirvelDualVCF& c) { own(c, QuirvelDualVCF::kFilterMode).SetPlainValue(2.0f); }},
        {"the copy's own mode, the same value as a normalized value",
         [&](QuirvelDualVCF& c) {
             auto& p = own(c, QuirvelDualVCF::kFilterMode);
             p.SetNormalizedValue(p.GetNormalizedValue());
         }},
        {"the plain variant's mode",
         [](QuirvelDualVCF& c) { c.GetFilter37().params[QuirvelVCF::kFilterMode].SetNormalizedValue(0.5f); }},
        {"the upsampled variant's mode as a plain value",
         [](QuirvelDualVCF& c) { c.GetFilter49().params[QuirvelVCF::kFilterMode].SetPlainValue(1.0f); }},
    };
    for (int b = 0; b < 4; ++b)
        block();
    const float filterMode =
        std::min(e.GetParameterValue(Korvane::Processor::VoiceIds::SynthId(Korvane::Processor::eSynthParams::Vcf_Type)),
                 2.0f);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (int j = 0; j < 6; ++j)
            step.store(e.Filters().GetClone(static_cast<std::size_t>(j)));
        block();
        for (int j = 0; j < 6; ++j) {
            SCOPED_TRACE(j);
            QuirvelDualVCF& c = e.Filters().GetClone(static_cast<std::size_t>(j));
            const float cutoff = clamp01(e.voiceOutput.voices[j].cutoff);
            const float resonance = clamp01(e.voiceOutput.voices[j].resonance);
            for (dsp::ModuleParam* p : {&own(c, QuirvelDualVCF::kCutoff), &c.GetFilter37().params[QuirvelVCF::kCutoff],
                                        &c.GetFilter49().params[QuirvelVCF::kCutoff]})
                EXPECT_EQ(std::bit_cast<std::uint32_t>(p->GetNormalizedValue()), std::bit_cast<std::uint32_t>(cutoff));
            for (dsp::ModuleParam* p :
                 {&own(c, QuirvelDualVCF::kResonance), &c.GetFilter37().params[QuirvelVCF::kResonance],
                  &c.GetFilter49().params[QuirvelVCF::kResonance]})
                EXPECT_EQ(std::bit_cast<std::uint32_t>(p->GetNormalizedValue()), std::bit_cast<std::uint32_t>(resonance));
            dsp::ModuleParam& mode = own(c, QuirvelDualVCF::kFilterMode);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(mode.GetPlainValue()), std::bit_cast<std::uint32_t>(filterMode));
            const float modeNormalized = mode.GetNormalizedValue();
            for (dsp::ModuleParam* p :
                 {&c.GetFilter37().params[QuirvelVCF::kFilterMode], &c.GetFilter49().params[QuirvelVCF::kFilterMode]})
                EXPECT_EQ(std::bit_cast<std::uint32_t>(p->GetNormalizedValue()),
                          std::bit_cast<std::uint32_t>(modeNormalized));
        }
    }
}

// The voices in use, levels and pannings the engine shows are those of the
// block after every block, also when their records were written in between;
// a value put back by the block raises its changed flag.
TEST(UpSampledQRVEngine, ShownVoiceValuesFollowEveryBlock)
{
    Fixture f;
    auto& e = *f.engine;
    e.Init(96000.0f, 32);
    std::vector<float> in(32, 0.0f);
    std::vector<std::vector<float>> out(9, std::vector<float>(32, 0.0f));
    float* ins[2] = {in.data(), in.data()};
    float* outs[9];
    for (int j = 0; j < 9; ++j)
        outs[j] = out[j].data();
    dsp::ProcessContext ctx;
    ctx.inputs = ins;
    ctx.numInputs = 2;
    ctx.outputs = outs;
    ctx.numOutputs = 9;
    ctx.numFrames = 32;
    auto block = [&] {
        e.ProcessParams(ctx);
        e.Process(ctx);
    };
    const std::uint32_t firsts[3] = {UpSampledQRVEngine::kVoiceUsedFirst, UpSampledQRVEngine::kEnvelopeFirst,
                                     UpSampledQRVEngine::kPanningFirst};
    auto record = [&](std::uint32_t id) -> dsp::ModuleParam& { return e.additionalParams[id - 17]; };
    struct Step {
        const char* what;
        bool flagged;  // the block puts a value back
        std::function<void(std::uint32_t id)> store;
    } steps[] = {
        {"nothing stored", false, [](std::uint32_t) {}},
        {"another normalized value into the record", true,
         [&](std::uint32_t id) { record(id).SetNormalizedValue(0.375f); }},
        {"another value through the engine", true, [&](std::uint32_t id) { e.SetParameterNormalized(id, 0.625f); }},
        {"nothing stored again", false, [](std::uint32_t) {}},
        {"the same value as a plain value", false,
         [&](std::uint32_t id) {
             dsp::ModuleParam& p = record(id);
             p.SetPlainValue(p.GetPlainValue());
         }},
    };
    for (int b = 0; b < 3; ++b) {
        block();
        e.SetParametersChanged(false);
    }
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        for (std::uint32_t first : firsts)
            for (std::uint32_t j = 0; j < 6; ++j)
                step.store(first + j);
        block();
        for (std::uint32_t j = 0; j < 6; ++j) {
            SCOPED_TRACE(j);
            const auto& v = e.voiceOutput.voices[j];
            const float want[3] = {v.level > 0.0f ? 1.0f : 0.0f, v.level, (v.panning + 32768.0f) * (1.0f / 65535.0f)};
            for (int n = 0; n < 3; ++n) {
                const std::uint32_t id = firsts[n] + j;
                EXPECT_EQ(std::bit_cast<std::uint32_t>(record(id).GetNormalizedValue()), std::bit_cast<std::uint32_t>(want[n]))
                    << id;
                if (step.flagged) {
                    EXPECT_NE(e.additionalChangedFlags[id - 17], 0) << id;
                }
            }
        }
        e.SetParametersChanged(false);
    }
}

// The voice model and its previous copy are compared or copied whole, or a
// layer at a time, in every parameter pass: each block and each layer in it
// starts on a cache line.
TEST(UpSampledQRVEngine, ModelBlocksStartOnCacheLines)
{
    Fixture f;
    constexpr std::uintptr_t kLine = 64;
    for (const std::int16_t* block : {f.engine->voiceModel.data(), f.engine->voiceModelPrevious.data()}) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLine, 0u);
        const std::int16_t* layer = block + UpSampledQRVEngine::kLayerWords;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(layer) % kLine, 0u);
    }
}

namespace {

// The descriptor rows a mode module reads (modes have three to five kernel
// parameters).
const Korvane::fw_dsp::MappedParam* RowsOfOscModule(const quirvel_main::IQuirvModule* m, int params)
{
    using Korvane::fw_dsp::BaseModule;
    switch (params) {
    case 3:
        if (const auto* b = dynamic_cast<const BaseModule<1, 1, 32, 3, float>*>(m))
            return b->Descriptors();
        break;
    case 4:
        if (const auto* b = dynamic_cast<const BaseModule<1, 1, 32, 4, float>*>(m))
            return b->Descriptors();
        break;
    case 5:
        if (const auto* b = dynamic_cast<const BaseModule<1, 1, 32, 5, float>*>(m))
            return b->Descriptors();
        break;
    default: break;
    }
    return nullptr;
}

}  // namespace

// The engine builds one table of the oscillator modes' rows; every mode of
// every voice and slot reads its own rows there, and the rows hold what the
// mode's library registered.
TEST(UpSampledQRVEngine, EveryOscillatorModeReadsItsRowsOfTheEngineTable)
{
    Fixture f;
    const Korvane::fw_dsp::MappedParam* table = f.engine->OscDescriptors();
    ASSERT_NE(table, nullptr);
    const quirvel_main::OscModeRegistry& registry = quirvel_main::EngineOscModes();
    int checked = 0;
    for (int v = 0; v < UpSampledQRVEngine::kVoices; ++v) {
        const quirvel_main::TypeModuleSet& types = f.engine->Voices().VoiceAt(v).Types();
        for (int slot = 0; slot < 2; ++slot) {
            for (int type = 0; type < quirvel_main::TypeModuleSet::TypeCount(slot); ++type) {
                const quirvel_main::OscModeId id = quirvel_main::OscModeOfType(slot, type);
                if (!types.IsBuilt(slot, type))
                    continue;
                const quirvel_main::OscModeInfo& info = quirvel_main::OscModeInfoOf(id);
                const int row = quirvel_main::OscModeDescriptorRow(id);
                EXPECT_EQ(RowsOfOscModule(types.Get(slot, type), info.paramCount), table + row)
                    << "voice " << v << " slot " << slot << " type " << type;
                const Korvane::fw_dsp::MappedParam* own = registry.Get(id).descriptors;
                ASSERT_NE(own, nullptr);
                for (int i = 0; i < info.paramCount; ++i) {
                    EXPECT_EQ(table[row + i].mapping, own[i].mapping) << "type " << type << " row " << i;
                    EXPECT_EQ(table[row + i].range, own[i].range) << "type " << type << " row " << i;
                    EXPECT_EQ(table[row + i].value, own[i].value) << "type " << type << " row " << i;
                }
                ++checked;
            }
        }
    }
    // Every type of both slots has a built mode in the product.
    EXPECT_EQ(checked, UpSampledQRVEngine::kVoices * (24 + 30));
}
