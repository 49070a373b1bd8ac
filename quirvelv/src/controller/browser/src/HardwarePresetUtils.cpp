/*
 * Turns the Osc1_Type parameter of a preset into an engine index, then uses that index to choose
 * the data parameter that holds the sample path.
 */
#include "browser/HardwarePresetUtils.h"

#include <stdexcept>

#include "basictools/Log.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"

namespace Korvane::Quirvel::HardwarePresetUtils {

uint16_t GetOsc1TypeIndex(const JuceKorvaneLib::PresetData& preset)
{
    const auto it = preset.mParameters.find("Osc1_Type");
    if (it == preset.mParameters.end())
        throw std::out_of_range("invalid map<K, T> key");
    const float scaled = it->second * 24.0f;
    // Written as a negation so that NaN also ends up as 0; casting NaN or a negative value below
    // -1 to an unsigned integer is undefined.
    if (!(scaled > 0.0f))
        return 0;
    if (scaled >= static_cast<float>(kLastEngine))
        return kLastEngine;
    // The cast truncates: 0.3 scales to about 7.2 and gives 7.
    return static_cast<uint16_t>(scaled);
}

std::optional<Hardware::LocalPath> GetSamplePath(const JuceKorvaneLib::PresetData& preset)
{
    const uint16_t type = GetOsc1TypeIndex(preset);
    const char* key = nullptr;
    if (type >= kFirstSampleEngine && type <= kLastEngine)
        key = "Osc1SampleObject";
    else if (type == kWavetableEngine)
        key = "Osc1WavetableObject";
    else
        return std::nullopt;
    const auto it = preset.mDataParameters.find(key);
    if (it == preset.mDataParameters.end())
    {
        KLOG_LOC("preset", kLogError, "Preset with Wavetable or Sample engine, but no sample path found: ",
                 preset.mId.mName, " (preset version ", preset.mId.mInstrumentVersion, " )");
        return std::nullopt;
    }
    const auto sample = JuceKorvaneLib::ISamplesManager::DeserializeAudioSample(it->second);
    const std::string text = sample.GetPath();
    // Going through char8_t makes the path read the bytes as UTF-8 instead of the platform's
    // narrow encoding, which matters on Windows.
    return Hardware::LocalPath(std::filesystem::path(std::u8string(text.begin(), text.end())));
}

} // namespace Korvane::Quirvel::HardwarePresetUtils
