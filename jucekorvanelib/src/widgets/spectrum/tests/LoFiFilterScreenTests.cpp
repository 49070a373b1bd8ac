// The lo-fi filter screen over the spectrum analyser: its parameter names,
// the Nyquist frequency and the filter corners, the idle timeout on the
// action clock, and the drags that lock onto one axis.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "SpectrumTestSupport.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/widgets/spectrum/LoFiFilterScreen.h"

namespace SpectrumTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;
using Korvane::MappingTools::MappingHolder;

// Looks the slot up by name and calls it with one text argument. The any_cast needs exactly this
// std::function signature and throws on another. A failed ASSERT_TRUE leaves only this helper, so
// the calling test goes on.
void Call(SmartComponent& c, const std::string& name, const std::string& text)
{
    SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<void(const std::string&)>>(entry.mValue)(text);
}

// Parameters by number: 0 and 1 carry the two streams, 2 is freq, 3 freq-cont, 4 jitter, 5 and 6
// the pre-filter switch and frequency, 7 and 8 the same for the post-filter. Names() ties the
// numbers to the titles, so both must change together.
class LoFiFixture : public SliderTest::SliderFixture
{
protected:
    LoFiFixture()
    {
        for (int id : {0, 1}) {
            P(id).dataSize = 8;
            P(id).stream = true;
        }
        // The reduced rate in Hz.
        P(2).mapping = std::make_unique<MappingHolder>(1000.0f, 44100.0f, 1, 0.0f);
        // The stored value is normalised: 19000 / 43100 = 0.441 of the range stands for 20000 Hz,
        // which puts the Nyquist frequency at 10000 Hz.
        P(2).value = (20000.0f - 1000.0f) / 43100.0f;
        Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock::SetSource([this] { return now; });
    }
    // The clock source set in the constructor captures this, so it has to be dropped before the
    // fixture goes away.
    ~LoFiFixture() override { Korvane::JuceKorvaneLib::DeclarativeUI::ActionClock::Reset(); }
    // Without the output the other parameters keep their numbers, so the only difference is the
    // one missing title.
    static std::string Names(bool withOutput = true)
    {
        std::string xml = "<multiple_params param=\"p0\" title=\"audio-input\"/>";
        if (withOutput)
            xml += "<multiple_params param=\"p1\" title=\"audio-output\"/>";
        const char* controls[] = {"freq", "freq-cont", "jitter", "pre-filter-on", "pre-filter-freq",
                                  "post-filter-on", "post-filter-freq"};
        for (int i = 0; i < 7; ++i)
            xml += "<multiple_params param=\"p" + std::to_string(i + 2) + "\" title=\"" + controls[i] + "\"/>";
        return xml;
    }
    // The extra attributes land inside the opening tag. The 400 by 200 bounds matter to the tests:
    // the filter curve is checked for 400 points and for heights out of 200.
    std::unique_ptr<LoFiFilterScreen> Make(const std::string& attributes = "")
    {
        const XmlNode* node =
            nodes.Node("<filterscreen_lofi title=\"lofi\" min-frequency=\"20\" max-frequency=\"20000\" " + attributes +
                       ">" + Names() + "</filterscreen_lofi>");
        std::unique_ptr<LoFiFilterScreen> s(LoFiFilterScreen::Create(node, "lofi", shared));
        s->setBounds(0, 0, 400, 200);
        s->UpdateChildrenBounds();
        s->SetFeedbackStreamLookup(&lookup);
        s->UpdateAfterChildrenLoading();
        return s;
    }
    // Writing the value alone does not reach the widget; the update call makes it read the
    // parameter again.
    void Set(LoFiFilterScreen& s, int id, float v)
    {
        P(id).value = v;
        s.UpdateViewFromModel(id);
    }
    // The action clock's time in nanoseconds. It moves only when a test adds to it, so 100'000'000
    // is 100 ms.
    int64_t now = 1'000'000'000;
    TestLookup lookup;
};

