// The engine's feedback streams as the editor's displays reach them, in a
// controller built in this program on the stub engine: after the host sets
// processing up, each stream parameter holds the address of its stream, the
// editor's builder resolves that address to the live stream (and nothing
// else), and what the engine writes into its feedback outputs comes out of
// the stream.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/FeedbackStreams.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/KorvaneProcessor/ProcessorHandler.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/VST3/VuvivUIBuilder.h"
#include "wrapperlib/VST3/VuvivViewComp.h"
#include "jucekorvanelib/widgets/scopes/StreamFeedbackTracer.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/TestEnv.h"

namespace {

namespace DUI = Korvane::JuceKorvaneLib::DeclarativeUI;
using Korvane::WrapperLib::InstrumentParamDescArray;
using Korvane::WrapperLib::ParamValue;
using stubengine::OnMessageThread;

// Two stream parameters, on the engine's streams 0 and 1, added to this
// program's own copy of the description; the oscilloscope's stream parameter
// moves to stream 2 there (one stream has one parameter).
constexpr const char* kParams = R"(  <param name="TestStreamA" datasize="8" stream="0" transmittedtoprocessor="0" savedinstate="0" savedinpreset="0"/>
  <param name="TestStreamB" datasize="8" stream="1" transmittedtoprocessor="0" savedinstate="0" savedinpreset="0"/>
)";

void AddStreamParams()
{
    testhost::EditOwnDescription("editor.xml", [](std::string& text) {
        const std::string from = R"(name="Oscope_Stream" datasize="8" stream="0")";
        if (const std::size_t at = text.find(from); at != std::string::npos)
            text.replace(at, from.size(), R"(name="Oscope_Stream" datasize="8" stream="2")");
    });
    testhost::AddOwnDescriptionParams(kParams);
}

class FeedbackStreams : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        testhost::UseTempProgramData();
        AddStreamParams();
    }
    void SetUp() override
    {
        testhost::SetStubEngine("mode=constant;value=0.25;block=64;feedback=2");
        rig = std::make_unique<stubengine::ControllerRig>();
        ASSERT_TRUE(rig->Start(48000.0, 256));
        for (const char* name : {"TestStreamA", "TestStreamB"})
        {
            const auto id = InstrumentParamDescArray::Get().GetParamIdFromName(
                rig->Controller().GetSlotInstrumentId(0), name);
            ASSERT_TRUE(id.has_value()) << name;
            ids.push_back(*id);
        }
    }
    void TearDown() override
    {
        if (builder)
            OnMessageThread([&] {
                params.clear();
                builder.reset();
                root.reset();
            });
        rig.reset();
        testhost::SetStubEngine("");
    }

    // Changes made off the message thread are posted to it: this waits for
    // those posted so far.
    static void Sync()
    {
        OnMessageThread([] {});
    }
    // The bytes the controller holds for a parameter.
    std::string Bytes(uint32_t id)
    {
        Sync();
        const void* data = nullptr;
        uint32_t size = 0;
        rig->Controller().GetParamInterface(id).GetValue().GetData(data, size);
        return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), size);
    }
    void SetBytes(int32_t source, uint32_t id, const std::string& bytes)
    {
        ParamValue value;
        value.SetData(bytes.data(), bytes.size());
        rig->Controller().SetParamValue(source, id, value);
    }
    // The editor's builder, and a widget's controller of each stream
    // parameter, made on the message thread.
    void MakeBuilder()
    {
        OnMessageThread([&] {
            root = std::make_unique<Korvane::WrapperLib::VuvivViewComp>("VUVIV_VIEW_COMP");
            builder = std::make_unique<Korvane::WrapperLib::VuvivUIBuilder>(rig->Controller(), root.get(), 0);
            for (const uint32_t id : ids)
                params.emplace_back(builder->CreateParameterController(static_cast<int>(id), nullptr, nullptr));
        });
    }
    // What a stream widget binds to for parameter k.
    DUI::IFeedbackStreamReader* Resolve(size_t k)
    {
        DUI::IFeedbackStreamReader* found = nullptr;
        OnMessageThread([&] { found = DUI::ResolveStreamParam(builder->GetFeedbackStreamLookup(), params[k].get()); });
        return found;
    }

    std::unique_ptr<stubengine::ControllerRig> rig;
    std::vector<uint32_t> ids;
    std::unique_ptr<Korvane::WrapperLib::VuvivViewComp> root;
    std::unique_ptr<Korvane::WrapperLib::VuvivUIBuilder> builder;
    std::vector<std::unique_ptr<DUI::IParameterController>> params;
};

