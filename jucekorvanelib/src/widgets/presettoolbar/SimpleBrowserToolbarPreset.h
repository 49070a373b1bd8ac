#pragma once
// The preset toolbar of editors without a full browser: the preset name's
// button opens a small menu that narrows the browser's result list to one
// bank or one type, or lifts that, and may offer to delete the preset shown.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/presettoolbar/BrowserToolbarPreset.h"

namespace Korvane::JuceKorvaneLib {

class SimpleBrowserToolbarPreset : public BrowserToolbarPreset
{
public:
    // 0 no restriction ("ALL"), 1 one bank, 2 one type.
    enum FilterMode : int32_t
    {
        kAll = 0,
        kBank = 1,
        kType = 2,
    };
    static constexpr int kDeleteCurrentId = -1;

    using BrowserToolbarPreset::BrowserToolbarPreset;

    void OnPresetButtonClicked() override;

    // The filter menu with its result ids: "ALL" 1, the banks from 2 on, the
    // types after them, "Delete current" negative.
    struct FilterMenu
    {
        juce::PopupMenu menu;
        std::vector<std::string> banks;
        std::vector<std::string> types;
    };
    FilterMenu BuildFilterMenu();
    void ApplyFilterChoice(const FilterMenu& menu, int result);
    // Asks whether to delete the preset shown, or says it may not be deleted.
    void StartDeletion();
    int32_t GetFilterMode() const { return mFilterMode; }

private:
    int32_t mFilterMode = kAll;
};

}  // namespace Korvane::JuceKorvaneLib
