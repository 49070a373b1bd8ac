// The oscillator views built from small descriptions by a builder that asks
// the synth creator as the product's does: each element makes its view over
// its memory and slot with its parameters bound by name, and the views' own
// checks end the build with their messages.
#include <cstdint>
#include <memory>
#include <string>

#include "SynthTestSupport.h"
#include "plugincommon/synth/controller/gui/HarmonicOscVisualizer.h"
#include "plugincommon/synth/controller/gui/SampleGranularVisualizer.h"
#include "plugincommon/synth/controller/gui/WT3DVisualizer.h"
#include "plugincommon/synth/controller/gui/WTFrameVisualizer.h"
#include "plugincommon/synth/controller/gui/WTWarpedFrameVisualizer.h"

namespace OscViewBuilderTest {
namespace {

using namespace Korvane::PluginCommon;
using Korvane::JuceKorvaneLib::MultiSampleMemory;
using SynthTest::SynthFixture;

// Each test here calls AddViewParams before it builds, since the markup names parameters by
// string. The ids given there are the numbers the tests later expect back from the views.
class OscViewBuilderTest : public SynthFixture
{
protected:
    void AddViewParams()
    {
        AddDiscrete(1, "wt-pos", 0);
        AddDiscrete(2, "wt-pos-cont", 0);
        AddSwitch(3, "morph");
        AddDiscrete(4, "modosc-tuning", 4);
        AddDiscrete(5, "modosc-ratio", 0);
        AddDiscrete(6, "modosc-coarse", 73);
        AddDiscrete(7, "modosc-freq", 0);
        AddDiscrete(8, "modosc-fine", 0);
        // 164 bytes hold a grain block: a 4-byte count, then 20 slots and 20 positions of 4 bytes
        // each (4 + 80 + 80).
        AddData(9, "grains-feedback", 164);
        AddDiscrete(10, "edit-mode", 3);
        AddData(11, "feedback_data", 6144);
        AddDiscrete(12, "effect_mode", 3);
        AddDiscrete(13, "limit", 7);
        AddDiscrete(14, "frame-index", 0);
        // Smaller than the 164 bytes of a grain block on purpose, so that the failing granular
        // case can bind it in the feedback role.
        AddData(15, "short-feedback", 100);
        // Named by no element that builds; the failing harmonic case binds it as a title that view
        // does not know.
        AddDiscrete(16, "volume", 0);
    }
};

TEST_F(OscViewBuilderTest, EachElementMakesItsViewOverItsMemoryAndSlot)
{
    AddViewParams();
    // The stack element carries no memory index or slot of its own. Both come from the style named
    // wt in the last argument, along with the wavetable width.
    ASSERT_TRUE(BuildWithSlots(
        3,
        R"(<wt-frame-visualizer title="frame" w="200" h="80" memory-index="3" listen-slot="1" )"
        R"(fill-mode="plain" curve-thickness="2"><multiple_params param="wt-pos" title="wt-pos"/><multiple_params param="morph" title="morph"/></wt-frame-visualizer>)"
        R"(<wt-warped-frame-visualizer title="warped" w="200" h="80" memory-index="3" listen-slot="0">)"
        R"(<multiple_params param="wt-pos" title="wt-pos"/><multiple_params param="modosc-tuning" title="modosc-tuning"/><multiple_params param="modosc-ratio" title="modosc-ratio"/><multiple_params param="modosc-coarse" title="modosc-coarse"/><multiple_params param="modosc-freq" title="modosc-freq"/><multiple_params param="modosc-fine" title="modosc-fine"/></wt-warped-frame-visualizer>)"
        R"(<wt-3d-visualizer title="stack" w="300" h="200" predefined-style="wt"><multiple_params param="frame-index" title="frame-index"/></wt-3d-visualizer>)"
        R"(<sample-granular-visualizer title="grains" w="300" h="80" memory-index="3" listen-slot="all">)"
        R"(<multiple_params param="grains-feedback" title="grains-feedback"/><multiple_params param="edit-mode" title="edit-mode"/></sample-granular-visualizer>)"
        R"(<harmonic-osc-visualizer title="partials" w="300" h="80" min-frequency="0.5">)"
        R"(<multiple_params param="feedback_data" title="feedback_data"/><multiple_params param="effect_mode" title="effect_mode"/><multiple_params param="limit" title="limit"/></harmonic-osc-visualizer>)",
        R"(<predefined-style title="wt" memory-index="3" listen-slot="2" wavetable-w="150"/>)"))
        << Error();
    auto* frame = As<WTFrameVisualizer>("frame");
    ASSERT_NE(frame, nullptr);
    // The warped element has its own tag, so the plain one must not give an object that is also a
    // warped view.
    EXPECT_EQ(dynamic_cast<WTWarpedFrameVisualizer*>(frame), nullptr);
    EXPECT_EQ(frame->GetMemory(), Memory());
    EXPECT_EQ(frame->GetListenedSlot(), 1u);
    EXPECT_EQ(frame->GetFillMode(), WTFrameVisualizer::FillMode::Plain);
    EXPECT_FLOAT_EQ(frame->GetCurveThickness(), 2.0f);
    // Roles resolve to the ids from AddViewParams: morph was added as 3.
    EXPECT_EQ(frame->GetOrderedId(WTFrameVisualizer::kMorph), 3);
    // wt-pos-cont exists as id 2, but the element does not list it, so the role stays unbound and
    // reads -1. Having the parameter in the synth is not enough to bind it.
    EXPECT_EQ(frame->GetOrderedId(WTFrameVisualizer::kWtPosCont), -1);
    EXPECT_EQ(frame->GetPointCount(), 198u);

    auto* warped = As<WTWarpedFrameVisualizer>("warped");
    ASSERT_NE(warped, nullptr);
    EXPECT_EQ(warped->GetOrderedId(WTWarpedFrameVisualizer::kModFine), 8);
    EXPECT_TRUE(warped->GetRatioList().empty());

    auto* stack = As<WT3DVisualizer>("stack");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->GetListenedSlot(), 2u);
    // The style's wavetable-w of 150 over the element's w of 300 gives 0.5, so this value changes
    // if either number in the markup does.
    EXPECT_FLOAT_EQ(stack->GetLayerWidthFraction(), 0.5f);

