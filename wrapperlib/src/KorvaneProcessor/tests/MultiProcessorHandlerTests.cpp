// Handlers of a module with a pre-processor: the shared pre-processor, the
// id offset, and the values held back while a handler is inactive.
#include <gtest/gtest.h>

#include "FakeEngine.h"
#include "wrapperlib/KorvaneProcessor/MultiProcessorHandler.h"
#include "jucekorvanelib/debug/tests/NullPerformanceManager.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::FakeEngine;
using Testing::FakeFactory;

// Bundles what CreateProcessorHandler needs for a module with a pre-processor. The shared handler
// is declared after the factories and so is destroyed before them. Tests declare their handlers
// after the Module for the same reason.
struct Module
{
    Module()
    {
        // With three main parameters in front, these three get the engine ids 3, 4 and 5; the
        // expected ids in the tests rest on that.
        FakeEngine::Config pre;
        pre.names = {"PresetLoading", "P1", "P2"};
        factories.processor = std::make_unique<FakeFactory>(FakeEngine::Config{});  // A, B, C
        factories.preProcessor = std::make_unique<FakeFactory>(pre);
    }
    // The casts hold because the constructor and the tests put nothing but FakeFactory objects
    // here. They give access to `last`, the engine created most recently.
    FakeFactory& Main() { return *static_cast<FakeFactory*>(factories.processor.get()); }
    FakeFactory& Pre() { return *static_cast<FakeFactory*>(factories.preProcessor.get()); }
    ProcessorFactories factories;
    std::unique_ptr<PreProcessorHandler> shared;
};

// Ids are engine ids, offset included. PreParam(4, SharedByPreAndProcessor, 1) gives main index 1
// and pre-processor index 4; PreParam(5, PreProcessor) puts 5 in the ordinary index and ignores
// mainId.
ParamDescriptor PreParam(int32_t preId, ProcessorBinding binding, int32_t mainId = -1)
{
    ParamDescriptor d;
    d.mProcessorBinding = binding;
    d.mProcessorParamIndex = binding == ProcessorBinding::PreProcessor ? preId : mainId;
    if (binding == ProcessorBinding::SharedByPreAndProcessor)
        d.mPreProcessorParamIndex = preId;
    return d;
}

TEST(MultiProcessorHandler, ModuleWithoutPreProcessorGivesAPlainHandler)
{
    ProcessorFactories f;
    f.processor = std::make_unique<FakeFactory>(FakeEngine::Config{});
    std::unique_ptr<PreProcessorHandler> shared;
    auto h = CreateProcessorHandler("x", 66, f, shared);
    // The handler must be of the plain type, and the shared pointer must stay empty since there is
    // no factory to fill it from.
    EXPECT_EQ(dynamic_cast<MultiProcessorHandler*>(h.get()), nullptr);
    EXPECT_FALSE(shared);
}

TEST(MultiProcessorHandler, FirstHandlerMakesTheSharedPreProcessorAndIsActive)
{
    Module m;
    auto first = CreateProcessorHandler("x", 66, m.factories, m.shared);
    ASSERT_TRUE(m.shared);
    auto second = CreateProcessorHandler("x", 66, m.factories, m.shared);
    // Creation order decides: the handler that made the pre-processor starts out active, and the
    // second one finds it already there.
    EXPECT_TRUE(first->IsPreProcessorActive());
    EXPECT_FALSE(second->IsPreProcessorActive());
    ASSERT_TRUE(first->Initialize(false));
    // Pre-processor ids start after the main processor's three parameters.
    EXPECT_EQ(first->FindPreProcessorParamId("P1"), 4);
    // Checks both sides of the border: 3 is "PresetLoading", the first pre-processor id, and 2 is
    // "C", the last one of the main processor.
    EXPECT_TRUE(first->IsPreProcessorParameter(3));
    EXPECT_FALSE(first->IsPreProcessorParameter(2));
}