TEST_F(LoFiFixture, AMissingNameFailsTheBuild)
{
    const XmlNode* node =
        nodes.Node("<filterscreen_lofi title=\"lofi\">" + Names(false) + "</filterscreen_lofi>");
    // The delete only matters if Create returns after all: it keeps an unexpected success from
    // leaking the widget.
    EXPECT_EQ(WidgetTest::ErrorOf([&] { delete LoFiFilterScreen::Create(node, "lofi", shared); }),
              "audio-output param not defined");
    // The filter titles are absent here as well as jitter, yet the error names jitter: the first
    // missing name is the one reported.
    const XmlNode* noJitter = nodes.Node(
        "<filterscreen_lofi title=\"lofi\"><multiple_params param=\"p0\" title=\"audio-input\"/>"
        "<multiple_params param=\"p1\" title=\"audio-output\"/><multiple_params param=\"p2\" title=\"freq\"/>"
        "<multiple_params param=\"p3\" title=\"freq-cont\"/></filterscreen_lofi>");
    EXPECT_EQ(WidgetTest::ErrorOf([&] { delete LoFiFilterScreen::Create(noJitter, "lofi", shared); }),
              "jitter param not defined");
    std::string where;
    try {
        delete LoFiFilterScreen::Create(noJitter, "lofi", shared);
    } catch (const Korvane::CException& e) {
        where = e.what();
    }
    // The end of the message holds a source path and a number, so a change to either in the thrown
    // error shows up here.
    EXPECT_TRUE(where.ends_with("(jucekorvanelib/src/widgets/spectrum/LoFiFilterScreen.cpp:299)")) << where;
}

TEST_F(LoFiFixture, AttributesAndTheirLimits)
{
    auto s = Make("gradient-fill-scale=\"3\" gradient-fill-amount=\"-1\" nyquist-color=\"ff0000ff\" "
                  "hover-nyquist-color=\"ff00ff00\" filter-curve-color=\"ffff0000\"");
    // Both values are limited to 0 .. 1: 3 becomes 1 and -1 becomes 0.
    EXPECT_FLOAT_EQ(s->GetGradientFillScale(), 1.0f);
    EXPECT_FLOAT_EQ(s->GetGradientFillAmount(), 0.0f);
    // The first argument of For selects the hover state, the second the enabled state.
    EXPECT_EQ(s->GetNyquistColour().For(false, true), 0xff0000ffu);
    EXPECT_EQ(s->GetNyquistColour().For(true, true), 0xff00ff00u);
    EXPECT_EQ(s->GetNyquistColour().For(true, false), 0xff00ff00u);  // no disabled colour
    // The fill takes the curve colour unless it has its own.
    EXPECT_EQ(s->GetGradientFillColour().normal, 0xffff0000u);
}

TEST_F(LoFiFixture, FilterCornersSitOctavesFromTheNyquistFrequency)
{
    auto s = Make();
    TestStream* in = lookup.Add(48000.0f);
    TestStream* out = lookup.Add(48000.0f);
    // The stream parameters hold the address of a stream as raw bytes. The update calls below make
    // the widget read them.
    P(0).data = AddressBytes(in);
    P(1).data = AddressBytes(out);
    s->UpdateViewFromModel(0);
    s->UpdateViewFromModel(1);
    s->UpdateChildrenBounds();
    s->UpdateViewFromModel(2);
    EXPECT_NEAR(s->GetNyquistFrequency(), 10000.0f, 0.5f);
    // The parameter is an offset in octaves: 0.5 stands for 0 and 1.0 for +4.
    Set(*s, 6, 0.5f);
    EXPECT_FLOAT_EQ(s->GetPreFilterPosition(), 0.0f);
    EXPECT_NEAR(s->CornerFrequency(s->GetPreFilterPosition()), 10000.0f, 0.5f);
    Set(*s, 6, 1.0f);
    EXPECT_FLOAT_EQ(s->GetPreFilterPosition(), 4.0f);
    // Four octaves above is past the top of the display: the top.
    EXPECT_FLOAT_EQ(s->CornerFrequency(4.0f), 20000.0f);
    // Two octaves down: 10000 / 4 = 2500 Hz.
    EXPECT_NEAR(s->CornerFrequency(-2.0f), 2500.0f, 0.5f);
    // The curve is at 0.9 of the height well below the corner, half way
    // (-3 dB of 10 log10) at it and falls above.
    const auto curve = s->FilterCurve(-2.0f);
    // One point for each pixel of the 400 pixel width.
    ASSERT_EQ(curve.size(), 400u);
    EXPECT_NEAR(curve.front().y, 0.9f * 200.0f, 0.5f);
    // Heights grow upwards and are not cut at the bottom, so well above the 2500 Hz corner they go
    // negative.
    EXPECT_LT(curve.back().y, 0.0f);
    Set(*s, 5, 1.0f);
    EXPECT_TRUE(s->IsPreFilterOn());
    Set(*s, 5, 0.2f);
    EXPECT_FALSE(s->IsPreFilterOn());
}

