#include "jucekorvanelib/Preset/PresetManagerMenuContext.h"

namespace Korvane::JuceKorvaneLib {

std::vector<std::string> PresetBrowserMenuSource::GetAvailablePacks(int32_t factoryKind, int32_t presetMode,
                                                                    int32_t productId)
{
    return mBrowser.GetAvailablePacks(factoryKind, presetMode, productId);
}

std::vector<std::string> PresetBrowserMenuSource::GetAvailableTypes(int32_t presetMode, const std::string& pack,
                                                                    int32_t factoryKind, int32_t productId)
{
    return mBrowser.GetAvailableTypes(presetMode, pack, factoryKind, productId);
}

std::vector<PresetDataId> PresetBrowserMenuSource::GetPresets(int32_t presetMode, int32_t productId)
{
    return mBrowser.GetPresets(presetMode, productId);
}

std::vector<PresetDataId> PresetBrowserMenuSource::GetPresetsByTypesAndPacks(
    int32_t presetMode, const std::string& pack, int32_t factoryKind, const std::string& type, int32_t productId,
    const std::string& subtype, const std::vector<std::string>& characteristics, bool list)
{
    return mBrowser.GetPresetsByTypesAndPacks(presetMode, pack, factoryKind, type, productId, subtype,
                                              characteristics, list);
}

IPresetMenuSource& PresetManagerMenuContext::GetBrowser()
{
    PresetBrowserController& browser = mManager.GetPresetBrowserController();
    // The manager may be handed a new controller: follow it.
    if (mSource == nullptr || mSourceOf != &browser)
    {
        mSource = std::make_unique<PresetBrowserMenuSource>(browser);
        mSourceOf = &browser;
    }
    return *mSource;
}

} // namespace Korvane::JuceKorvaneLib
