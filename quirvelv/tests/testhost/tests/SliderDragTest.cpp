// A knob of the plug-in's editor driven end to end, as a DAW built on JUCE
// sees it: a copy of the stub bundle whose GUI file shows one knob for the
// filter cutoff is opened in a host window on a private Xvfb; the pointer is
// pressed on the knob, dragged and released through the X server's test
// extension, so the events reach the plug-in's own toolkit as a user's would.
// The host must see one begin of edit, the edits, and one end; automation
// sent by the host must move the knob on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/TestEnv.h"
#include "testsupport/DisplayEnvironment.h"
#include "XTestClient.h"

namespace {

using testhost::EditorWindow;
using testhost::JuceHost;
using testhost::XClient;

// The test's own X server, even when a display is set: the suites share the
// display of the run, where the windows of tests running at the same time
// lie on top of this one (there is no window manager, every window opens at
// the same place) and take its pointer events, and their drags move the one
// pointer of the display under this test's drag.
const auto* const displayEnvironment =
    Korvane::TestSupport::AddDisplayEnvironment(
        Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// The knob: 100 x 100 at (100, 100), its track dark grey and its value arc
// red, on a black editor.
constexpr int kKnobX = 100;
constexpr int kKnobY = 100;
constexpr int kKnobSize = 100;
constexpr uint32_t kTrack = 0x404040;
constexpr uint32_t kArc = 0xFF0000;
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="400" h="300"/>
  </resolutions>
  <components x="0" y="0" w="400" h="300" bg-color="FF000000">
    <softknob title="CutoffKnob" param="Vcf_Cutoff" x="100" y="100" w="100" h="100"
              bg-color="FF404040" fg-color="FFFF0000"/>
  </components>
</rootnode>
)";

// What the host hears of one parameter: "begin", "end" and the values the
// plug-in reports.
class Recorder : public juce::AudioProcessorParameter::Listener {
public:
    void parameterValueChanged(int, float value) override
    {
        journal.push_back("value");
        values.push_back(value);
    }
    void parameterGestureChanged(int, bool starting) override { journal.push_back(starting ? "begin" : "end"); }
    std::vector<std::string> journal;
    std::vector<float> values;
};

// One copy of the bundle for the whole program, made by the first test that
// asks: its module registers its protocol descriptions once per process, so
// no other copy may join it (a repeated run opens this one again).
const std::string& KnobBundle()
{
    static const std::string copy = [] {
        const std::string made = testhost::CopyBundle(testhost::FindBundle(QV_TEST_STUB_BUNDLE_DIR),
                                                      testhost::MakeTempFolder("sliderdrag"));
        const auto gui = std::filesystem::path(made) / "Contents" / "Resources" / "Quirvel V_gui.xml";
        if (!std::filesystem::exists(gui))
            return std::string();
        std::ofstream(gui, std::ios::trunc) << kGui;
        return made;
    }();
    return copy;
}

class SliderDrag : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        ASSERT_TRUE(x.Valid()) << "no X test extension";
        testhost::UseTempProgramData();
        const std::string& copy = KnobBundle();
        ASSERT_FALSE(copy.empty()) << "the stub bundle has no GUI file to replace";
        std::string error;
        instance = host.Create(copy, 48000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
        for (auto* p : instance->getParameters())
            if (p->getName(100) == "Vcf Cutoff")
                cutoff = p;
        ASSERT_NE(cutoff, nullptr);
    }
    void TearDown() override
    {
        x.KeepGoingOnErrors();
        if (cutoff != nullptr)
            cutoff->removeListener(&recorder);
        window.reset();
        instance.reset();
        testhost::PumpMessages(100);
    }

