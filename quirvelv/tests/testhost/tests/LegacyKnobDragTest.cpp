// A legacy fader of the plug-in's editor driven end to end, as a DAW built
// on JUCE sees it: a copy of the stub bundle whose GUI file shows one bar
// fader ("fader", style kVerticalBar) for the filter cutoff is opened in a
// host window on a private Xvfb; the pointer is pressed on it, dragged and
// released through the X server's test extension. The host must see one
// begin of edit, the edits, and one end, and the bar must show the value.
#include <gtest/gtest.h>

#include <cstdint>

#include "EditorDriveSupport.h"

namespace {

using testhost::EditorWindow;

// The test's own X server (see SliderDragTest.cpp).
const auto* const displayEnvironment =
    Korvane::TestSupport::AddDisplayEnvironment(
        Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// The fader: 40 x 250 at (100, 20), its track dark grey and its bar red, on
// a black editor; a drag stays inside it.
constexpr int kFaderX = 100;
constexpr int kFaderY = 20;
constexpr int kFaderW = 40;
constexpr int kFaderH = 250;
constexpr uint32_t kTrack = 0x404040;
constexpr uint32_t kBar = 0xFF0000;
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="400" h="300"/>
  </resolutions>
  <components x="0" y="0" w="400" h="300" bg-color="FF000000">
    <fader title="CutoffFader" param="Vcf_Cutoff" style="kVerticalBar" x="100" y="20" w="40" h="250"
           bg-color="FF404040" fg-color="FFFF0000"/>
  </components>
</rootnode>
)";

class LegacyKnobDrag : public testhost::EditorDrive {
protected:
    LegacyKnobDrag() : EditorDrive({"legacyknob", kGui, "Vcf Cutoff", {kFaderX + kFaderW / 2, kFaderY + kFaderH / 2}}) {}

    bool PressUntilEditBegins(juce::Point<int> at)
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            x.MoveTo(at);
            x.Button(true);
            if (PumpUntil([&] { return Has("begin"); }, 3000))
                return true;
            x.Button(false);
            PumpUntil([&] { return Has("end"); }, 3000);
            recorder.journal.clear();
            recorder.values.clear();
        }
        return false;
    }
    // The colour of the fader's middle column at a fraction of its height
    // from the bottom, once the screen shows `expected` there.
    uint32_t BarAt(float fraction, uint32_t expected)
    {
        const int py = kFaderY + kFaderH - static_cast<int>(fraction * static_cast<float>(kFaderH));
        return ColourAt(kFaderX + kFaderW / 2, py, expected);
    }
    juce::AudioProcessorParameter*& cutoff = parameter;
};

// 100 pixels up from 0.1 move the cutoff by 0.4 (250 pixels for the whole
// range) inside one edit gesture; the bar follows, and follows automation.
TEST_F(LegacyKnobDrag, DragIsOneGestureAndTheBarShowsTheValue)
{
    cutoff->setValueNotifyingHost(0.1f);
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    ASSERT_EQ(BarAt(0.05f, kBar), kBar);
    ASSERT_EQ(BarAt(0.3f, kTrack), kTrack);
    cutoff->addListener(&recorder);

    const juce::Point<int> press = x.ToScreen(window->GetWindow(), kFaderX + kFaderW / 2, kFaderY + kFaderH / 2);
    ASSERT_TRUE(PressUntilEditBegins(press)) << "no press reached the fader";
    for (int dy = 10; dy <= 100; dy += 10) {
        x.MoveTo({press.x, press.y - dy});
        const float target = 0.1f + 0.004f * static_cast<float>(dy);
        ASSERT_TRUE(PumpUntil([&] { return cutoff->getValue() >= target - 0.01f; }))
            << "the drag stopped at " << cutoff->getValue() << " on the way to " << target;
    }
    x.Button(false);
    ASSERT_TRUE(PumpUntil([&] { return Has("end"); })) << "the release did not end the edit";

    ASSERT_GE(recorder.journal.size(), 3u);
    EXPECT_EQ(recorder.journal.front(), "begin");
    EXPECT_EQ(recorder.journal.back(), "end");
    EXPECT_EQ(Count("begin"), 1);
    EXPECT_EQ(Count("end"), 1);
    ASSERT_FALSE(recorder.values.empty());
    for (std::size_t i = 1; i < recorder.values.size(); ++i)
        EXPECT_GE(recorder.values[i], recorder.values[i - 1]);
    EXPECT_NEAR(cutoff->getValue(), 0.5f, 0.02f);
    EXPECT_EQ(BarAt(0.4f, kBar), kBar);
    EXPECT_EQ(BarAt(0.6f, kTrack), kTrack);

    cutoff->removeListener(&recorder);
    cutoff->setValueNotifyingHost(0.9f);
    EXPECT_EQ(BarAt(0.8f, kBar), kBar);
    cutoff->setValueNotifyingHost(0.2f);
    EXPECT_EQ(BarAt(0.4f, kTrack), kTrack);
}

}  // namespace