TEST_F(FeedbackStreams, AfterSetUpEachStreamParameterResolvesToTheStreamTheEngineWrites)
{
    MakeBuilder();
    std::vector<DUI::IFeedbackStreamReader*> streams;
    for (size_t k = 0; k < ids.size(); ++k)
    {
        EXPECT_EQ(Bytes(ids[k]).size(), 8u) << k;
        DUI::IFeedbackStreamReader* stream = Resolve(k);
        ASSERT_NE(stream, nullptr) << k;
        EXPECT_FLOAT_EQ(stream->GetSampleRate(), 48000.0f);
        streams.push_back(stream);
    }
    EXPECT_NE(streams[0], streams[1]);
    OnMessageThread([&] {
        for (auto* stream : streams)
            stream->Discard();
    });
    for (int block = 0; block < 4; ++block)
        ASSERT_EQ(rig->Process(256), Steinberg::kResultOk);
    // Output k carries the engine's output (0.25) times k + 1; the first
    // engine block comes out after the host's blocks are rebuffered (zeros
    // before it).
    for (size_t k = 0; k < streams.size(); ++k)
    {
        std::vector<float> samples(2048, -1.0f);
        size_t read = 0;
        OnMessageThread([&] { read = streams[k]->Read(samples.data(), samples.size()); });
        ASSERT_EQ(read, 1024u) << k;
        for (size_t i = 256; i < read; ++i)
            ASSERT_FLOAT_EQ(samples[i], 0.25f * static_cast<float>(k + 1)) << k << " " << i;
        for (size_t i = 0; i < 256; ++i)
            ASSERT_TRUE(samples[i] == 0.0f || samples[i] == 0.25f * static_cast<float>(k + 1)) << k << " " << i;
    }
}

// A stream tracer of the editor, made with the controller's builder, binds
// the live stream and shows what the engine writes.
TEST_F(FeedbackStreams, AStreamTracerShowsWhatTheEngineWrites)
{
    MakeBuilder();
    std::unique_ptr<Korvane::JuceKorvaneLib::StreamFeedbackTracer> tracer;
    OnMessageThread([&] {
        DUI::ParamList list;
        list.names = {"AudioStream0", "ValStream0"};
        list.ids = {static_cast<int>(ids[0]), static_cast<int>(ids[1])};
        // 0.1 s over 100 columns: 48 samples a column.
        tracer = std::make_unique<Korvane::JuceKorvaneLib::StreamFeedbackTracer>(
            "tracer", builder.get(), list.WithParamNames({"AudioStream0", "ValStream0"}), 1, 1,
            builder->GetFeedbackStreamLookup(), 0.1f);
        tracer->setBounds(0, 0, 100, 100);
        tracer->UpdateChildrenBounds();
        tracer->UpdateAfterChildrenLoading();
        tracer->GetStream(0).source->Discard();
        tracer->GetStream(1).source->Discard();
    });
    ASSERT_NE(tracer->GetStream(0).source, nullptr);
    EXPECT_FLOAT_EQ(tracer->GetSampleRate(), 48000.0f);
    for (int block = 0; block < 8; ++block)
        ASSERT_EQ(rig->Process(256), Steinberg::kResultOk);
    OnMessageThread([&] {
        tracer->ReadStreams();
        // The engine's output 0.25 on the first stream, 0.5 on the second.
        for (int column = 80; column < 100; ++column)
        {
            EXPECT_NEAR(tracer->ColumnValue(0, column), 0.25f, 1e-4f) << column;
            EXPECT_NEAR(tracer->ColumnValue(1, column), 0.5f, 1e-4f) << column;
        }
        // Arbitrary bytes, as a preset would give: the tracer lets go.
        ParamValue junk;
        junk.SetData("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8);
        rig->Controller().SetParamValue(Korvane::WrapperLib::kPresetLoading, ids[0], junk);
        tracer->UpdateViewFromModel(static_cast<int>(ids[0]));
        EXPECT_EQ(tracer->GetStream(0).source, nullptr);
        tracer->ReadStreams();
        tracer.reset();
    });
}

// A preset, the host state or automation may give a stream parameter any
// bytes: none of them is followed.
TEST_F(FeedbackStreams, ArbitraryBytesInAStreamParameterBindNothing)
{
    MakeBuilder();
    const std::string live = Bytes(ids[0]);
    uint64_t other = 0;
    std::memcpy(&other, Bytes(ids[1]).data(), 8);
    uint64_t near = other + 4;
    const std::vector<std::string> cases{
        std::string(8, '\0'),
        std::string(8, '\xFF'),
        std::string("12345678"),
        std::string(reinterpret_cast<const char*>(&near), 8),
        live.substr(0, 7),  // too short to hold an address
        std::string(),
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        for (const int32_t source : {Korvane::WrapperLib::kPresetLoading, Korvane::WrapperLib::kHostState})
        {
            SetBytes(source, ids[0], cases[i]);
            EXPECT_EQ(Resolve(0), nullptr) << i << " from " << source;
        }
    }
    // What the controller writes stays what it is: the next set-up gives the
    // live address back.
    rig->Controller().setActive(false);
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 256, 48000.0};
    ASSERT_EQ(rig->Controller().setupProcessing(setup), Steinberg::kResultOk);
    ASSERT_EQ(rig->Controller().setActive(true), Steinberg::kResultOk);
    EXPECT_EQ(Bytes(ids[0]), live);
    EXPECT_NE(Resolve(0), nullptr);
}

