// Handlers of a module with a pre-processor: the shared pre-processor, the
// id offset, and the values held back while a handler is inactive.
#include <gtest/gtest.h>

#include "FakeEngine.h"
#include "wrapperlib/KorvaneProcessor/MultiProcessorHandler.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::FakeEngine;
using Testing::FakeFactory;

struct Module
{
    Module()
    {
        FakeEngine::Config pre;
        pre.names = {"PresetLoading", "P1", "P2"};
        factories.processor = std::make_unique<FakeFactory>(FakeEngine::Config{});  // A, B, C
        factories.preProcessor = std::make_unique<FakeFactory>(pre);
    }
    FakeFactory& Main() { return *static_cast<FakeFactory*>(factories.processor.get()); }
    FakeFactory& Pre() { return *static_cast<FakeFactory*>(factories.preProcessor.get()); }
    ProcessorFactories factories;
    std::unique_ptr<PreProcessorHandler> shared;
};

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
    EXPECT_EQ(dynamic_cast<MultiProcessorHandler*>(h.get()), nullptr);
    EXPECT_FALSE(shared);
}

TEST(MultiProcessorHandler, FirstHandlerMakesTheSharedPreProcessorAndIsActive)
{
    Module m;
    auto first = CreateProcessorHandler("x", 66, m.factories, m.shared);
    ASSERT_TRUE(m.shared);
    auto second = CreateProcessorHandler("x", 66, m.factories, m.shared);
    EXPECT_TRUE(first->IsPreProcessorActive());
    EXPECT_FALSE(second->IsPreProcessorActive());
    ASSERT_TRUE(first->Initialize(false));
    // Pre-processor ids start after the main processor's three parameters.
    EXPECT_EQ(first->FindPreProcessorParamId("P1"), 4);
    EXPECT_TRUE(first->IsPreProcessorParameter(3));
    EXPECT_FALSE(first->IsPreProcessorParameter(2));
}

TEST(MultiProcessorHandler, SharedValueWhileInactiveReachesThePreProcessorOnActivation)
{
    Module m;
    auto active = CreateProcessorHandler("x", 66, m.factories, m.shared);
    ASSERT_TRUE(active->Initialize(false));
    auto inactive = CreateProcessorHandler("x", 66, m.factories, m.shared);
    ASSERT_TRUE(inactive->Initialize(false));
    FakeEngine* pre = m.Pre().last;
    FakeEngine* main = m.Main().last;
    active->SetPreProcessorActive(false);

    ParamDescriptor shared = PreParam(4, ProcessorBinding::SharedByPreAndProcessor, 1);
    EXPECT_TRUE(inactive->SetParameter(shared, 0.2f));
    EXPECT_TRUE(inactive->SetParameter(shared, 0.3f));  // the newest wins
    float v = 0.0f;
    ASSERT_TRUE(main->GetParameter(1, &v));
    EXPECT_FLOAT_EQ(v, 0.3f);  // the main engine at once
    ASSERT_TRUE(pre->GetParameter(1, &v));
    EXPECT_FLOAT_EQ(v, 0.5f);  // the pre-processor not yet
    pre->blocks.clear();

    inactive->SetPreProcessorActive(true);
    ASSERT_TRUE(pre->GetParameter(1, &v));
    EXPECT_FLOAT_EQ(v, 0.3f);
    // Framed by "PresetLoading" 1 then 0 (the fake records every set value).
    ASSERT_TRUE(pre->GetParameter(0, &v));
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
    d.mSendToPreproDuringTransition = true;
    EXPECT_TRUE(inactive->SetParameter(d, 0.9f));
    float v = 0.0f;
    ASSERT_TRUE(m.Pre().last->GetParameter(2, &v));
    EXPECT_FLOAT_EQ(v, 0.9f);
    EXPECT_EQ(static_cast<MultiProcessorHandler*>(inactive.get())->GetPendingValueCount(), 0u);
}

TEST(MultiProcessorHandler, TerminateOfAnInactiveHandlerIsFalse)
{
    Module m;
    auto active = CreateProcessorHandler("x", 66, m.factories, m.shared);
    ASSERT_TRUE(active->Initialize(false));
    auto inactive = CreateProcessorHandler("x", 66, m.factories, m.shared);
    ASSERT_TRUE(inactive->Initialize(false));
    EXPECT_FALSE(inactive->Terminate());
    EXPECT_TRUE(active->Terminate());
}

TEST(MultiProcessorHandler, TheActiveHandlerEndsThePreProcessorEvenWhenItsOwnEngineFailed)
{
    Module m;
    FakeEngine::Config failing;
    failing.initOk = false;
    m.factories.processor = std::make_unique<FakeFactory>(failing);
    auto active = CreateProcessorHandler("x", 66, m.factories, m.shared);
    EXPECT_FALSE(active->Initialize(false));
    ASSERT_TRUE(m.shared->IsInitialised());
    EXPECT_FALSE(active->Terminate());
    EXPECT_FALSE(m.shared->IsInitialised());
}

} // namespace
} // namespace Korvane::WrapperLib
