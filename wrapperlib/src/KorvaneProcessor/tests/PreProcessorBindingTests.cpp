// Binding an instrument's parameters to an engine module that has a
// pre-processor: parameters of the pre-processor alone, parameters shared by
// both, and a shared parameter the pre-processor lacks. Own binary: it names
// the module as the only processor of the process.
#include <gtest/gtest.h>

#include "../../Params/tests/LogCapture.h"
#include "HostFakes.h"
#include "SlotOwnerFakes.h"
#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"

namespace Korvane::WrapperLib {
namespace {

constexpr int32_t kInstrument = 69;
enum : uint32_t { kCutoff, kShared, kPreOnly, kLost };

void EnsureInstrument()
{
    auto& store = InstrumentParamDescArray::Get();
    if (store.HasInstrumentParamDesc(kInstrument))
        return;
    InstrumentParamDesc& set = store.CreateInstrumentParamDesc(kInstrument);
    auto add = [&](const char* name, ProcessorBinding binding) { Testing::AddNamedVstParam(set, name, binding); };
    add("Cutoff", ProcessorBinding::Processor);
    add("Shared", ProcessorBinding::SharedByPreAndProcessor);
    add("PreOnly", ProcessorBinding::PreProcessor);
    add("Lost", ProcessorBinding::SharedByPreAndProcessor);
}

TEST(PreProcessorBinding, SharedAndPreProcessorParametersAreBoundInBothAndGetTheirValues)
{
    if (ProcessorDescriptors::Get().size() == 0)
        ProcessorDescriptors::Get().AddDescriptor(FAKE_PREPROCESSOR_MODULE, "fake", true);
    EnsureInstrument();
    // Parameter k of the slot holds 0.1 * (k + 2).
    Testing::TestSlotSet values(kInstrument, 0, 0);
    for (uint32_t k : {kCutoff, kShared, kPreOnly, kLost})
        values.slot.Set(k, ParamValue(0.1f * static_cast<float>(k + 2)));
    Testing::TestOwner owner;
    owner.current = &values.slot;
    ProcessorsManager m;
    ASSERT_TRUE(m.Init(&owner));
    ASSERT_TRUE(m.LoadPlugInsFactories());
    ProcessorHandler* h = m.GetCurrentHandler(0);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(h->IsPreProcessorActive());

    Testing::LogCapture log;
    // The pre-processor lacks "Lost": the binding fails, the others still bind.
    EXPECT_FALSE(m.InitSlotProcessor(m.Current()[0], false, values.Handle()));
    EXPECT_EQ(log.Count("param `Lost` with flag `SharedByPreAndProcessor` not found in the engine `Fake`. "
                        "PreProcessorParamId is: `nullop`. ProcessorParamId is: `-1`"),
              1)
        << log.All();
    EXPECT_TRUE(log.Contains("[XML] Binding between vst3 and engine parameters FAILED for slot 0"));

    // Pre-processor ids follow the main processor's three parameters.
    const InstrumentParamDesc& set = InstrumentParamDescArray::Get().GetInstrumentParamDesc(kInstrument);
    const ParamDescriptor& shared = set.GetDescriptor(kShared);
    EXPECT_EQ(shared.mProcessorParamIndex, 1);
    EXPECT_EQ(shared.mPreProcessorParamIndex, std::optional<int32_t>(4));
    EXPECT_EQ(h->GetSharedParameters().count(4), 1u);
    EXPECT_EQ(h->GetSharedParameters().at(4), 1);
    EXPECT_EQ(set.GetDescriptor(kPreOnly).mProcessorParamIndex, 5);
    EXPECT_FALSE(set.GetDescriptor(kPreOnly).mPreProcessorParamIndex.has_value());

    // The values reached the engine that owns each index.
    float v = 0.0f;
    ASSERT_TRUE(h->GetParameter(1, &v));
    EXPECT_FLOAT_EQ(v, 0.1f * (kShared + 2));
    ASSERT_TRUE(h->GetParameter(4, &v));
    EXPECT_FLOAT_EQ(v, 0.1f * (kShared + 2));
    ASSERT_TRUE(h->GetParameter(5, &v));
    EXPECT_FLOAT_EQ(v, 0.1f * (kPreOnly + 2));
}

} // namespace
} // namespace Korvane::WrapperLib
