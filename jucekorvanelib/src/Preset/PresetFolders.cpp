#include "jucekorvanelib/Preset/PresetFolders.h"

#include <filesystem>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kPresetFoldersChannel = "description";

// The resources folder without its trailing separator, in native form.
std::string ResourcesBase()
{
    std::string folder = Platform::ToNativePath(Resources::GetInstance().GetResourcesFolder());
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();
    return folder;
}

bool Exists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}
} // namespace

std::string GetProgramDataPresetsFolder()
{
    const std::string& programData = Resources::GetInstance().GetProgramDataPath();
    if (programData.empty())
        return {};
    return Platform::ToNativePath(programData + "/Korvane/Presets");
}

std::string GetPresetsRootFolder()
{
    std::string root = ResourcesBase() + "/preset";
    if (!Exists(root))
    {
        const std::string programData = GetProgramDataPresetsFolder();
        if (!programData.empty() && Exists(programData))
            root = programData;
        else
            fs::create_directories(root);
    }
    KLOG(kPresetFoldersChannel, kLogInfo, "[CONF] Presets located on ", root);
    return root;
}

std::string GetHardwarePresetsFolder()
{
    const std::string path = ResourcesBase() + "/" + kHardwarePresetsFolderName;
    if (!Exists(path))
        fs::create_directories(path);
    KLOG(kPresetFoldersChannel, kLogInfo, "[CONF] Hardware Presets located on ", path);
    return path;
}

std::string GetDefaultPresetPath(const std::string& suffix)
{
    const std::string used = GetOwnProductKind() == kEffectKind ? suffix : std::string();
    return ResourcesBase() + "/tmp/defaultpreset" + used + ".pref";
}

} // namespace Korvane::JuceKorvaneLib
