// The interaction features: the switch past an end, the highlighted region,
// the mouse-down parameter and the copy on release.
#include <cmath>
#include <limits>

#include "Sliders3TestSupport.h"

namespace SliderTest {
namespace {

std::vector<uint8_t> RegionBytes(float from, float to)
{
    const auto bytes = EncodeHighlightRegion({from, to});
    return {bytes.begin(), bytes.end()};
}

// Neither end is named here, so the switch engages at its default end, the minimum, and writes 1
// for on and 0 for off.
constexpr const char* kSwitchMin = R"(<slider param="p0" type="switch" unbounded-drag="0">
                                        <multiple_params param="p1" title="Switch"/></slider>)";

TEST_F(Sliders3Fixture, SwitchPastTheMinimumTurnsOnAndBackOff)
{
    Q(0).value = 0.2f;
    auto slider = Build3(kSwitchMin);
    slider->setBounds(0, 0, 100, 100);
    slider->mouseDown(MouseEv(*slider, 50, 50));
    // The drags in these tests move a value by 0.004 per pixel, so these 50 px are worth the 0.2
    // it starts from.
    slider->mouseDrag(MouseEv(*slider, 50, 100, {}, true));  // 50 px down: the value reaches 0
    EXPECT_NEAR(Q(0).value, 0.0f, 1e-6);
    EXPECT_EQ(Q(1).value, 0.0f);
    slider->mouseDrag(MouseEv(*slider, 50, 130, {}, true));  // 0.12 further: not enough
    EXPECT_EQ(Q(1).value, 0.0f);
    slider->mouseDrag(MouseEv(*slider, 50, 140, {}, true));  // 0.16 past the end: on
    EXPECT_EQ(Q(1).value, 1.0f);
    EXPECT_EQ(slider->mDisplayState, 1);
    // These 40 px only bring the pointer back to where the value met its end, so the value stays 0
    // while the switch goes off.
    slider->mouseDrag(MouseEv(*slider, 50, 100, {}, true));  // 0.16 back up: off
    EXPECT_EQ(Q(1).value, 0.0f);
    EXPECT_EQ(slider->mDisplayState, 0);
    EXPECT_NEAR(Q(0).value, 0.0f, 1e-6);
    slider->mouseDrag(MouseEv(*slider, 50, 75, {}, true));  // the value follows again
    EXPECT_NEAR(Q(0).value, 0.1f, 1e-5);
    slider->mouseUp(MouseEv(*slider, 50, 75, {}, true));
    // The switch parameter's own gesture wraps the whole drag.
    EXPECT_EQ(Q(1).journal.front(), "begin");
    EXPECT_EQ(Q(1).journal.back(), "end");
}

TEST_F(Sliders3Fixture, SwitchPastTheMaximumAndAClickTurnsItOff)
{
    Q(0).value = 0.9f;
    auto slider = Build3(R"(<slider param="p0" type="switch" switch-on-max="1" switch-on-state="0"
                                   unbounded-drag="0"><multiple_params param="p1" title="Switch"/></slider>)");
    Q(1).value = 1.0f;  // off with an on-state of 0
    slider->setBounds(0, 0, 100, 100);
    slider->mouseDown(MouseEv(*slider, 50, 50));
    // 0.9 + 30 * 0.004 = 1.02, held at 1; the next 40 px up are then worth 0.16.
    slider->mouseDrag(MouseEv(*slider, 50, 20, {}, true));  // the value reaches 1
    slider->mouseDrag(MouseEv(*slider, 50, -20, {}, true)); // 0.16 past the top: on writes 0
    EXPECT_NEAR(Q(0).value, 1.0f, 1e-6);
    EXPECT_EQ(Q(1).value, 0.0f);
    // Releasing after a drag leaves the switch on, unlike the press and release on one spot that
    // follow.
    slider->mouseUp(MouseEv(*slider, 50, -20, {}, true));
    EXPECT_EQ(Q(1).value, 0.0f);
    // A click without movement turns it off (writes the off state, 1).
    slider->mouseDown(MouseEv(*slider, 50, 50));
    slider->mouseUp(MouseEv(*slider, 50, 50));
    EXPECT_EQ(Q(1).value, 1.0f);
    // An update of the switch parameter to its on state pins the value at the end.
    Q(0).value = 0.4f;
    Q(1).value = 0.0f;
    // The switch also works from the model: with on at the maximum, this update writes 1 to the
    // main parameter in place of 0.4.
    slider->UpdateViewFromModel(1);
    EXPECT_EQ(slider->mDisplayState, 1);
    EXPECT_NEAR(Q(0).value, 1.0f, 1e-6);
}

TEST_F(Sliders3Fixture, SwitchTooltipReplacesTheSliderRecordWhileOn)
{
    auto slider = Build3(R"(<slider param="p0" type="switch" tooltip-on="Off!">
                              <multiple_params param="p1" title="Switch"/></slider>)");
    std::vector<TooltipContent> list;
    // Without a tooltip-off text the slider's own record stays while the switch is off.
    slider->GetParamDisplayInfos(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].paramId, 0);
    Q(1).value = 1.0f;
    // The same vector is passed again and still ends up with one record, so records do not pile up
    // over calls. The new switch value is seen without a model update.
    slider->GetParamDisplayInfos(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].paramId, 1);
    EXPECT_EQ(list[0].valueText, "Off!");
}

