// The plug-in's editor as a DAW built on JUCE opens it, under a private Xvfb
// server when there is no display: open, close and reopen, several instances'
// editors at once, the host window hidden and shown again.
#include <gtest/gtest.h>

#include "testhost/EditorWindow.h"
#include "testhost/JuceHost.h"
#include "testhost/TestEnv.h"
#include "testsupport/VirtualDisplay.h"

namespace {

using testhost::EditorWindow;
using testhost::JuceHost;

std::string StubBundle() { return testhost::FindBundle(QV_TEST_STUB_BUNDLE_DIR); }

class EditorEnvironment : public ::testing::Environment {
public:
    void SetUp() override { displayReady = display.Ensure(); }
    void TearDown() override
    {
        testhost::ShutdownJuce();
        display.Stop();
    }
    static inline bool displayReady = false;
    Korvane::TestSupport::VirtualDisplay display;
};
const auto* const editorEnvironment = ::testing::AddGlobalTestEnvironment(new EditorEnvironment);

class PluginEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(EditorEnvironment::displayReady) << "no X display and no Xvfb";
        testhost::UseTempProgramData();
    }
    std::unique_ptr<juce::AudioPluginInstance> Make()
    {
        std::string error;
        auto instance = host.Create(StubBundle(), 48000.0, 256, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }
    JuceHost host;
};

TEST_F(PluginEditor, OpensClosesAndReopens)
{
    auto instance = Make();
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->hasEditor());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EditorWindow window(*instance);
        ASSERT_TRUE(window.IsOpen());
        testhost::PumpMessages(300);
        EXPECT_GT(window.GetEditor()->getWidth(), 0);
        EXPECT_GT(window.GetEditor()->getHeight(), 0);
        // Sound still flows while the editor is open.
        const auto audio = testhost::RenderJuce(*instance, 4800, 256, {{0, true, 60, 0.8f}});
        EXPECT_TRUE(testhost::AllFinite(audio));
    }
    testhost::PumpMessages(100);
}

TEST_F(PluginEditor, SeveralInstancesAtOnce)
{
    auto a = Make();
    auto b = Make();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    {
        EditorWindow first(*a);
        EditorWindow second(*b);
        EXPECT_TRUE(first.IsOpen());
        EXPECT_TRUE(second.IsOpen());
        testhost::PumpMessages(300);
        first.SetHidden(true);
        testhost::PumpMessages(300);
        first.SetHidden(false);
        testhost::PumpMessages(300);
    }
    testhost::PumpMessages(100);
    // Reopened after both were closed.
    EditorWindow again(*a);
    EXPECT_TRUE(again.IsOpen());
    testhost::PumpMessages(200);
}

}  // namespace
