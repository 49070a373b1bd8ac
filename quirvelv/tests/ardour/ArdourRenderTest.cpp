// The instrument in a real DAW: Ardour, headless, renders a few notes through
// it and the exported file is checked. The same rig first renders Ardour's
// own synth, so a broken rig is told apart from a broken plug-in.
#include <sndfile.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct Render {
    int channels = 0;
    int rate = 0;
    std::vector<float> samples;  // interleaved

    std::size_t Frames() const { return channels == 0 ? 0 : samples.size() / static_cast<std::size_t>(channels); }
    // Largest magnitude between two times (seconds); infinite when a sample
    // is not finite.
    float Peak(double from, double to) const
    {
        float peak = 0.0f;
        const auto first = static_cast<std::size_t>(from * rate);
        const auto last = std::min(Frames(), static_cast<std::size_t>(to * rate));
        for (std::size_t f = first; f < last; ++f)
            for (int c = 0; c < channels; ++c) {
                const float x = samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
                if (!std::isfinite(x))
                    return INFINITY;
                peak = std::fmax(peak, std::fabs(x));
            }
        return peak;
    }
    // Smallest magnitude between two times.
    float Floor(double from, double to) const
    {
        float low = INFINITY;
        const auto first = static_cast<std::size_t>(from * rate);
        const auto last = std::min(Frames(), static_cast<std::size_t>(to * rate));
        for (std::size_t f = first; f < last; ++f)
            for (int c = 0; c < channels; ++c)
                low = std::fmin(low, std::fabs(samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)]));
        return low;
    }
};

// Runs the render script; on success reads the exported file into `render`.
::testing::AssertionResult RunArdour(const std::string& test, const std::string& plugin, const std::string& type,
                                     const std::string& bundle, const std::string& stubSettings, Render& render,
                                     const std::string& settings = {})
{
    const std::string work = std::string(QV_ARDOUR_WORK_DIR) + "/" + test;
    std::string command = settings + " QV_ARDOUR_LUA='" + std::string(QV_ARDOUR_LUA_PROGRAM) + "' ";
    if (!stubSettings.empty())
        command += "QV_STUB_ENGINE='" + stubSettings + "' ";
    command += "'" + std::string(QV_ARDOUR_RENDER_SCRIPT) + "' '" + work + "' '" + plugin + "' " + type;
    if (!bundle.empty())
        command += " '" + bundle + "'";
    command += " > '" + work + ".out' 2>&1";
    const int status = std::system(command.c_str());

    std::string log;
    if (FILE* file = std::fopen((work + ".out").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;)
            log.append(buffer, n);
        std::fclose(file);
    }
    if (status != 0)
        return ::testing::AssertionFailure() << "Ardour render failed (status " << status << "):\n" << log;

    SF_INFO info{};
    SNDFILE* sound = sf_open((work + "/export/render.wav").c_str(), SFM_READ, &info);
    if (sound == nullptr)
        return ::testing::AssertionFailure() << "no exported file: " << sf_strerror(nullptr) << "\n" << log;
    render.channels = info.channels;
    render.rate = info.samplerate;
    render.samples.assign(static_cast<std::size_t>(info.frames * info.channels), 0.0f);
    sf_readf_float(sound, render.samples.data(), info.frames);
    sf_close(sound);
    return ::testing::AssertionSuccess();
}

std::string Bundle(const char* folder)
{
    if (folder[0] == '\0')
        return {};
    const fs::path p(folder);
    if (p.extension() == ".vst3")
        return p.string();
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(p, ec))
        if (entry.path().extension() == ".vst3")
            return entry.path().string();
    return {};
}

// The bundle a test needs, or empty when this build assembles none (the
// test is then skipped).
#define QV_BUNDLE_OR_SKIP(variable, folder)                                  \
    const std::string variable = Bundle(folder);                             \
    if (variable.empty())                                                    \
    GTEST_SKIP() << "this build assembles no bundle in \"" << (folder) << "\""

// The notes the render plays: 0.25-1.0 s, 0.75-1.5 s and 1.25-2.0 s.
constexpr double kNotesStart = 0.25;
constexpr double kNotesEnd = 2.0;

TEST(ArdourRender, ShippedSynthSoundsWhileTheNotesPlay)
{
    Render render;
    ASSERT_TRUE(RunArdour("ace", "ACE Reasonable Synth", "LV2", "", "", render));
    EXPECT_EQ(render.channels, 2);
    EXPECT_EQ(render.rate, 48000);
    EXPECT_EQ(render.Frames(), 3u * 48000u);
    EXPECT_EQ(render.Peak(0.0, kNotesStart - 0.01), 0.0f);
    EXPECT_GT(render.Peak(kNotesStart, kNotesEnd), 0.01f);
}

