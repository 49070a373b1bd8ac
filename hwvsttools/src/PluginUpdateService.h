#pragma once
// The plug-in's update-service client behind GetPluginUpdateStatus: for each
// query an update manager (the plug-in module's copy of the library) is made
// with the plug-in product, asks the update service for the product's latest
// release and is destroyed again. The service settings come from
// "updater.settings" in the resources folder, read at each query: its
// service address (no request without one), its CA file (trusted beside the
// system's roots) and its affinity parameter's name (the plug-in sends no
// affinity).
#include <string>

#include "PluginUpdateStatus.h"

namespace Korvane::HwVstTools {

// A factory whose clients read the settings file at settingsPath.
PluginUpdateInfoFactory MakeUpdateServiceInfoFactory(const std::string& settingsPath);

// The settings file in the resources folder (empty while that folder is
// not known).
std::string UpdateServiceSettingsPath();

// Installs the update-service client as GetPluginUpdateStatus's factory,
// with the settings file of the resources folder.
void UseUpdateServiceForPluginStatus();

} // namespace Korvane::HwVstTools
