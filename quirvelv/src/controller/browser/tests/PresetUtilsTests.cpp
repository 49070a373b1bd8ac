// The engine of oscillator 1 and the file it plays.
#include <gtest/gtest.h>

#include "LogCapture.h"
#include "browser/HardwarePresetSet.h"
#include "browser/HardwarePresetUtils.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"

using namespace Korvane::Quirvel;
using Korvane::JuceKorvaneLib::ISamplesManager;
using Korvane::JuceKorvaneLib::PresetData;
using Korvane::WrapperLib::Testing::LogCapture;

namespace {

// The engine is stored as a fraction of 24 steps: the tests write n.5 / 24 to land in the middle
// of step n, away from rounding at its edges.
PresetData WithType(float value)
{
    PresetData preset = MakeInitPreset();
    preset.mParameters["Osc1_Type"] = value;
    return preset;
}

std::string SampleText(const std::string& path)
{
    ISamplesManager::AudioSample sample;
    sample.SetPath(path);
    sample.mKind = 0;
    return ISamplesManager::SerializeAudioSample(sample);
}

TEST(HardwarePresetUtilsTest, Osc1TypeIsTruncatedAndClamped)
{
    // Index is value times 24, cut toward zero and held to 0..23: 0.04 gives 0.96 and so 0, 0.99
    // gives 23.76 and so 23, while 1.0 gives 24 and is clamped to 23.
    const struct
    {
        float value;
        uint16_t index;
    } cases[] = {{0.0f, 0}, {-0.5f, 0}, {0.04f, 0}, {0.625f, 15}, {16.9f / 24.0f, 16}, {0.99f, 23}, {1.0f, 23},
                 {3.0f, 23}};
    for (const auto& c : cases)
        EXPECT_EQ(HardwarePresetUtils::GetOsc1TypeIndex(WithType(c.value)), c.index) << c.value;
    // A preset without the type parameter must throw; it must not pass as index 0.
    EXPECT_THROW(HardwarePresetUtils::GetOsc1TypeIndex(MakeInitPreset()), std::out_of_range);
}

TEST(HardwarePresetUtilsTest, OnlyWavetableAndSampleEnginesNameAFile)
{
    // Index 15, a wavetable engine. Both objects are set, so reading the sample's path by mistake
    // would return "Wrong" and fail.
    PresetData wavetable = WithType(15.5f / 24.0f);
    wavetable.mDataParameters["Osc1WavetableObject"] = SampleText("Wavetables/User/Glass.wav");
    wavetable.mDataParameters["Osc1SampleObject"] = SampleText("Samples/User/Wrong.wav");
    const auto table = HardwarePresetUtils::GetSamplePath(wavetable);
    ASSERT_TRUE(table);
    EXPECT_NE(table->ToString().find("Glass"), std::string::npos) << table->ToString();

    // Index 20, a sample engine, which takes its path from the sample object.
    PresetData sample = WithType(20.5f / 24.0f);
    sample.mDataParameters["Osc1SampleObject"] = SampleText("Samples/User/Kick.wav");
    const auto kick = HardwarePresetUtils::GetSamplePath(sample);
    ASSERT_TRUE(kick);
    EXPECT_NE(kick->ToString().find("Kick"), std::string::npos) << kick->ToString();

    // Index 3 uses no file: the path left in the preset must be ignored, and without a log line.
    PresetData analog = WithType(3.5f / 24.0f);
    analog.mDataParameters["Osc1SampleObject"] = SampleText("Samples/User/Kick.wav");
    // Also serves the last case, so the check for an empty log has to come before the call that is
    // expected to log.
    LogCapture log;
    EXPECT_FALSE(HardwarePresetUtils::GetSamplePath(analog));
    EXPECT_TRUE(log.lines.empty()) << log.All();

    PresetData missing = WithType(15.5f / 24.0f);
    missing.mId.mName = "Glassy";
    EXPECT_FALSE(HardwarePresetUtils::GetSamplePath(missing));
    EXPECT_TRUE(log.Contains("Preset with Wavetable or Sample engine, but no sample path found: Glassy")) << log.All();
}

} // namespace
