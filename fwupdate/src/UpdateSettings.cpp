#include "fwupdate/UpdateSettings.h"

#include <fstream>
#include <sstream>

#include <boost/property_tree/json_parser.hpp>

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
    std::ifstream in(Platform::ToNativePath(folder + kSettingsFileName), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return ParseUpdateSettings(text.str());
}

} // namespace Korvane::FwUpdate