// A new sample rate rebuilds the streams' rings: the parameters still
// resolve, to streams of the new rate, which carry what the engine writes.
TEST_F(FeedbackStreams, ANewSampleRateKeepsTheStreamsBound)
{
    MakeBuilder();
    auto& controller = rig->Controller();
    controller.setActive(false);
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 256, 96000.0};
    ASSERT_EQ(controller.setupProcessing(setup), Steinberg::kResultOk);
    ASSERT_EQ(controller.setActive(true), Steinberg::kResultOk);
    DUI::IFeedbackStreamReader* stream = Resolve(1);
    ASSERT_NE(stream, nullptr);
    EXPECT_FLOAT_EQ(stream->GetSampleRate(), 96000.0f);
    OnMessageThread([&] { EXPECT_TRUE(controller.IsLiveFeedbackStream(stream)); });
    OnMessageThread([&] { stream->Discard(); });
    for (int block = 0; block < 2; ++block)
        ASSERT_EQ(rig->Process(256), Steinberg::kResultOk);
    std::vector<float> samples(1024, -1.0f);
    size_t read = 0;
    OnMessageThread([&] { read = stream->Read(samples.data(), samples.size()); });
    ASSERT_EQ(read, 512u);
    EXPECT_FLOAT_EQ(samples[511], 0.5f);
}

// A load that brings a new engine for the slot: once the loaded set is
// committed, the new engine plays, the stream parameters resolve to live
// streams again and carry what the new engine writes.
TEST_F(FeedbackStreams, ACommittedEngineChangeBindsTheStreamsAgain)
{
    MakeBuilder();
    auto& controller = rig->Controller();
    auto* manager = controller.GetProcessorsManager();
    ASSERT_NE(manager, nullptr);
    const auto* before = manager->GetCurrentHandler(0);
    // Stale addresses, as a swap leaves the displays of the old engine.
    for (size_t k = 0; k < ids.size(); ++k)
        SetBytes(Korvane::WrapperLib::kInternalAudioEngine, ids[k], std::string(8, '\0'));
    ASSERT_EQ(Resolve(0), nullptr);

    testhost::SetStubEngine("mode=constant;value=0.5;block=64;feedback=2");
    OnMessageThread([&] {
        ASSERT_TRUE(controller.PrepareSlotEngine(0, 0).has_value());
        controller.CommitSlotSet(0, 0);
    });
    EXPECT_NE(manager->GetCurrentHandler(0), before);
    EXPECT_EQ(manager->Incoming()[0].mHandler, nullptr);
    std::vector<DUI::IFeedbackStreamReader*> streams;
    for (size_t k = 0; k < ids.size(); ++k)
    {
        streams.push_back(Resolve(k));
        ASSERT_NE(streams.back(), nullptr) << k;
        EXPECT_FLOAT_EQ(streams.back()->GetSampleRate(), 48000.0f) << k;
    }
    OnMessageThread([&] {
        for (auto* stream : streams)
            stream->Discard();
    });
    for (int block = 0; block < 4; ++block)
        ASSERT_EQ(rig->Process(256), Steinberg::kResultOk);
    for (size_t k = 0; k < streams.size(); ++k)
    {
        std::vector<float> samples(2048, -1.0f);
        size_t read = 0;
        OnMessageThread([&] { read = streams[k]->Read(samples.data(), samples.size()); });
        ASSERT_GT(read, 0u) << k;
        EXPECT_FLOAT_EQ(samples[read - 1], 0.5f * static_cast<float>(k + 1)) << k;
    }

    // A commit that changes no engine leaves the bindings alone.
    SetBytes(Korvane::WrapperLib::kInternalAudioEngine, ids[0], std::string(8, '\0'));
    OnMessageThread([&] { controller.CommitSlotSet(0, 0); });
    EXPECT_EQ(Resolve(0), nullptr);
}

