#include "fwupdate/UpdateSettings.h"

#include <sstream>

#include <boost/property_tree/json_parser.hpp>

#include "BoundedFileRead.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"

namespace Korvane::FwUpdate {

UpdateSettings ParseUpdateSettings(const std::string& json)
{
    UpdateSettings settings;
    try
    {
        boost::property_tree::ptree tree;
        std::istringstream in(json);
        boost::property_tree::read_json(in, tree);
        settings.trust = PackageTrust::FromSetting(tree.get<std::string>("package_keys", ""));
        settings.toolTimeoutSeconds = tree.get<int32_t>("tool_timeout_seconds", settings.toolTimeoutSeconds);
        settings.updateService = tree.get<std::string>("update_service", "");
        if (const auto markers = tree.get_child_optional("update_service_markers"))
            for (const auto& [unused, choice] : *markers)
                settings.updateServiceMarkers.push_back(
                    {choice.get<std::string>("marker"), choice.get<std::string>("address")});
        settings.hardwareService = tree.get<std::string>("hardware_service", "");
        if (const auto markers = tree.get_child_optional("custom_header_markers"))
            for (const auto& [unused, marker] : *markers)
                settings.customHeaderMarkers.push_back(marker.get_value<std::string>());
        if (const auto header = tree.get_child_optional("custom_header"))
            settings.customHeader = {header->get<std::string>("name"), header->get<std::string>("value")};
    }
    catch (const std::exception& e)
    {
        CLog::Log("usb.update", kLogWarning, "Firmware update settings not read: ", e.what());
    }
    return settings;
}

UpdateSettings LoadUpdateSettings()
{
    std::string folder;
    if (!Resources::GetInstance().FindFile(kSettingsFileName, folder))
        return {};
    const std::string path = folder + kSettingsFileName;
    std::string text;
    const ReadOutcome read = ReadFileBounded(Platform::ToNativePath(path), kMaxSettingsBytes, text);
    if (read == ReadOutcome::kTooLarge)
    {
        CLog::Log("usb.update", kLogError, "Firmware update settings refused: ", path, " is above its limit of ",
                  kMaxSettingsBytes, " bytes; the defaults are kept.");
        return {};
    }
    if (read == ReadOutcome::kMissing)
    {
        CLog::Log("usb.update", kLogWarning, "Firmware update settings not read: cannot open ", path);
        return {};
    }
    return ParseUpdateSettings(text);
}

} // namespace Korvane::FwUpdate