TEST(ArdourRender, InstrumentSoundsAndStaysFiniteWithTheRealEngine)
{
    QV_BUNDLE_OR_SKIP(bundle, QV_TEST_BUNDLE_DIR);
    Render render;
    ASSERT_TRUE(RunArdour("real", "Quirvel V", "VST3", bundle, "", render));
    EXPECT_EQ(render.Frames(), 3u * 48000u);
    const float peak = render.Peak(0.0, 3.0);
    EXPECT_TRUE(std::isfinite(peak));
    EXPECT_GT(render.Peak(kNotesStart, kNotesEnd + 0.5), 0.001f) << "the notes gave no sound";
}

TEST(ArdourRender, StubEngineSilenceGivesASilentFile)
{
    QV_BUNDLE_OR_SKIP(bundle, QV_TEST_STUB_BUNDLE_DIR);
    Render render;
    ASSERT_TRUE(RunArdour("stub-silence", "Quirvel V", "VST3", bundle, "mode=silence", render));
    EXPECT_EQ(render.Frames(), 3u * 48000u);
    EXPECT_EQ(render.Peak(0.0, 3.0), 0.0f);
}

// The stub outputs 0.5 while a key is held: the file shows when the notes
// reached the engine, through the DAW's MIDI and the plug-in's event path.
TEST(ArdourRender, StubEngineHearsTheNotesAtTheirTimes)
{
    QV_BUNDLE_OR_SKIP(bundle, QV_TEST_STUB_BUNDLE_DIR);
    Render render;
    ASSERT_TRUE(RunArdour("stub-notes", "Quirvel V", "VST3", bundle, "mode=notes;value=0.5", render));
    EXPECT_EQ(render.Peak(0.0, kNotesStart - 0.02), 0.0f);
    EXPECT_NEAR(render.Floor(kNotesStart + 0.02, kNotesEnd - 0.02), 0.5f, 0.01f);
    EXPECT_NEAR(render.Peak(kNotesStart + 0.02, kNotesEnd - 0.02), 0.5f, 0.01f);
    EXPECT_EQ(render.Peak(kNotesEnd + 0.02, 3.0), 0.0f);
}

// A project reopened plays as it was saved: on the installed factory bank
// (the instance opens on its init preset), ten values set in Ardour
// (oscillator types and volumes, fine tune, filter cutoff and resonance,
// release, an effect), exported and saved; the session opened in a new
// process and exported again. Reopened, the chord once played 3 dB apart
// from the saved project: a type's recall had replaced the values Ardour set
// with the type, and the start values came back over a loaded preset's.
TEST(ArdourRender, ASessionReopenedPlaysAsItWasSaved)
{
    QV_BUNDLE_OR_SKIP(bundle, QV_TEST_BUNDLE_DIR);
    Render made, reopened;
    ASSERT_TRUE(RunArdour("roundtrip", "Quirvel V", "VST3", bundle, "", made,
                          "QV_ARDOUR_FACTORY='" QV_TEST_FACTORY_DIR "' QV_ARDOUR_MODE=create "
                          "QV_ARDOUR_SET='2=3;9=45;12=5;19=60;11=7;24=1200;25=40;31=400;195=1;196=2'"));
    ASSERT_TRUE(RunArdour("roundtrip", "Quirvel V", "VST3", bundle, "", reopened, "QV_ARDOUR_MODE=reopen"));
    // Level and brightness (the level of the first difference against the
    // level) while the notes play, in dB.
    const auto heard = [](const Render& r) {
        double sum = 0.0, slope = 0.0;
        const auto first = static_cast<std::size_t>(kNotesStart * r.rate);
        const auto last = std::min(r.Frames(), static_cast<std::size_t>(kNotesEnd * r.rate));
        const auto c = static_cast<std::size_t>(r.channels);
        for (std::size_t f = first + 1; f < last; ++f)
            for (std::size_t k = 0; k < c; ++k) {
                const double x = r.samples[f * c + k];
                const double d = x - r.samples[(f - 1) * c + k];
                sum += x * x;
                slope += d * d;
            }
        const double n = static_cast<double>(std::max<std::size_t>((last - first) * c, 1));
        return std::pair{10.0 * std::log10(std::max(sum / n, 1e-24)), 10.0 * std::log10(std::max(slope, 1e-30) / std::max(sum, 1e-30))};
    };
    const auto [madeLevel, madeBrightness] = heard(made);
    const auto [reopenedLevel, reopenedBrightness] = heard(reopened);
    std::printf("made %.2f dB (brightness %.2f), reopened %.2f dB (%.2f)\n", madeLevel, madeBrightness,
                reopenedLevel, reopenedBrightness);
    EXPECT_GT(madeLevel, -40.0);
    EXPECT_NEAR(reopenedLevel, madeLevel, 0.5);
    EXPECT_NEAR(reopenedBrightness, madeBrightness, 0.5);
}

}  // namespace
