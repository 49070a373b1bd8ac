#pragma once
// The product's preset converter for the hardware link: plug-in presets to
// the unit's 3,424-byte preset records and back, the metadata header alone,
// and ".qrvdump" dump files holding one record.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "IPresetHwVstConverter.h"
#include "hwpresets/IHwPresetHost.h"
#include "hwpresets/PresetRecord.h"
#include "hwstorage/DesignerNames.h"
#include "hwstorage/StandardPaths.h"

namespace Korvane::Quirvel {

class QuirvelPresetHwVstConverter : public HwVstTools::IPresetHwVstConverter
{
public:
    // The controller is the link's (may be null in tests); the host is not
    // owned and outlives the converter.
    QuirvelPresetHwVstConverter(HwVstTools::HwVstController* controller, IHwPresetHost& host,
                                std::vector<AuthorAbbreviation> authors = AuthorAbbreviations());

    // Builds the hardware id -> parameter name map; all seven groups or none.
    void Initialize() override;
    // Appends one record; false (out unchanged) when the preset's format
    // cannot be brought to the current version.
    bool ConvertPresetFromSDKToData(const JuceKorvaneLib::PresetData& preset, std::vector<uint8_t>& out) override;
    // Fills the preset from the first 3,424 bytes; false for short data and
    // for a record whose format version cannot be upgraded (the user is told
    // and the preset is left unchanged).
    bool ConvertPresetFromDataToSDK(const std::vector<uint8_t>& data, JuceKorvaneLib::PresetData& preset) override;
    // Writes the record beside the file's final name, then renames it into
    // place; a record whose check byte is wrong is not written (message box).
    void WriteRawPresetFile(const std::vector<uint8_t>& data, std::wstring path) override;
    // Appends the file's 3,424 bytes; a file of any other size (or one that
    // cannot be read) leaves out unchanged.
    void ReadRawPresetFile(std::vector<uint8_t>& out, std::wstring path) override;
    void ConvertMetadataFromSDKToData(const JuceKorvaneLib::PresetData& preset, std::vector<uint8_t>& out) override;
    void ConvertMetadataFromDataToSDK(const std::vector<uint8_t>& header, JuceKorvaneLib::PresetData& preset) override;

    // The path under which the preset browser is about to store the preset's
    // sample or wavetable; the next header fill uses it once.
    void SetPendingSampleRemotePath(std::optional<Hardware::RemotePath> path) { mPendingSamplePath = std::move(path); }
    const std::optional<Hardware::RemotePath>& GetPendingSampleRemotePath() const { return mPendingSamplePath; }

    bool IsInitialised() const { return mInitialised; }
    const std::map<uint32_t, std::string>& GetParamNames() const { return mParamNames; }

    // Header fill from a preset and oscillator-1 type t (0..23).
    void SetQRVMetadataFromSDKPreset(const JuceKorvaneLib::PresetData& preset, uint32_t oscType, Preset::Data& record);
    // The preset's metadata from a record header.
    void SetSDKPresetMetadataFromQRVMetadata(const Preset::Data& record, JuceKorvaneLib::PresetData& preset);

    static constexpr const char* kTransferErrorTitle = "Transfer error";

private:
    bool AddGroup(uint32_t base, uint32_t count);
    void SetSamplePathInMetadata(const std::string& sampleObject, Preset::Data& record);
    void ReadParamGroup(const Preset::Data& record, const Preset::ParamGroup& group,
                        JuceKorvaneLib::PresetData& preset);

    float ValueOrDefault(const JuceKorvaneLib::PresetData& preset, const std::string& name);

    IHwPresetHost& mHost;
    std::vector<AuthorAbbreviation> mAuthors;
    std::optional<Hardware::RemotePath> mPendingSamplePath;
};

} // namespace Korvane::Quirvel
