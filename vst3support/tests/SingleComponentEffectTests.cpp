/*
 * Checks what a single-component effect answers about its buses, sample sizes and interfaces. Each
 * test makes an effect with one stereo output and one event input, queries it as a host would and
 * gives it up with release(). One test also tries indexes outside the bus lists, and the other
 * ends with terminate, which must empty them.
 */
#include <gtest/gtest.h>

#include "vst3support/SingleComponentEffect.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

class Effect : public SingleComponentEffect
{
public:
    Effect()
    {
        addAudioOutput(STR16("Out"), SpeakerArr::kStereo);
        addEventInput(STR16("Midi"), 16);
    }
};

TEST(SingleComponentEffect, BusesAnswerTheirInfoAndRefuseBadIndexes)
{
    auto* e = new Effect();
    EXPECT_EQ(e->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(e->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(e->getBusCount(kEvent, kInput), 1);
    BusInfo info{};
    EXPECT_EQ(e->getBusInfo(kAudio, kOutput, 0, info), kResultTrue);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.mediaType, kAudio);
    EXPECT_EQ(e->getBusInfo(kEvent, kInput, 0, info), kResultTrue);
    // For an event bus the channel count is the 16 given to addEventInput.
    EXPECT_EQ(info.channelCount, 16);
    EXPECT_EQ(e->getBusInfo(kAudio, kOutput, 1, info), kInvalidArgument);
    EXPECT_EQ(e->getBusInfo(kAudio, kOutput, -1, info), kInvalidArgument);
    EXPECT_EQ(e->activateBus(kAudio, kOutput, 3, true), kInvalidArgument);
    SpeakerArrangement arr = 0;
    EXPECT_EQ(e->getBusArrangement(kOutput, 0, arr), kResultTrue);
    EXPECT_EQ(arr, SpeakerArr::kStereo);
    e->release();
}

TEST(SingleComponentEffect, SampleSizesAndQueries)
{
    auto* e = new Effect();
    EXPECT_EQ(e->canProcessSampleSize(kSample32), kResultTrue);
    EXPECT_EQ(e->canProcessSampleSize(kSample64), kResultFalse);
    // The refused setup is reused with only the sample size changed, so that alone decides.
    ProcessSetup setup{kRealtime, kSample64, 512, 48000.0};
    EXPECT_EQ(e->setupProcessing(setup), kResultFalse);
    setup.symbolicSampleSize = kSample32;
    EXPECT_EQ(e->setupProcessing(setup), kResultOk);
    EXPECT_EQ(e->getProcessSetup().sampleRate, 48000.0);

    for (const FUID& iid : {FUID::fromTUID(IComponent::iid), FUID::fromTUID(IAudioProcessor::iid),
                            FUID::fromTUID(IEditController::iid), FUID::fromTUID(IPluginBase::iid),
                            FUID::fromTUID(IProcessContextRequirements::iid)})
    {
        FUnknown* face = nullptr;
        TUID raw;
        iid.toTUID(raw);
        EXPECT_EQ(e->queryInterface(raw, reinterpret_cast<void**>(&face)), kResultOk);
        ASSERT_NE(face, nullptr);
        // Each successful query adds a reference. Without this the last release would not free the
        // effect.
        face->release();
    }
    EXPECT_EQ(e->terminate(), kResultOk);
    EXPECT_EQ(e->getBusCount(kAudio, kOutput), 0);
    e->release();
}

} // namespace