TEST_F(LoFiFixture, IdleFallsBack300MillisecondsAfterItWasAskedFor)
{
    auto s = Make();
    Call(*s, "SetDisplayMode", std::string("post-filter"));
    EXPECT_EQ(s->GetDisplayMode(), 2);
    // The request only starts the 300 ms wait. The pre-filter mode chosen 100 ms later shows at
    // once but neither cancels nor restarts it.
    Call(*s, "SetDisplayMode", std::string("idle"));
    now += 100'000'000;
    Call(*s, "SetDisplayMode", std::string("pre-filter"));
    EXPECT_EQ(s->GetDisplayMode(), 1);
    now += 150'000'000;
    s->OnTick();
    EXPECT_EQ(s->GetDisplayMode(), 1);  // 250 ms after the idle request
    now += 50'000'000;
    // Exactly 300 ms is enough, and the change is seen after a tick.
    s->OnTick();
    EXPECT_EQ(s->GetDisplayMode(), 0);  // 300 ms
    Call(*s, "SetDisplayMode", std::string("sideways"));
    EXPECT_EQ(s->GetDisplayMode(), 0);
}

TEST_F(LoFiFixture, DragsLockOntoOneAxisAndSwitch)
{
    auto s = Make();
    P(3).value = 0.5f;  // freq-cont
    P(4).value = 0.5f;  // jitter
    s->mouseDown(SliderTest::Mouse(*s, 100, 100));
    s->mouseDrag(SliderTest::Mouse(*s, 110, 100));  // inside the dead zone: nothing
    EXPECT_TRUE(P(3).writes.empty());
    EXPECT_FALSE(s->IsHorizontalLock());
    // 16 pixels are past the dead zone. This event only takes the lock and moves the anchor to x =
    // 116, so the next one counts from there.
    s->mouseDrag(SliderTest::Mouse(*s, 116, 100));  // locks horizontally, anchor moves
    EXPECT_TRUE(s->IsHorizontalLock());
    EXPECT_TRUE(P(3).writes.empty());
    s->mouseDrag(SliderTest::Mouse(*s, 131, 100));
    ASSERT_EQ(P(3).writes.size(), 1u);
    // 131 - 116 = 15 pixels at 750 pixels for the full range: 0.5 + 0.02 = 0.52.
    EXPECT_NEAR(P(3).value, 0.5f + 15.0f / 750.0f, 1e-6f);
    // |dy| = 3 > |dx| + 1 = 2: vertical now, the jitter moves up.
    s->mouseDrag(SliderTest::Mouse(*s, 132, 97));
    // A switch between axes writes in the same event, unlike the first lock. The distances count
    // from the previous event, (131, 100).
    EXPECT_TRUE(s->IsVerticalLock());
    ASSERT_EQ(P(4).writes.size(), 1u);
    EXPECT_NEAR(P(4).value, 0.5f + 3.0f / 750.0f, 1e-6f);
    // Back to horizontal once |dx| >= |dy| + 2.
    s->mouseDrag(SliderTest::Mouse(*s, 134, 96));  // |dx| 2 < |dy| 1 + 2
    EXPECT_TRUE(s->IsVerticalLock());
    // Still vertical, so the one pixel upwards goes to the jitter and the horizontal movement is
    // not written.
    EXPECT_EQ(P(4).writes.size(), 2u);
    s->mouseDrag(SliderTest::Mouse(*s, 137, 96));  // |dx| 3 >= |dy| 0 + 2
    EXPECT_TRUE(s->IsHorizontalLock());
    EXPECT_EQ(P(3).writes.size(), 2u);
    EXPECT_TRUE(P(3).notifies.back());
}

}  // namespace
}  // namespace SpectrumTest