    auto* grains = As<SampleGranularVisualizer>("grains");
    ASSERT_NE(grains, nullptr);
    // The word all in listen-slot becomes the memory's kAllSlots value instead of a slot number.
    EXPECT_EQ(grains->GetListenedSlot(), MultiSampleMemory::kAllSlots);

    auto* partials = As<HarmonicOscVisualizer>("partials");
    ASSERT_NE(partials, nullptr);
    EXPECT_EQ(partials->RoleId(HarmonicOscVisualizer::kLimit), 13);
    // The markup asks for 0.5 and the view reports 1, so this attribute is not taken as written.
    EXPECT_FLOAT_EQ(partials->GetMinFrequency(), 1.0f);
}

// A stream of the engine that the builder's lookup knows, at a rate.
class RateStream : public Korvane::JuceKorvaneLib::DeclarativeUI::IFeedbackStreamReader
{
public:
    explicit RateStream(float rate) : mRate(rate) {}
    float GetSampleRate() const override { return mRate; }
    // The stream never has samples to give, and Read agrees by returning 0; only its rate matters
    // to the test.
    size_t GetAvailable() const override { return 0; }
    size_t Read(float*, size_t) override { return 0; }
    void Discard() override {}
    // Left public and mutable because the test changes the rate after the view has been built.
    float mRate;
};

class OneStreamLookup : public Korvane::JuceKorvaneLib::DeclarativeUI::IFeedbackStreamLookup
{
public:
    Korvane::JuceKorvaneLib::DeclarativeUI::IFeedbackStreamReader*
    FindFeedbackStream(Korvane::JuceKorvaneLib::DeclarativeUI::DataView bytes) override
    {
        // The parameter's bytes carry a stream's address as a number. It is only compared with the
        // address of the one stream held here and never dereferenced, so bytes naming anything
        // else give a null result.
        const uint64_t address = Korvane::JuceKorvaneLib::DeclarativeUI::StreamAddressOf(bytes);
        return address == reinterpret_cast<uintptr_t>(&stream) ? &stream : nullptr;
    }
    bool IsLiveFeedbackStream(const Korvane::JuceKorvaneLib::DeclarativeUI::IFeedbackStreamReader* s) const override
    {
        return s == &stream;
    }
    RateStream stream{48000.0f};
};

// The harmonic view that the creator makes for the builder follows its
// "stream" through the builder's lookup of the engine's streams.
TEST_F(OscViewBuilderTest, TheHarmonicViewFindsItsStreamThroughTheBuildersLookup)
{
    AddViewParams();
    OneStreamLookup lookup;
    builder->SetFeedbackStreamLookup(&lookup);
    // Widened to 64 bits so that the value fills the 8 bytes declared for the parameter whatever
    // the pointer size.
    const uint64_t address = reinterpret_cast<uintptr_t>(&lookup.stream);
    // The string is built with an explicit length because the bytes of an address may include
    // zeros, which would cut off a C string.
    AddData(17, "partials-stream", 8, std::string(reinterpret_cast<const char*>(&address), sizeof address));
    builder->params[17].stream = true;
    // The lookup, the address and the stream flag are all in place before this call, because the
    // rate is expected right after it with no update in between. The parameter is called
    // partials-stream, but its title binds it to the role stream.
    ASSERT_TRUE(BuildWithSlots(
        3, R"(<harmonic-osc-visualizer title="partials" w="300" h="80">)"
           R"(<multiple_params param="feedback_data" title="feedback_data"/>)"
           R"(<multiple_params param="effect_mode" title="effect_mode"/><multiple_params param="limit" title="limit"/>)"
           R"(<multiple_params param="partials-stream" title="stream"/></harmonic-osc-visualizer>)"))
        << Error();
    auto* partials = As<HarmonicOscVisualizer>("partials");
    ASSERT_NE(partials, nullptr);
    EXPECT_EQ(partials->GetStreamRate(), 48000.0f);
    lookup.stream.mRate = 96000.0f;
    // The address in the parameter is unchanged and only the rate behind it moved, so an update
    // for id 17 has to read the rate again even when the bytes are the same.
    partials->UpdateViewFromModel(17);
    EXPECT_EQ(partials->GetStreamRate(), 96000.0f);
}

TEST_F(OscViewBuilderTest, TheViewsChecksEndTheBuildWithTheirMessages)
{
    // Each element breaks one rule: a fill-mode in the wrong case, a warped view with only two of
    // its parameters, a feedback block of 100 bytes, an unknown title, and a memory index that
    // nothing declares. A new case needs its element and a part of the expected message.
    const struct
    {
        const char* element;
        const char* message;
    } cases[] = {
        {R"(<wt-frame-visualizer title="f" w="10" h="10" memory-index="3" listen-slot="0" fill-mode="Plain"/>)",
         "WTFrameVisualizer : invalid fill-mode Plain"},
        {R"(<wt-warped-frame-visualizer title="w" w="10" h="10" memory-index="3" listen-slot="0">)"
         R"(<multiple_params param="modosc-tuning" title="modosc-tuning"/><multiple_params param="modosc-ratio" title="modosc-ratio"/></wt-warped-frame-visualizer>)",
         "w: Missing required parameter ."},
        {R"(<sample-granular-visualizer title="g" w="10" h="10" memory-index="3" listen-slot="0">)"
         R"(<multiple_params param="short-feedback" title="grains-feedback"/></sample-granular-visualizer>)",
         "SGSampleView : Grain Feedback param is not a data of valid size."},
        {R"(<harmonic-osc-visualizer title="h" w="10" h="10">)"
         R"(<multiple_params param="feedback_data" title="feedback_data"/><multiple_params param="volume" title="volume"/></harmonic-osc-visualizer>)",
         "HarmonicOscVisualizer :  param volume not found."},
        {R"(<wt-3d-visualizer title="s" w="10" h="10" memory-index="7" listen-slot="0"/>)",
         "s: memory-index 7 names no declared sample memory"},
    };
    for (const auto& c : cases) {
        // A fresh builder for each case keeps one failed build from affecting the next; the
        // parameters must then be added again.
        NewSynthBuilder();
        AddViewParams();
        EXPECT_FALSE(BuildWithSlots(3, c.element)) << c.element;
        // Searches for the message inside the error text, since that text may hold more, such as
        // the place that raised it.
        EXPECT_NE(Error().find(c.message), std::string::npos) << c.element << "\n" << Error();
    }
}

}  // namespace
}  // namespace OscViewBuilderTest