// A value the engine changes itself (a display value) reaches its
// parameter only while the slot's editor shows: once hidden, no value the
// engine reported before comes back over the parameter's own.
TEST_F(FeedbackStreams, DisplayValuesOfTheEngineArriveOnlyWithTheEditorShown)
{
    // The engine's second parameter is the sequencer's step, a value the
    // engine changes and that is kept nowhere (only shown); the engine's
    // first parameter is never read back.
    rig.reset();
    testhost::SetStubEngine("mode=constant;value=0.25;block=64;feedback=2;display_param=Seq_CurentStep");
    rig = std::make_unique<stubengine::ControllerRig>();
    ASSERT_TRUE(rig->Start(48000.0, 256));
    auto& controller = rig->Controller();
    const int32_t instrument = controller.GetSlotInstrumentId(0);
    const auto id = InstrumentParamDescArray::Get().GetParamIdFromName(instrument, "Seq_CurentStep");
    ASSERT_TRUE(id.has_value());
    const auto& d = InstrumentParamDescArray::Get().GetInstrumentParamDesc(instrument).GetDescriptor(*id);
    ASSERT_GT(d.mProcessorParamIndex, 0);
    Korvane::WrapperLib::ProcessorHandler* engine = controller.GetProcessorsManager()->GetCurrentHandler(0);
    ASSERT_NE(engine, nullptr);
    auto runAndDispatch = [&] {
        // More than the 30 ms after which the audio thread reads the values.
        for (int block = 0; block < 12; ++block)
            ASSERT_EQ(rig->Process(256), Steinberg::kResultOk);
        OnMessageThread([&] { controller.DispatchEngineFeedback(); });
    };
    OnMessageThread([&] { controller.SetGuiVisible(0, true); });
    engine->SetParameter(d, 0.75f);
    runAndDispatch();
    EXPECT_FLOAT_EQ(controller.GetFloatParamValue(*id), 0.75f);

    // Hidden: what the engine showed last is not given again.
    OnMessageThread([&] {
        controller.SetGuiVisible(0, false);
        ParamValue moved(0.5f);
        controller.SetParamValue(Korvane::WrapperLib::kInternal, *id, moved);
    });
    engine->SetParameter(d, 0.25f);
    runAndDispatch();
    EXPECT_FLOAT_EQ(controller.GetFloatParamValue(*id), 0.5f);
    OnMessageThread([&] { controller.SetGuiVisible(0, false); });
}

// Nothing but the process-data manager's own 20 ms tick, whose last step is
// the controller's ApplyPendingDataParams, brings a value the engine changed
// into its parameter.
TEST_F(FeedbackStreams, TheProcessDataTickAppliesTheEngineValues)
{
    rig.reset();
    testhost::SetStubEngine("mode=constant;value=0.25;block=64;feedback=2;display_param=Seq_CurentStep");
    rig = std::make_unique<stubengine::ControllerRig>();
    ASSERT_TRUE(rig->Start(48000.0, 256));
    auto& controller = rig->Controller();
    const int32_t instrument = controller.GetSlotInstrumentId(0);
    const auto id = InstrumentParamDescArray::Get().GetParamIdFromName(instrument, "Seq_CurentStep");
    ASSERT_TRUE(id.has_value());
    const auto& d = InstrumentParamDescArray::Get().GetInstrumentParamDesc(instrument).GetDescriptor(*id);
    Korvane::WrapperLib::ProcessorHandler* engine = controller.GetProcessorsManager()->GetCurrentHandler(0);
    ASSERT_NE(engine, nullptr);
    OnMessageThread([&] { controller.SetGuiVisible(0, true); });
    engine->SetParameter(d, 0.75f);
    float value = 0.0f;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (value != 0.75f && std::chrono::steady_clock::now() < deadline) {
        // More than the 30 ms after which the audio thread reads the values.
        for (int block = 0; block < 12; ++block)
            ASSERT_EQ(rig->Process(256), Steinberg::kResultOk);
        OnMessageThread([&] { value = controller.GetFloatParamValue(*id); });
    }
    EXPECT_FLOAT_EQ(value, 0.75f);
    OnMessageThread([&] { controller.SetGuiVisible(0, false); });
}

}  // namespace
