// The sample markers in the plug-in's editor, as a DAW built on JUCE opens
// it: a copy of the stub bundle whose description has the play range and
// loop parameters of a sample and whose GUI file places the markers over
// them, opened in a host window on a private Xvfb. The editor's OpenGL pass
// draws the lines of the four markers where the parameters put them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "EditorDriveSupport.h"

namespace {

using testhost::EditorWindow;

// The test's own X server (see the slider drag test).
const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// 400 px of markers: the play range from 0.25 to 0.75 in red, the active
// loop from 0.4 to 0.6 in green; the painted layer is transparent so that
// the OpenGL drawing shows.
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="400" h="300"/>
  </resolutions>
  <components x="0" y="0" w="400" h="300" bg-color="00000000">
    <samplemarker title="Markers" x="0" y="0" w="400" h="200" sample-marker-color="FFFF0000"
                  loop-marker-color="FF00FF00" fill-outside-markers="0">
      <multiple_params param="TestSampleStart" title="Sample Start"/>
      <multiple_params param="TestSampleEnd" title="Sample End"/>
      <multiple_params param="TestLoopStart" title="Loop Start"/>
      <multiple_params param="TestLoopEnd" title="Loop End"/>
      <multiple_params param="TestLoopActive" title="Loop Active"/>
    </samplemarker>
  </components>
</rootnode>
)";

constexpr const char* kParams = R"(  <param name="TestSampleStart" defaultvalnorm="0.25" transmittedtoprocessor="0"/>
  <param name="TestSampleEnd" defaultvalnorm="0.75" transmittedtoprocessor="0"/>
  <param name="TestLoopStart" defaultvalnorm="0.4" transmittedtoprocessor="0"/>
  <param name="TestLoopEnd" defaultvalnorm="0.6" transmittedtoprocessor="0"/>
  <param name="TestLoopActive" defaultvalnorm="1" transmittedtoprocessor="0"/>
)";

class SampleMarkerEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        ASSERT_TRUE(x.Valid()) << "no X test extension";
        testhost::UseTempProgramData();
        const std::string folder = testhost::MakeTempFolder("samplemarker");
        const std::string copy = testhost::CopyBundle(testhost::FindBundle(QV_TEST_STUB_BUNDLE_DIR), folder);
        const auto resources = std::filesystem::path(copy) / "Contents" / "Resources";
        ASSERT_TRUE(std::filesystem::exists(resources / "Quirvel V_gui.xml"));
        std::ofstream(resources / "Quirvel V_gui.xml", std::ios::trunc) << kGui;
        const auto engine = resources / "description" / "engine.xml";
        std::stringstream text;
        text << std::ifstream(engine).rdbuf();
        std::string description = text.str();
        const std::size_t end = description.rfind("</parameters>");
        ASSERT_NE(end, std::string::npos);
        description.insert(end, kParams);
        std::ofstream(engine, std::ios::trunc) << description;
        std::string error;
        instance = host.Create(copy, 48000.0, 256, error);
        ASSERT_NE(instance, nullptr) << error;
    }
    void TearDown() override
    {
        x.KeepGoingOnErrors();
        window.reset();
        instance.reset();
        testhost::PumpMessages(100);
    }
    uint32_t PixelAt(int px, int py) { return x.PixelAt(window->GetWindow(), px, py); }
    static bool IsRed(uint32_t rgb) { return ((rgb >> 16) & 0xff) > 0xc0 && ((rgb >> 8) & 0xff) < 0x40; }
    static bool IsGreen(uint32_t rgb) { return ((rgb >> 8) & 0xff) > 0xc0 && ((rgb >> 16) & 0xff) < 0x40; }

    testhost::XClient x;
    testhost::JuceHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<EditorWindow> window;
};

TEST_F(SampleMarkerEditor, TheMarkersAreDrawnWhereTheirParametersPutThem)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    bool drawn = false;
    for (int waited = 0; waited < 8000 && !drawn; waited += 100) {
        testhost::PumpMessages(100);
        drawn = IsRed(PixelAt(100, 100));
    }
    EXPECT_TRUE(drawn) << std::hex << PixelAt(100, 100);
    EXPECT_TRUE(IsRed(PixelAt(300, 100))) << std::hex << PixelAt(300, 100);
    EXPECT_TRUE(IsGreen(PixelAt(160, 100))) << std::hex << PixelAt(160, 100);
    EXPECT_TRUE(IsGreen(PixelAt(240, 100))) << std::hex << PixelAt(240, 100);
    EXPECT_FALSE(IsRed(PixelAt(200, 100)) || IsGreen(PixelAt(200, 100))) << std::hex << PixelAt(200, 100);
    EXPECT_FALSE(IsRed(PixelAt(100, 250))) << std::hex << PixelAt(100, 250);
}

}  // namespace
