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
    // A presets folder installed in the resources is read where it is; the
    // plug-in itself never makes one there: an installed bundle may be
    // read-only or shared by every user, and a folder made there would hide
    // the user's presets and the factory bank from then on.
    std::string root = ResourcesBase() + "/preset";
    if (!Exists(root))
    {
        const std::string programData = GetProgramDataPresetsFolder();
        if (!programData.empty())
        {
            root = programData;
            if (!Exists(root))
                fs::create_directories(root);
        }
    }
    KLOG(kPresetFoldersChannel, kLogInfo, "[CONF] Presets located on ", root);
    return root;
}

std::string GetUserProductFolder()
{
    const std::string& programData = Resources::GetInstance().GetProgramDataPath();
    if (programData.empty())
        return {};
    return Platform::ToNativePath(programData + "/Korvane/" + GetOwnProductDisplayName());
}

std::string GetHardwarePresetsFolder()
{
    // The presets taken from the unit are the user's: they live in the
    // product's own folder under the program-data folder, not in the bundle.
    const std::string user = GetUserProductFolder();
    const std::string path = user.empty() ? ResourcesBase() + "/" + HardwarePresetsFolderName
                                          : user + "/" + HardwarePresetsFolderName;
    if (!Exists(path))
        fs::create_directories(path);
    KLOG(kPresetFoldersChannel, kLogInfo, "[CONF] Hardware Presets located on ", path);
    return path;
}

namespace {
std::string DefaultPresetFileName(const std::string& suffix)
{
    const std::string used = GetOwnProductKind() == kEffectKind ? suffix : std::string();
    return "defaultpreset" + used + ".pref";
}
} // namespace

std::string GetDefaultPresetPath(const std::string& suffix)
{
    const std::string user = GetUserProductFolder();
    return (user.empty() ? ResourcesBase() : user) + "/" + TmpFolderName + "/" + DefaultPresetFileName(suffix);
}

std::string GetInstalledDefaultPresetPath(const std::string& suffix)
{
    return ResourcesBase() + "/" + TmpFolderName + "/" + DefaultPresetFileName(suffix);
}

} // namespace Korvane::JuceKorvaneLib
