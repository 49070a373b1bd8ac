#pragma once
// The sample files of a preset on their way out of the plug-in (preset
// export, transfer to the hardware) and back in (preset import): which files
// go where, and the preset's sample references rewritten so that they stay
// valid on the other side.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SShared;
}

namespace Korvane::WrapperLib {

// The sample description of an instrument.
struct SampleExportInfo
{
    std::vector<std::string> mSampleParamNames;
    std::vector<std::string> mProcessorParamNames;
    std::vector<std::string> mIgnoredExportExtensions;
    std::vector<std::string> mIgnoredExportFolders;
    std::vector<std::string> mExportSubfolders;
    std::string mSamplesFolder;
    bool mFullInAppExport = false;
};

// What a "samplesmanager" element declares, parameters as resolved names.
struct SamplesDeclaration
{
    SampleExportInfo mInfo;
    std::vector<std::string> mExtensions;
};

class SampleExportHelper
{
public:
    // Called for each "sample" child with its resolved parameter names, in
    // document order (the samples manager turns them into ids there).
    using ParamConverter = std::function<void(const std::string& sampleParam, const std::string& processorParam)>;

    // Reads a "samplesmanager" element (not its samples folder).
    static void GetAllParametersAndExtensions(const XmlNode* node, JuceKorvaneLib::DeclarativeUI::SShared& context,
                                              SamplesDeclaration& out, const ParamConverter& converter);
    // The description in the actions file of an instrument; none when the
    // file is missing, unreadable or declares no samples manager.
    static std::optional<SampleExportInfo> ReadSampleExportInfo(int32_t instrumentId);

    // Export entries: (source on disk, destination relative, root or empty).
    static void PrepareSampleExport(JuceKorvaneLib::PresetData& preset,
                                    std::vector<JuceKorvaneLib::FileToExport>& entries, const SampleExportInfo& info,
                                    const std::string& prefix, bool inApp);
    static void PrepareSamplesForHardware(JuceKorvaneLib::PresetData& preset,
                                          std::vector<JuceKorvaneLib::FileToExport>& entries,
                                          const SampleExportInfo& info, const std::string& prefix);
    // Decides where the files of an imported preset go: afterwards every
    // entry left holds the absolute path to write its content to. Entries
    // whose path is absolute or climbs out of the samples folder are dropped.
    static void ImportPresetSamples(JuceKorvaneLib::PresetData& preset,
                                    std::vector<JuceKorvaneLib::FileToImport>& entries, const SampleExportInfo& info,
                                    const std::string& prefix);

    // Writes the content of every entry that ImportPresetSamples placed (its
    // path absolute, inside the samples folder, also after links are
    // resolved) and takes it out of the list; the other entries stay for the
    // caller. An entry that cannot be written is logged and dropped. True
    // when every placed entry was written.
    static bool WriteImportedSamples(std::vector<JuceKorvaneLib::FileToImport>& entries,
                                     const SampleExportInfo& info);

    // a/b.wav with 2 gives a/b_2.wav.
    static std::filesystem::path MakeUniqueFileName(const std::filesystem::path& path, int n);
};

} // namespace Korvane::WrapperLib
