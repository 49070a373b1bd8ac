// The sample views in the plug-in's editor, as a DAW built on JUCE opens it:
// a copy of the stub bundle whose description has a sample path parameter
// starting at the path of a sound file (written by libsndfile here) and
// whose GUI file declares a sample memory on it and a filled sample viewer
// of its slot, opened in a host window on a private Xvfb. The memory reads
// the file when the editor is built, and the viewer draws it with OpenGL.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "EditorDriveSupport.h"
#include "sndfile_wrapper/SndfileWrapper.h"

namespace {

using testhost::EditorWindow;

// The test's own X server (see the slider drag test).
const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().BeforeStop(testhost::ShutdownJuce));

// The viewer fills 400 x 200 of the editor; the waveform is green. The
// editor's painted layer lies over its OpenGL layer: its background is
// transparent so that the OpenGL drawing shows.
constexpr const char* kGui = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions>
    <resolution name="100%" w="400" h="300"/>
  </resolutions>
  <sharedcomponents>
    <multi_sample_memory title="Samples" memory-index="1">
      <multiple_params param="TestSamplePath" title="sample-path-1"/>
    </multi_sample_memory>
  </sharedcomponents>
  <components x="0" y="0" w="400" h="300" bg-color="00000000">
    <sampleviewer title="Viewer" x="0" y="0" w="400" h="200" memory-index="1" listen-slot="0"
                  curve-color="FF00FF00"/>
  </components>
</rootnode>
)";

// A second of a quiet square wave (a fifth of full scale) at 48 kHz.
std::string WriteSquare(const std::filesystem::path& folder)
{
    const std::string path = (folder / "square.wav").string();
    Korvane::SndfileWrapper file;
    SF_INFO format{};
    format.samplerate = 48000;
    format.channels = 1;
    format.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    const std::wstring wide(path.begin(), path.end());
    EXPECT_TRUE(file.open(wide.c_str(), SFM_WRITE, &format));
    std::vector<float> frames(48000);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = i % 2 ? 0.2f : -0.2f;
    EXPECT_EQ(file.writef_float(frames.data(), static_cast<sf_count_t>(frames.size())), 48000);
    file.close();
    return path;
}

// The description's parameter whose bytes start as the path.
std::string PathParam(const std::string& path)
{
    std::string bytes;
    for (unsigned char c : path)
        bytes += (bytes.empty() ? "" : ",") + std::to_string(c);
    return "  <param name=\"TestSamplePath\" datasize=\"" + std::to_string(path.size()) +
           "\" datainittype=\"bytes\" datainitval=\"" + bytes + "\" transmittedtoprocessor=\"0\"/>\n";
}

class SampleViewEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        ASSERT_TRUE(x.Valid()) << "no X test extension";
        testhost::UseTempProgramData();
        const std::string folder = testhost::MakeTempFolder("sampleview");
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
        description.insert(end, PathParam(WriteSquare(folder)));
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
    static bool IsGreen(uint32_t rgb) { return ((rgb >> 8) & 0xff) > 0xc0 && ((rgb >> 16) & 0xff) < 0x40; }

    testhost::XClient x;
    testhost::JuceHost host;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<EditorWindow> window;
};

TEST_F(SampleViewEditor, TheMemoryReadsTheFileOfItsPathAndTheViewerDrawsIt)
{
    window = std::make_unique<EditorWindow>(*instance);
    ASSERT_TRUE(window->IsOpen());
    x.KeepGoingOnErrors();
    // The band between -0.2 and 0.2 around the middle (y 100) of the viewer:
    // 0.2 of the half height (90) above and below.
    bool drawn = false;
    for (int waited = 0; waited < 8000 && !drawn; waited += 100) {
        testhost::PumpMessages(100);
        drawn = IsGreen(PixelAt(200, 100));
    }
    EXPECT_TRUE(drawn) << std::hex << PixelAt(200, 100);
    EXPECT_TRUE(IsGreen(PixelAt(20, 110))) << std::hex << PixelAt(20, 110);
    EXPECT_FALSE(IsGreen(PixelAt(200, 70))) << std::hex << PixelAt(200, 70);
    EXPECT_FALSE(IsGreen(PixelAt(200, 130))) << std::hex << PixelAt(200, 130);
    EXPECT_FALSE(IsGreen(PixelAt(200, 250))) << std::hex << PixelAt(200, 250);
}

}  // namespace
