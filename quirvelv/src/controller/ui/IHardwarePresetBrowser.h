#pragma once
// What the product toolbar uses of the hardware preset browser: stepping
// through the unit's 512 preset slots, loading the chosen one, and importing
// backups of the unit's presets.
#include <cstdint>
#include <filesystem>

namespace Korvane::Quirvel {

class IHardwarePresetBrowser
{
public:
    static constexpr uint16_t kNoHardwareIndex = 0xFFFF;
    static constexpr uint16_t kLastHardwareIndex = 511;

    virtual ~IHardwarePresetBrowser() = default;
    // True while the toolbar steps through the unit's presets.
    virtual bool IsHardwareBrowsing() const = 0;
    // The unit's preset slot shown, 0xFFFF for none.
    virtual uint16_t GetCurrentHardwareIndex() const = 0;
    virtual void SetCurrentHardwareIndex(uint16_t index) = 0;
    // Selects the slot's row in the hardware presets list view.
    virtual void SelectHardwareRow(uint16_t index) = 0;
    // Whether the hardware view shows a saved bank (a backup of the unit)
    // rather than the unit itself.
    virtual bool IsShowingBank() const = 0;
    // Loads the slot's preset, as read from the unit, into the plug-in.
    virtual void LoadHardwareSlotInPlugin(uint16_t index) = 0;
    // Asks the unit to load the slot's preset itself; with refreshAfterwards
    // the unit's edit buffer then comes into the plug-in.
    virtual void LoadPresetOnHardware(uint16_t index, bool refreshAfterwards) = 0;
    // Imports a backup of the unit's presets; false when it cannot be read.
    virtual bool ImportBackup(const std::filesystem::path& file) = 0;
    // Reloads the list of backups and refreshes its view.
    virtual void ReloadBackups() = 0;
};

} // namespace Korvane::Quirvel