// Every handler of a module, the shared pre-processor's too, gets the
// performance manager it was made with.
TEST(MultiProcessorHandler, EveryHandlerKeepsThePerformanceManager)
{
    // Declared first so that it outlives the handlers that keep a pointer to it.
    JuceKorvaneLib::Performance::Testing::NullPerformanceManager performance;
    Module m;
    auto multi = CreateProcessorHandler("x", 66, m.factories, m.shared, &performance);
    ASSERT_TRUE(m.shared);
    EXPECT_NE(dynamic_cast<MultiProcessorHandler*>(multi.get()), nullptr);
    EXPECT_EQ(multi->GetPerformanceManager(), &performance);
    EXPECT_EQ(m.shared->GetPerformanceManager(), &performance);
    ProcessorFactories plain;
    plain.processor = std::make_unique<FakeFactory>(FakeEngine::Config{});
    std::unique_ptr<PreProcessorHandler> none;
    EXPECT_EQ(CreateProcessorHandler("x", 66, plain, none, &performance)->GetPerformanceManager(), &performance);
}

TEST(MultiProcessorHandler, SharedValueWhileInactiveReachesThePreProcessorOnActivation)
{
    Module m;
    auto active = CreateProcessorHandler("x", 66, m.factories, m.shared);
    ASSERT_TRUE(active->Initialize(false));
    auto inactive = CreateProcessorHandler("x", 66, m.factories, m.shared);
    ASSERT_TRUE(inactive->Initialize(false));
    FakeEngine* pre = m.Pre().last;
    // The inactive handler was created last, so this is its engine and not that of the active one.
    FakeEngine* main = m.Main().last;
    // Takes the role from the first handler before the second gets it, so that two handlers are
    // never active on the one pre-processor.
    active->SetPreProcessorActive(false);

    // Engine id 4 minus the three main parameters is the pre-processor's own parameter 1, which
    // the checks below read.
    ParamDescriptor shared = PreParam(4, ProcessorBinding::SharedByPreAndProcessor, 1);
    EXPECT_TRUE(inactive->SetParameter(shared, 0.2f));
    EXPECT_TRUE(inactive->SetParameter(shared, 0.3f));  // the newest wins
    float v = 0.0f;
    ASSERT_TRUE(main->GetParameter(1, &v));
    EXPECT_FLOAT_EQ(v, 0.3f);  // the main engine at once
    ASSERT_TRUE(pre->GetParameter(1, &v));
    // 0.5 is the value a FakeEngine starts with, so nothing has been written yet.
    EXPECT_FLOAT_EQ(v, 0.5f);  // the pre-processor not yet
    pre->blocks.clear();

    // Activation delivers the value that was held back; no further SetParameter call is made.
    inactive->SetPreProcessorActive(true);
    ASSERT_TRUE(pre->GetParameter(1, &v));
    EXPECT_FLOAT_EQ(v, 0.3f);
    // Framed by "PresetLoading" 1 then 0 (the fake records every set value).
    ASSERT_TRUE(pre->GetParameter(0, &v));
    // This too started at 0.5, so 0 shows that the closing write took place.
    EXPECT_FLOAT_EQ(v, 0.0f);
}

TEST(MultiProcessorHandler, TransitionParameterIsSentAtOnceEvenWhileInactive)
{
    Module m;
    auto active = CreateProcessorHandler("x", 66, m.factories, m.shared);
    ASSERT_TRUE(active->Initialize(false));
    auto inactive = CreateProcessorHandler("x", 66, m.factories, m.shared);
    ASSERT_TRUE(inactive->Initialize(false));
    ParamDescriptor d = PreParam(5, ProcessorBinding::PreProcessor);
    // This flag lets the value bypass the holding back. Id 5 is "P2", the pre-processor's own
    // parameter 2.
    d.mSendToPreproDuringTransition = true;
    EXPECT_TRUE(inactive->SetParameter(d, 0.9f));
    float v = 0.0f;
    ASSERT_TRUE(m.Pre().last->GetParameter(2, &v));
    EXPECT_FLOAT_EQ(v, 0.9f);
    // A count of zero shows that the value was passed on without also being queued for a second
    // delivery at activation.
    EXPECT_EQ(static_cast<MultiProcessorHandler*>(inactive.get())->GetPendingValueCount(), 0u);
}

TEST(MultiProcessorHandler, TerminateOfAnInactiveHandlerIsFalse)
{
    Module m;
    auto active = CreateProcessorHandler("x", 66, m.factories, m.shared);
    ASSERT_TRUE(active->Initialize(false));
    auto inactive = CreateProcessorHandler("x", 66, m.factories, m.shared);
    ASSERT_TRUE(inactive->Initialize(false));
    // The inactive handler goes first: its refusal must leave the shared pre-processor running, so
    // that the active one can still end it with success.
    EXPECT_FALSE(inactive->Terminate());
    EXPECT_TRUE(active->Terminate());
}

