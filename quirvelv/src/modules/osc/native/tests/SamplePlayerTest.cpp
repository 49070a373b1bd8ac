// Sample player: region and loop rules through the slot parameters, note
// restarts and the crossfading playback voices, on a small generated sound
// file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <sndfile.h>

#include "OscTestSupport.h"

// The tests live in the helpers' namespace, so that their names win over
// those of other helpers compiled in the same unit.
namespace oscnative_test {
using SampleMode = QuirvSample<32, 96000, 32000>;
using Korvane::fw_dsp::SamplePlaybackVoice;

namespace {

// A 16-bit mono file of `count` samples at 32,000 Hz (a 261.6 Hz sine),
// written to disk and read back the way a user sample arrives.
std::vector<std::int16_t> GeneratedSampleFile(std::size_t count)
{
    const auto data = SineSample(261.6, count);
    // One file per process: the cases of this suite run in parallel.
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("qv_sample_" + std::to_string(::getpid()) + "_" + std::to_string(count) + ".wav"))
                                 .string();
    SF_INFO info{};
    info.samplerate = 32000;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(out, nullptr);
    if (out == nullptr)
        return data;
    sf_write_short(out, data.data(), static_cast<sf_count_t>(data.size()));
    sf_close(out);
    SF_INFO in{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &in);
    EXPECT_NE(f, nullptr);
    std::vector<std::int16_t> read(static_cast<std::size_t>(in.frames));
    sf_read_short(f, read.data(), in.frames);
    sf_close(f);
    std::remove(path.c_str());
    return read;
}

struct RegionCase {
    const char* name;
    std::uint16_t start, length, loop;
    std::int32_t S, E, P;  // expected region start, end and loop point
    bool loopOn;
};

// N = 32,000 samples.
class SampleRegion : public ::testing::TestWithParam<RegionCase> {};

TEST_P(SampleRegion, RulesFromTheSlotParameters)
{
    const RegionCase& c = GetParam();
    const auto data = GeneratedSampleFile(32000);
    ASSERT_EQ(data.size(), 32000u);
    ModeHost host(OscModeId::Sample);
    host.Select(data.data(), static_cast<std::uint32_t>(data.size() * 2), c.start, c.length, c.loop, 69.0f);
    auto& k = host.As<SampleMode>();
    EXPECT_EQ(k.RegionStart(), c.S);
    EXPECT_EQ(k.RegionEnd(), c.E);
    EXPECT_EQ(k.LoopPoint(), c.P);
    EXPECT_EQ(k.window.loopOn, c.loopOn);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, SampleRegion,
    ::testing::Values(
        // Whole sample forwards (length 1.0000916 is limited to the end).
        RegionCase{"WholeForward", 0, 65535, 0, 0, 32000, 0, false},
        // Length truncating to 0 samples: 959 samples backwards.
        RegionCase{"ZeroLengthMiddle", 32766, 32767, 0, 16000, 16000 - 959, 0, false},
        // Start 0, full length backwards: 959 samples backwards from 959.
        RegionCase{"BackwardAtStart", 0, 0, 0, 959, 0, 0, false},
        // Start at the end (1.0), forwards: the last 959 samples.
        RegionCase{"ForwardAtEnd", 65532, 65535, 0, 32000 - 959, 32000, 0, false},
        // Short forward region stretched to the 959-sample minimum.
        RegionCase{"ShortForward", 16383, 33000, 0, 8000, 8000 + 959, 0, false},
        // Param3 651: loop off; 652: loop on at loop position 0 (96 after S).
        RegionCase{"LoopOff651", 0, 65535, 651, 0, 32000, 0, false},
        RegionCase{"LoopOn652", 0, 65535, 652, 0, 32000, 96, true},
        // Loop position at the top: 959 samples before the region end.
        RegionCase{"LoopAtEnd", 0, 65535, 65535, 0, 32000, 32000 - 959, true},
        // Loop position 0.5 (Param3 652 + 32766) in a backward region.
        RegionCase{"LoopBackward", 65532, 0, 33418, 32000, 0, 16000, true}),
    [](const auto& info) { return std::string(info.param.name); });

int ActiveVoices(SampleMode& k)
{
    int n = 0;
    for (auto& v : k.voices)
        n += v.state != SamplePlaybackVoice::kIdle;
    return n;
}

// Without a loop the region plays once and fades out; with a loop it keeps
// sounding long after the region's duration.
TEST(SamplePlayer, PlaysTheRegionOnceOrLoops)
{
    const auto data = GeneratedSampleFile(8000);  // 0.25 s
    for (bool loop : {false, true}) {
        ModeHost host(OscModeId::Sample);
        host.Select(data.data(), 16000, 0, 65535, loop ? 40000 : 0, 69.0f);
        const auto out = host.RenderSeconds(2.0);  // the region lasts 0.25 / (440/261.6) s
        EXPECT_GT(Rms(out, 960, 9600), 0.05) << "loop " << loop;
        const double tail = Rms(out, out.size() - 9600, out.size());
        if (loop)
            EXPECT_GT(tail, 0.05);
        else
            EXPECT_EQ(tail, 0.0);
        if (loop)
            EXPECT_GE(ActiveVoices(host.As<SampleMode>()), 1);
        else
            EXPECT_EQ(ActiveVoices(host.As<SampleMode>()), 0);
    }
}

// A note starts after 32 samples with a fade-in; the first block is silent.
TEST(SamplePlayer, NoteStartsAfterOneBlockWithAFadeIn)
{
    const auto data = GeneratedSampleFile(32000);
    ModeHost host(OscModeId::Sample);
    host.Select(data.data(), 64000, 8000, 65535, 0, 69.0f);
    const auto out = host.Render(8);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(out[i], 0.0f);
    EXPECT_GT(Rms(out, 64, 256), 0.01);
}

// A second note starts the other voice and silences the first within one
// block; a note-off right after a note-on in the same block cancels it.
TEST(SamplePlayer, SecondNoteAndCancelledNote)
{
    const auto data = GeneratedSampleFile(32000);
    ModeHost host(OscModeId::Sample);
    host.Select(data.data(), 64000, 0, 65535, 0, 69.0f);
    host.Render(200);
    auto& k = host.As<SampleMode>();
    ASSERT_EQ(ActiveVoices(k), 1);
    const int first = k.voices[0].state != SamplePlaybackVoice::kIdle ? 0 : 1;
    host.Module().Trigger(true);
    const auto block = host.Render(1);
    // The old voice fades to zero across this block and is gone after it.
    EXPECT_EQ(k.voices[first].state, SamplePlaybackVoice::kIdle);
    EXPECT_EQ(k.voices[1 - first].state, SamplePlaybackVoice::kStarting);
    EXPECT_GT(std::fabs(block[0]) + std::fabs(block[1]), 0.0f);
    EXPECT_LT(std::fabs(block[31]), 0.05f);

    ModeHost quiet(OscModeId::Sample);
    quiet.Select(data.data(), 64000, 0, 65535, 0, 69.0f);  // the data arrival starts a note
    quiet.Module().Trigger(false);
    const auto out = quiet.Render(50);
    EXPECT_EQ(Rms(out, 0, out.size()), 0.0);
    EXPECT_EQ(ActiveVoices(quiet.As<SampleMode>()), 0);
}

// Switching the loop on (Param3 crossing 652) restarts playback.
TEST(SamplePlayer, LoopSwitchRestarts)
{
    const auto data = GeneratedSampleFile(8000);
    ModeHost host(OscModeId::Sample);
    host.Select(data.data(), 16000, 0, 65535, 0, 69.0f);
    const auto played = host.RenderSeconds(1.0);
    ASSERT_EQ(Rms(played, played.size() - 3200, played.size()), 0.0);
    host.SetParams(0, 65535, 652);
    const auto again = host.RenderSeconds(0.2);
    EXPECT_GT(Rms(again, 0, again.size()), 0.05);
}

}  // namespace

}  // namespace oscnative_test