// Builds a slider whose region lives in the data parameter p1 as two floats, with p2 allowing it
// to be edited.
class RegionFixture : public Sliders3Fixture
{
protected:
    std::unique_ptr<ISlider> BuildRegion(float from, float to, float value = 0.5f)
    {
        // The bytes have to be in place before the build, which refuses a highlighted-region
        // parameter that is not 8 bytes long.
        gen.data[1] = RegionBytes(from, to);
        Q(0).value = value;
        Q(2).value = 1.0f;  // editable
        auto slider = Build3(R"(<slider param="p0" type="highlight" unbounded-drag="0">
                                  <multiple_params param="p1" title="highlighted-region"/>
                                  <multiple_params param="p2" title="highlight-edit"/></slider>)");
        slider->setBounds(0, 0, 100, 100);
        slider->UpdateViewFromModel(1);
        return slider;
    }
    // Decodes what is stored in the model, so the tests check what a drag wrote and not the
    // feature's own copy.
    HighlightRegion Region() { return DecodeHighlightRegion(gen.data[1].data(), static_cast<int32_t>(gen.data[1].size())); }
};

TEST_F(RegionFixture, DraggingAnEndPushesTheOther)
{
    auto slider = BuildRegion(0.4f, 0.6f);
    slider->mouseDown(MouseEv(*slider, 50, 50));
    // 100 px down are 0.4, so 0.6 becomes 0.2. The region keeps a least width of 0.05, which
    // pushes the lower end from 0.4 to 0.15.
    slider->mouseDrag(MouseEv(*slider, 50, 150, {}, true));  // upper end 0.6 -> 0.2
    EXPECT_NEAR(Region().to, 0.2f, 1e-5);
    EXPECT_NEAR(Region().from, 0.15f, 1e-5);
    // A further 0.4 down would take the upper end below 0. The lower end stops at 0 and the least
    // width then holds the upper end at 0.05.
    slider->mouseDrag(MouseEv(*slider, 50, 250, {}, true));  // upper end to 0: lower stops at 0
    EXPECT_NEAR(Region().from, 0.0f, 1e-6);
    EXPECT_NEAR(Region().to, 0.05f, 1e-6);
    slider->mouseUp(MouseEv(*slider, 50, 250, {}, true));
    // The main parameter is never written; the gesture was the region's.
    EXPECT_TRUE(Q(0).writes.empty());
    EXPECT_EQ(Q(1).journal.front(), "begin");
    EXPECT_EQ(Q(1).journal.back(), "end");
}