    // Runs the host's message loop until `done` holds or `limitMs` have
    // passed; answers whether it holds. Every half second without it the
    // windows under the knob are woken (see WakeWindowsAt).
    bool PumpUntil(const std::function<bool()>& done, int limitMs = 10000)
    {
        const auto start = std::chrono::steady_clock::now();
        auto nextWake = start + std::chrono::milliseconds(500);
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= start + std::chrono::milliseconds(limitMs))
                return false;
            if (now >= nextWake && window != nullptr) {
                x.WakeWindowsAt(window->GetWindow(), {kKnobX + kKnobSize / 2, kKnobY + kKnobSize / 2});
                nextWake = now + std::chrono::milliseconds(500);
            }
            testhost::PumpMessages(10);
        }
        return true;
    }

    bool Has(const char* entry) const
    {
        return std::find(recorder.journal.begin(), recorder.journal.end(), entry) != recorder.journal.end();
    }

    // Presses the button on `at` until the plug-in has begun an edit. A
    // press that brought no begin within a few seconds is released (its
    // gesture, should it arrive late, is waited for and forgotten) and made
    // again.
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

    // The value arc's colour at an angle (degrees clockwise from 12 o'clock)
    // on the middle of the ring, once the screen shows `expected` there (a
    // few seconds at most); answers the last colour read.
    uint32_t RingAt(float degrees, uint32_t expected)
    {
        const float a = degrees * juce::MathConstants<float>::pi / 180.0f;
        const float centre = static_cast<float>(kKnobSize) * 0.5f;
        const int px = kKnobX + juce::roundToInt(centre + 40.0f * std::sin(a));
        const int py = kKnobY + juce::roundToInt(centre - 40.0f * std::cos(a));
        uint32_t seen = 0;
        for (int attempt = 0; attempt < 30; ++attempt) {
            testhost::PumpMessages(100);
            seen = x.PixelAt(window->GetWindow(), px, py);
            if (seen == expected)
                break;
        }
        return seen;
    }

    XClient x;
    JuceHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessorParameter* cutoff = nullptr;
    std::unique_ptr<EditorWindow> window;
    Recorder recorder;
};

// 100 pixels up from 0.1 move the cutoff by 0.4 (0.004 per pixel) inside one
// edit gesture; the host then moves the knob both ways. Each step waits for
// what the plug-in does with the event before the next one is sent.
TEST_F(SliderDrag, DragIsOneGestureAndAutomationMovesTheKnob)
{
    cutoff->setValueNotifyingHost(0.1f);
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();  // opening the editor started the plug-in's toolkit
    // The knob is on the screen once its ring shows: at 0.1 the arc stops
    // short of 9 o'clock (0.206).
    ASSERT_EQ(RingAt(-90.0f, kTrack), kTrack);
    ASSERT_EQ(RingAt(90.0f, kTrack), kTrack);
    cutoff->addListener(&recorder);

    const juce::Point<int> press =
        x.ToScreen(window->GetWindow(), kKnobX + kKnobSize / 2, kKnobY + kKnobSize / 2);
    ASSERT_TRUE(PressUntilEditBegins(press)) << "no press reached the knob";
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
    int begins = 0;
    int ends = 0;
    for (const std::string& entry : recorder.journal) {
        begins += entry == "begin";
        ends += entry == "end";
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    ASSERT_FALSE(recorder.values.empty());
    // Every edit moves up, and the drag ends 0.4 higher.
    for (std::size_t i = 1; i < recorder.values.size(); ++i)
        EXPECT_GE(recorder.values[i], recorder.values[i - 1]);
    EXPECT_NEAR(recorder.values.back(), 0.5f, 0.02f);
    EXPECT_NEAR(cutoff->getValue(), 0.5f, 0.02f);
    // The knob shows the dragged value: past 9 o'clock, short of 3 o'clock.
    EXPECT_EQ(RingAt(-90.0f, kArc), kArc);
    EXPECT_EQ(RingAt(90.0f, kTrack), kTrack);

    // Automation from the host: up to 0.95, then down to 0.05.
    cutoff->removeListener(&recorder);
    cutoff->setValueNotifyingHost(0.95f);
    EXPECT_EQ(RingAt(90.0f, kArc), kArc);
    EXPECT_EQ(RingAt(-90.0f, kArc), kArc);
    cutoff->setValueNotifyingHost(0.05f);
    EXPECT_EQ(RingAt(-90.0f, kTrack), kTrack);
    EXPECT_EQ(RingAt(90.0f, kTrack), kTrack);
}

}  // namespace
