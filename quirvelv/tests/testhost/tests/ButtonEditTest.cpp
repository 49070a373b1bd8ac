// Buttons of the plug-in's editor driven end to end, as a DAW built on JUCE
// sees them: a copy of the stub bundle whose GUI file shows a parameter
// button for an on/off parameter of the envelope and a button that unfolds
// the editor is opened in a host window on a private Xvfb; the pointer
// clicks them through the X server's test extension. A click on the
// parameter button must reach the host as one edit gesture, automation sent
// by the host must switch the button on the screen, and the unfolding button
// must make the host's editor taller and then shorter again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

// The test's own X server (see the slider drag test): other suites' windows
// on a shared display would take this test's clicks.
const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// The parameter button at (100, 100), dark grey when off and green when on;
// the unfolding button at (250, 0), blue when off and yellow when on, 100
// design pixels taller when on. (275, 75) lies on the unfolding button
// whether or not the editor stretches its children over its new height.
constexpr int kButtonX = 100;
constexpr int kButtonY = 100;
constexpr int kResizerX = 250;
constexpr int kResizerY = 75;
constexpr int kSize = 50;
constexpr uint32_t kOff = 0x404040;
constexpr uint32_t kOn = 0x00FF00;
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="400" h="300"/>
  </resolutions>
  <components x="0" y="0" w="400" h="300" bg-color="FF000000">
    <buttoncontrolled title="CurveButton" param="Env_AttackCurve" x="100" y="100" w="50" h="50"
                      bg-color="FF404040" bg-active-color="FF00FF00"/>
    <windowresizerbutton title="Unfold" x="250" y="0" w="50" h="150" height-resize="100"
                         bg-color="FF0000FF" bg-active-color="FFFFFF00"/>
  </components>
</rootnode>
)";

// What the host hears of one parameter.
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

// One copy of the bundle for the whole program (its module registers its
// protocol descriptions once per process).
const std::string& ButtonBundle()
{
    static const std::string copy = [] {
        const std::string made = testhost::CopyBundle(testhost::FindBundle(QV_TEST_STUB_BUNDLE_DIR),
                                                      testhost::MakeTempFolder("buttonedit"));
        const auto gui = std::filesystem::path(made) / "Contents" / "Resources" / "Quirvel V_gui.xml";
        if (!std::filesystem::exists(gui))
            return std::string();
        std::ofstream(gui, std::ios::trunc) << kGui;
        return made;
    }();
    return copy;
}

class ButtonEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        ASSERT_TRUE(x.Valid()) << "no X test extension";
        testhost::UseTempProgramData();
        const std::string& copy = ButtonBundle();
        ASSERT_FALSE(copy.empty()) << "the stub bundle has no GUI file to replace";
        std::string error;
        instance = host.Create(copy, 48000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
        for (auto* p : instance->getParameters())
            if (p->getName(100) == "Env AttackCurve")
                curve = p;
        ASSERT_NE(curve, nullptr);
    }
    void TearDown() override
    {
        x.KeepGoingOnErrors();
        if (curve != nullptr)
            curve->removeListener(&recorder);
        window.reset();
        instance.reset();
        testhost::PumpMessages(100);
    }

    // Runs the host's message loop until `done` holds or `limitMs` have
    // passed, waking the windows under the buttons every half second (see
    // XClient::WakeWindowsAt).
    bool PumpUntil(const std::function<bool()>& done, int limitMs = 10000)
    {
        const auto start = std::chrono::steady_clock::now();
        auto nextWake = start + std::chrono::milliseconds(500);
        while (!done()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= start + std::chrono::milliseconds(limitMs))
                return false;
            if (now >= nextWake && window != nullptr) {
                x.WakeWindowsAt(window->GetWindow(), {kButtonX + kSize / 2, kButtonY + kSize / 2});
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
    int Count(const char* entry) const
    {
        return static_cast<int>(std::count(recorder.journal.begin(), recorder.journal.end(), entry));
    }
    // The colour at a point of the editor once the screen shows `expected`
    // there (a few seconds at most); answers the last colour read.
    uint32_t ColourAt(int px, int py, uint32_t expected)
    {
        uint32_t seen = 0;
        for (int attempt = 0; attempt < 30; ++attempt) {
            testhost::PumpMessages(100);
            seen = x.PixelAt(window->GetWindow(), px, py);
            if (seen == expected)
                break;
        }
        return seen;
    }
    // Clicks at a point of the editor until `done` holds: a click whose
    // events did not reach the plug-in within a few seconds is made again.
    bool ClickUntil(int px, int py, const std::function<bool()>& done)
    {
        const juce::Point<int> at = x.ToScreen(window->GetWindow(), px, py);
        for (int attempt = 0; attempt < 5; ++attempt) {
            x.MoveTo(at);
            testhost::PumpMessages(50);
            x.Button(true);
            testhost::PumpMessages(50);
            x.Button(false);
            if (PumpUntil(done, 3000))
                return true;
        }
        return false;
    }

    XClient x;
    JuceHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioProcessorParameter* curve = nullptr;
    std::unique_ptr<EditorWindow> window;
    Recorder recorder;
};

TEST_F(ButtonEdit, AClickIsOneGestureAndAutomationSwitchesTheButton)
{
    curve->setValueNotifyingHost(0.0f);
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();  // opening the editor started the plug-in's toolkit
    const int cx = kButtonX + kSize / 2;
    const int cy = kButtonY + kSize / 2;
    ASSERT_EQ(ColourAt(cx, cy, kOff), kOff);
    curve->addListener(&recorder);

    ASSERT_TRUE(ClickUntil(cx, cy, [&] { return Has("end"); })) << "no click reached the button";
    EXPECT_EQ(recorder.journal.front(), "begin");
    EXPECT_EQ(recorder.journal.back(), "end");
    EXPECT_EQ(Count("begin"), 1);
    EXPECT_EQ(Count("end"), 1);
    ASSERT_FALSE(recorder.values.empty());
    EXPECT_FLOAT_EQ(recorder.values.back(), 1.0f);
    EXPECT_FLOAT_EQ(curve->getValue(), 1.0f);
    EXPECT_EQ(ColourAt(cx, cy, kOn), kOn);

    // Automation from the host switches it off and on again.
    curve->removeListener(&recorder);
    curve->setValueNotifyingHost(0.0f);
    EXPECT_EQ(ColourAt(cx, cy, kOff), kOff);
    curve->setValueNotifyingHost(1.0f);
    EXPECT_EQ(ColourAt(cx, cy, kOn), kOn);
}

TEST_F(ButtonEdit, TheUnfoldingButtonResizesTheHostsEditor)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    juce::AudioProcessorEditor* editor = window->GetEditor();
    ASSERT_TRUE(PumpUntil([&] { return editor->getHeight() == 300; })) << editor->getHeight();
    const int width = editor->getWidth();
    const int cx = kResizerX + kSize / 2;
    const int cy = kResizerY;
    ASSERT_EQ(ColourAt(cx, cy, 0x0000FF), 0x0000FFu);

    ASSERT_TRUE(ClickUntil(cx, cy, [&] { return editor->getHeight() == 400; }))
        << "the editor stayed " << editor->getHeight() << " high";
    EXPECT_EQ(editor->getWidth(), width);
    EXPECT_EQ(ColourAt(cx, cy, 0xFFFF00), 0xFFFF00u);
    // The window around the editor follows.
    EXPECT_TRUE(PumpUntil([&] { return window->GetWindow().getHeight() >= 400; }));

    ASSERT_TRUE(ClickUntil(cx, cy, [&] { return editor->getHeight() == 300; }))
        << "the editor stayed " << editor->getHeight() << " high";
    EXPECT_EQ(ColourAt(cx, cy, 0x0000FF), 0x0000FFu);
}

}  // namespace