TEST_F(RegionFixture, ShiftDragMovesTheLowerEnd)
{
    auto slider = BuildRegion(0.4f, 0.6f);
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
    slider->mouseDown(MouseEv(*slider, 50, 50, shift));
    // 50 px up are 0.2, so the lower end goes to 0.6 and the 0.05 width carries the upper end to
    // 0.65.
    slider->mouseDrag(MouseEv(*slider, 50, 0, shift, true));  // lower end 0.4 -> 0.6, pushes the upper
    EXPECT_NEAR(Region().from, 0.6f, 1e-5);
    EXPECT_NEAR(Region().to, 0.65f, 1e-5);
    // Releasing Shift mid-gesture restarts the anchor at the upper end.
    slider->mouseDrag(MouseEv(*slider, 50, 0, {}, true));
    EXPECT_NEAR(Region().to, 0.65f, 1e-5);
    // 25 px from the new anchor add 0.1 to 0.65. Measured from the press at y = 50 it would be 75
    // px and 0.6 + 0.3 = 0.9, so this shows the restart.
    slider->mouseDrag(MouseEv(*slider, 50, -25, {}, true));
    EXPECT_NEAR(Region().to, 0.75f, 1e-5);
    EXPECT_NEAR(Region().from, 0.6f, 1e-5);
}

TEST_F(RegionFixture, DoubleClickAndDefaultRegion)
{
    auto slider = BuildRegion(0.2f, 0.3f, 0.9f);
    slider->mouseDoubleClick(MouseEv(*slider, 50, 50, {}, false, 2));
    // The double click replaces the region 0.2 to 0.3 with one close to the main value 0.9 and
    // inside the range.
    EXPECT_EQ(Region(), (HighlightRegion{0.95f, 1.0f}));
    auto* h = dynamic_cast<WithHighlightedRegion*>(slider.get());
    ASSERT_NE(h, nullptr);
    // The removal is written to the model too, as the check decodes the stored bytes.
    h->RemoveHighlight();
    EXPECT_FALSE(Region().Exists());
    h->CreateDefaultRegion();
    EXPECT_EQ(Region(), (HighlightRegion{0.9f, 1.0f}));
    Q(0).value = 0.3f;
    // The value was moved to 0.3 first, so that a region built anew would differ from the old one
    // and be noticed.
    h->CreateDefaultRegion();  // a region exists: nothing
    EXPECT_EQ(Region(), (HighlightRegion{0.9f, 1.0f}));
}

