#pragma once
// The preset menus' view of a plug-in instance: the current preset and edited
// slot of its preset manager, and the queries of the manager's preset browser
// controller.
#include <memory>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/PresetPopupMenu.h"

namespace Korvane::JuceKorvaneLib {

// The menu queries answered by a preset browser controller.
class PresetBrowserMenuSource : public IPresetMenuSource
{
public:
    explicit PresetBrowserMenuSource(PresetBrowserController& browser) : mBrowser(browser) {}

    std::vector<std::string> GetAvailablePacks(int32_t factoryKind, int32_t presetMode, int32_t productId) override;
    std::vector<std::string> GetAvailableTypes(int32_t presetMode, const std::string& pack, int32_t factoryKind,
                                               int32_t productId) override;
    std::vector<PresetDataId> GetPresets(int32_t presetMode, int32_t productId) override;
    std::vector<PresetDataId> GetPresetsByTypesAndPacks(int32_t presetMode, const std::string& pack,
                                                        int32_t factoryKind, const std::string& type,
                                                        int32_t productId, const std::string& subtype,
                                                        const std::vector<std::string>& characteristics,
                                                        bool list) override;
    bool HasTypeSelection() override { return !mBrowser.GetTypeSelection().empty(); }
    bool HasSubtypeSelection() override { return !mBrowser.GetSubtypeSelection().empty(); }
    bool IsFiltered() override { return mBrowser.IsFiltered(); }
    int32_t GetDisplayMode() override { return mBrowser.GetViewMode(); }
    std::vector<PresetDataId> GetResultList() override { return mBrowser.GetResultList(); }

private:
    PresetBrowserController& mBrowser;
};

class PresetManagerMenuContext : public IPresetMenuContext
{
public:
    explicit PresetManagerMenuContext(IPresetManager& manager) : mManager(manager) {}

    PresetDataId GetCurrentId() override { return mManager.GetCurrentPreset().mId; }
    std::vector<PresetDataId> GetCurrentChildren() override { return mManager.GetCurrentPreset().mChildren; }
    int32_t GetEditedSlot() override { return mManager.GetEditedSlot(); }
    std::string GetModifiedMarker() override { return mManager.GetModifiedMarker(); }
    // Throws std::runtime_error while the manager has no browser controller.
    IPresetMenuSource& GetBrowser() override;

private:
    IPresetManager& mManager;
    PresetBrowserController* mSourceOf = nullptr;
    std::unique_ptr<PresetBrowserMenuSource> mSource;
};

} // namespace Korvane::JuceKorvaneLib
