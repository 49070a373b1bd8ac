#include "hwpresets/QLXPresetConverter.h"

#include <map>
#include <string_view>
#include <tuple>

#include "hwpresets/AudioSampleRecord.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"

namespace Korvane::Quirvel {

namespace {

// Presets older than this kept their wavetable references elsewhere.
constexpr std::tuple<int32_t, int32_t, int32_t> kFactoryFolderVersion{2, 80, 0};
constexpr const char* kFactoryWavetableFolder = "Factory/WT/Factory/";
constexpr std::size_t kMaxPathBytes = 255;

// Factory wavetables renamed since: old stem, new stem.
constexpr std::pair<std::string_view, std::string_view> kRenamedWavetables[] = {
    {"Growl I", "Growl 1"}, {"Growl II", "Growl 2"}, {"Fm Filter Woo", "FM Filter Woo"}};

// The slot's wavetable reference (end() when the preset has none) and the
// stem of its path.
std::pair<std::map<std::string, std::string>::iterator, std::string> FindWavetable(SlotParamContext& context)
{
    auto& texts = context.preset.mDataParameters;
    const auto it = texts.find(context.prefix + kOsc1WavetableObject);
    return {it, it == texts.end() ? std::string() : PathStem(DeserializeAudioSample(it->second).path)};
}

} // namespace

QLXPresetConverter& QLXPresetConverter::Get()
{
    static QLXPresetConverter instance;
    return instance;
}

bool QLXPresetConverter::Convert(SlotParamContext& context) const
{
    const bool changed = DropEmptyWavetable(context);
    if (context.preset.GetSlotVersionNumbers(context.slot) < kFactoryFolderVersion)
        return MoveToFactoryFolder(context) || changed;
    return changed;
}

bool QLXPresetConverter::DropEmptyWavetable(SlotParamContext& context) const
{
    const auto [it, stem] = FindWavetable(context);
    if (it == context.preset.mDataParameters.end() || !stem.empty())
        return false;
    context.preset.mDataParameters.erase(it);
    return true;
}

bool QLXPresetConverter::MoveToFactoryFolder(SlotParamContext& context) const
{
    auto [it, stem] = FindWavetable(context);
    if (it == context.preset.mDataParameters.end())
        return false;
    for (const auto& [found, written] : kRenamedWavetables)
        if (stem == found)
        {
            stem = written;
            break;
        }
    // Only the path moves: the rest of the stored record is written back as
    // it was read.
    const std::string path = kFactoryWavetableFolder + stem + ".raw";
    JuceKorvaneLib::ISamplesManager::AudioSample sample =
        JuceKorvaneLib::ISamplesManager::DeserializeAudioSample(it->second);
    sample.SetPath(path.substr(0, kMaxPathBytes));
    it->second = JuceKorvaneLib::ISamplesManager::SerializeAudioSample(sample);
    return true;
}

} // namespace Korvane::Quirvel