TEST(HighlightRegionBytes, LittleEndianPairAndHostileData)
{
    const auto bytes = EncodeHighlightRegion({0.25f, 1.0f});
    // 0.25f is 0x3E800000 and 1.0f is 0x3F800000, each stored with its lowest byte first, the
    // lower end before the upper.
    const std::array<uint8_t, 8> expected{0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0x3F};
    EXPECT_EQ(bytes, expected);
    struct Case
    {
        const char* label;
        float from, to;
        HighlightRegion expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // An end that is NaN or infinite voids the whole region, while finite ends outside 0 to 1 are
    // pulled to the nearest bound. Two ends of -1 mean no region.
    for (const Case& c : {Case{"plain", 0.2f, 0.4f, {0.2f, 0.4f}}, Case{"none", -1.0f, -1.0f, {}},
                          Case{"NaN end", nan, 0.5f, {}}, Case{"infinite end", 0.1f, inf, {}},
                          Case{"huge and negative ends clamped", -5.0f, 1e30f, {0.0f, 1.0f}}}) {
        const auto b = EncodeHighlightRegion({c.from, c.to});
        EXPECT_EQ(DecodeHighlightRegion(b.data(), 8), c.expected) << c.label;
    }
    EXPECT_FALSE(DecodeHighlightRegion(bytes.data(), 7).Exists());
}

TEST_F(RegionFixture, HostileRegionDataNeverReachesTheDrag)
{
    auto slider = BuildRegion(0.4f, 0.6f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The stored data is replaced after the slider was built with a valid region, so the update
    // that follows is what makes it drop 0.4 to 0.6.
    gen.data[1] = RegionBytes(nan, 0.5f);
    slider->UpdateViewFromModel(1);
    // No region: the press is the slider's own drag of the main value.
    slider->mouseDown(MouseEv(*slider, 50, 50));
    // 25 px up add 0.1 to the main value 0.5; with the region still active its upper end would
    // have moved instead.
    slider->mouseDrag(MouseEv(*slider, 50, 25, {}, true));
    slider->mouseUp(MouseEv(*slider, 50, 25, {}, true));
    EXPECT_NEAR(Q(0).value, 0.6f, 1e-5);
    gen.data[1] = RegionBytes(-5.0f, 1e30f);
    slider->UpdateViewFromModel(1);
    slider->mouseDown(MouseEv(*slider, 50, 50));
    slider->mouseDrag(MouseEv(*slider, 50, 75, {}, true));  // upper end from 1 (clamped) down 0.1
    EXPECT_NEAR(Region().to, 0.9f, 1e-5);
    EXPECT_NEAR(Region().from, 0.0f, 1e-6);
    juce::Image image(juce::Image::ARGB, 100, 100, true);
    juce::Graphics g(image);
    slider->paintEntireComponent(g, false);
}

TEST_F(RegionFixture, HasHighlightFollowsTheRegion)
{
    auto slider = BuildRegion(-1.0f, -1.0f);
    std::vector<int> heard;
    boost::signals2::signal<void(int)>& signal = dynamic_cast<WithHighlightedRegion&>(*slider).mHasHighlightSignal;
    // Connected after the build, so the list holds only what follows: one 1 for the creation and
    // one 0 for the removal.
    signal.connect([&](int v) { heard.push_back(v); });
    dynamic_cast<WithHighlightedRegion&>(*slider).CreateDefaultRegion();
    slider->Invoke<void()>("RemoveHighlight");
    EXPECT_EQ(heard, (std::vector<int>{1, 0}));
}

TEST_F(Sliders3Fixture, MouseDownParameterAndCopyOnRelease)
{
    auto down = Build3(R"(<slider param="p0" type="mousedownparam">
                            <multiple_params param="p1" title="mouse-down-param"/></slider>)");
    down->setBounds(0, 0, 100, 100);
    down->mouseDown(MouseEv(*down, 50, 50));
    // The parameter mirrors the button: 1 from the press, back to 0 at the release.
    EXPECT_EQ(Q(1).value, 1.0f);
    down->mouseDrag(MouseEv(*down, 50, 40, {}, true));
    down->mouseUp(MouseEv(*down, 50, 40, {}, true));
    EXPECT_EQ(Q(1).value, 0.0f);

    Q(3).value = 0.2f;
    Q(3).defaultValue = 0.3f;
    auto notify = Build3(R"(<slider param="p3" type="mouseupnotifier" unbounded-drag="0">
                              <multiple_params param="p4" title="secondary"/></slider>)");
    notify->setBounds(0, 0, 100, 100);
    notify->mouseDown(MouseEv(*notify, 50, 50));
    notify->mouseDrag(MouseEv(*notify, 50, -75, {}, true));
    // 125 px up take p3 from 0.2 to 0.7, yet p4 is untouched until the button is released.
    EXPECT_TRUE(Q(4).writes.empty());
    notify->mouseUp(MouseEv(*notify, 50, -75, {}, true));
    EXPECT_NEAR(Q(4).value, 0.7f, 1e-5);
    EXPECT_EQ(std::count(Q(3).journal.begin(), Q(3).journal.end(), "end"), 1);
    // A double click resets p3 to its default 0.3, and that is copied to p4 as well, without a
    // release being sent here.
    notify->mouseDoubleClick(MouseEv(*notify, 50, 50, {}, false, 2));
    EXPECT_NEAR(Q(4).value, 0.3f, 1e-6);
}

TEST_F(Sliders3Fixture, ReverseMirrorsTheParametersFeaturesRead)
{
    Q(1).value = 0.2f;  // shown as 0.8 on a reversed slider
    Q(0).value = 0.5f;  // shown as 0.5
    auto slider = Build3(R"(<slider param="p0" type="constrained" reverse="1" unbounded-drag="0">
                              <multiple_params param="p1" title="constrain-upper"/></slider>)");
    slider->setBounds(0, 0, 100, 100);
    slider->UpdateViewFromModel(1);
    slider->mouseDown(MouseEv(*slider, 50, 50));
    // 150 px up ask for 0.5 + 0.6 = 1.1 in shown values, well past the limit; what is stored is 1
    // - 0.8.
    slider->mouseDrag(MouseEv(*slider, 50, -100, {}, true));
    // Stops at the mirrored limit 0.8, written back as 0.2.
    EXPECT_NEAR(Q(0).value, 0.2f, 1e-5);
}

struct ErrorCase
{
    const char* xml;
    const char* message;
};

class FeatureErrors : public Sliders3Fixture, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(FeatureErrors, BuildFailsWithTheMessage)
{
    // Three bytes give p2 the wrong size for the case that binds it as highlighted-region, which
    // wants eight.
    gen.data[2] = {1, 2, 3};
    // The whole text is compared, so quotes and spacing in the messages count.
    EXPECT_EQ(WidgetTest::ErrorOf([&] { Build3(GetParam().xml); }), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FeatureErrors,
    ::testing::Values(
        ErrorCase{R"(<slider param="p0" type="switch"/>)", "Can't find switch parameter for component knob"},
        ErrorCase{R"(<slider param="p0" type="switch" switch-on-min="1" switch-on-max="0">
                    <multiple_params param="p1" title="Switch"/></slider>)",
                  "Can't have both switch-on-min & switch-on-max in Switch Slider knob"},
        ErrorCase{R"(<slider param="p0" type="highlight"/>)",
                  "WithHighlightedRegion: Can't find highlighted-region parameter for component knob"},
        ErrorCase{R"(<slider param="p0" type="highlight"><multiple_params param="p2" title="highlighted-region"/></slider>)",
                  "WithHighlightedRegion: highlighted-region parameter must be a data of size 8. (min value & max "
                  "value)knob"},
        ErrorCase{R"(<slider param="p0" type="mouseupnotifier"/>)",
                  "(knob) WithNotifyOnMouseUp requires a multiple-param with title \"secondary\" "},
        ErrorCase{R"(<slider param="p0" type="constrained"/>)",
                  "(knob) WithParamConstrainer requires at least a multiple-param with title \"constrain-upper\" or "
                  "\"constrain-lower\""},
        ErrorCase{R"(<slider param="p0" type="parametersum"><multiple_params param="p1" title="sum-base"/></slider>)",
                  "(knob) WithParamSum misses multiple-param with title \"sum-base\" or \"sum-offset\""},
        ErrorCase{R"(<slider param="p0" type="parametersum" sum-offset-type="Negative">
                    <multiple_params param="p1" title="sum-base"/><multiple_params param="p2" title="sum-offset"/></slider>)",
                  "(knob) WithParamSum invalid offset type Negative"},
        ErrorCase{R"(<slider param="p0" type="mapped_sensitivity" min-sensitivity="0"/>)",
                  "(knob) WithMappedSensitivity: Invalid min sensitivity"},
        ErrorCase{R"(<slider param="p0" type="hiddenandvarying" min-alpha="1.2"/>)",
                  "(knob) WithVaryingColor: Invalid min alpha"},
        ErrorCase{R"(<slider param="p0" type="hiddenandvarying" min-alpha="0.5" max-alpha="0.3"/>)",
                  "(knob) WithVaryingColor: Invalid max alpha"},
        ErrorCase{R"(<slider param="p0"><multiple_params param="p1" title="a"/><multiple_params param="p2" title="a"/></slider>)",
                  "Component knob : There are multiple_params nodes sharing the same title, this seems to be a typo."}));

}  // namespace
}  // namespace SliderTest
