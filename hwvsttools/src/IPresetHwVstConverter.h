#pragma once
// How the hardware link turns plug-in presets into the unit's preset records
// and back. The product supplies the real converter; until then the link
// uses NullPresetHwVstConverter, which accepts everything and changes nothing.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"

namespace Korvane::HwVstTools {

class HwVstController;

class IPresetHwVstConverter
{
public:
    explicit IPresetHwVstConverter(HwVstController* controller = nullptr) : mController(controller) {}
    virtual ~IPresetHwVstConverter() = default;

    // Builds the converter's tables once; called by the controller's initialize.
    virtual void Initialize() = 0;
    // Plug-in preset to the unit's preset record (store).
    virtual bool ConvertPresetFromSDKToData(const JuceKorvaneLib::PresetData& preset, std::vector<uint8_t>& data) = 0;
    // The unit's preset record to a plug-in preset (retrieve).
    virtual bool ConvertPresetFromDataToSDK(const std::vector<uint8_t>& data, JuceKorvaneLib::PresetData& preset) = 0;
    virtual void WriteRawPresetFile(const std::vector<uint8_t>& data, std::wstring path) = 0;
    virtual void ReadRawPresetFile(std::vector<uint8_t>& data, std::wstring path) = 0;
    // A record of which only the header is filled.
    virtual void ConvertMetadataFromSDKToData(const JuceKorvaneLib::PresetData& preset, std::vector<uint8_t>& data) = 0;
    // Applies a retrieved metadata block to a plug-in preset.
    virtual void ConvertMetadataFromDataToSDK(const std::vector<uint8_t>& header, JuceKorvaneLib::PresetData& preset) = 0;

protected:
    HwVstController* mController; // not owned
    // Hardware parameter id to plug-in parameter name; filled by Initialize.
    std::map<uint32_t, std::string> mParamNames;
    bool mInitialised = false;
};

class NullPresetHwVstConverter : public IPresetHwVstConverter
{
public:
    using IPresetHwVstConverter::IPresetHwVstConverter;
    void Initialize() override {}
    bool ConvertPresetFromSDKToData(const JuceKorvaneLib::PresetData&, std::vector<uint8_t>&) override { return true; }
    bool ConvertPresetFromDataToSDK(const std::vector<uint8_t>&, JuceKorvaneLib::PresetData&) override { return true; }
    void WriteRawPresetFile(const std::vector<uint8_t>&, std::wstring) override {}
    void ReadRawPresetFile(std::vector<uint8_t>&, std::wstring) override {}
    void ConvertMetadataFromSDKToData(const JuceKorvaneLib::PresetData&, std::vector<uint8_t>&) override {}
    void ConvertMetadataFromDataToSDK(const std::vector<uint8_t>&, JuceKorvaneLib::PresetData&) override {}
};

} // namespace Korvane::HwVstTools