TEST(MultiProcessorHandler, TheActiveHandlerEndsThePreProcessorEvenWhenItsOwnEngineFailed)
{
    Module m;
    FakeEngine::Config failing;
    failing.initOk = false;
    // Replaced before the handler is created, as that is when the factories are used. The
    // pre-processor's factory keeps its working engine.
    m.factories.processor = std::make_unique<FakeFactory>(failing);
    auto active = CreateProcessorHandler("x", 66, m.factories, m.shared);
    EXPECT_FALSE(active->Initialize(false));
    // Initialize reports the main engine's failure, yet the pre-processor has been started and
    // someone has to end it.
    ASSERT_TRUE(m.shared->IsInitialised());
    // The result is again false because of the main engine, but the pre-processor must be shut
    // down all the same.
    EXPECT_FALSE(active->Terminate());
    EXPECT_FALSE(m.shared->IsInitialised());
}

TEST(MultiProcessorHandler, ThePreProcessorRunsItsEngineBlocksUnderItsOwnIds)
{
    // Host blocks of the engine's 44 samples, fixed: each one runs one engine
    // block of the pre-processor and hands its output back at once.
    Module m;
    FakeEngine::Config pre;
    pre.names = {"PresetLoading", "P1", "P2"};
    // The fake reports its own parameters 0 and 1 in each block, which gives the test two ids to
    // see shifted.
    pre.outputPackets = 2;
    m.factories.preProcessor = std::make_unique<FakeFactory>(pre);
    auto handler = CreateProcessorHandler("x", 66, m.factories, m.shared);
    ASSERT_TRUE(handler->Initialize(false));
    ASSERT_TRUE(handler->SetUpProcessing(Processor::ProcessSetup{48000.0f}));
    ASSERT_TRUE(handler->SetHostBufferSize(44u));
    FakeEngine* engine = m.Pre().last;
    // Drops what setup may have left behind. The fake gathers set values until its next block, so
    // earlier ones would otherwise show up in blocks[0].
    engine->blocks.clear();
    engine->ClearPending();

    std::vector<float> in[2], out[2];
    float* inPtr[2];
    float* outPtr[2];
    for (int c = 0; c < 2; ++c)
    {
        in[c].assign(44, 0.0f);
        out[c].assign(44, 0.0f);
        inPtr[c] = in[c].data();
        outPtr[c] = out[c].data();
    }
    ProcessDataWithBuffers record;
    record.audio.inputs = inPtr;
    record.audio.outputs = outPtr;
    record.audio.numInputs = 2;
    record.audio.numOutputs = 2;
    record.audio.numFrames = 44;
    record.transportV3.transport.sampleRate = 48000.0f;
    // The main processor's "B" (engine id 1) and the pre-processor's "P1"
    // (engine id 4, its own parameter 1) in one block.
    record.parameterInput.packets[0] = Processor::ParameterPacket{1, 0, 0.7f};
    record.parameterInput.packets[1] = Processor::ParameterPacket{4, 0, 0.2f};
    // The packets are written straight into the record's storage, so the count has to be set by
    // hand.
    record.parameterInput.count = 2;
    ASSERT_TRUE(handler->ProcessPreProcessor(record));

    ASSERT_EQ(engine->blocks.size(), 1u);
    const std::vector<Processor::ParameterPacket>& sent = engine->blocks[0].parameters;
    // Id 1 lies below the offset of 3 and belongs to the main processor, so it is left out; id 4
    // arrives as 4 - 3 = 1.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].id, 1);
    EXPECT_FLOAT_EQ(sent[0].value, 0.2f);
    // What the pre-processor reports comes back under the engine ids.
    ASSERT_EQ(record.parameterOutput.count, 2);
    // The way back adds the offset: 0 and 1 become 3 and 4.
    EXPECT_EQ(record.parameterOutput.packets[0].id, 3);
    EXPECT_EQ(record.parameterOutput.packets[1].id, 4);
}

} // namespace
} // namespace Korvane::WrapperLib
