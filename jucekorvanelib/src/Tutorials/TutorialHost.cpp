/*
 * Serves preferences, a preset browser, the modified state and usage events on top of a preset
 * manager that may be null. Without a manager, preferences live in a map of this object, no preset
 * counts as modified and usage events are dropped. The map and the manager are not synchronised: a
 * value stored in the map is not looked up once a manager is present.
 */
#include "jucekorvanelib/Tutorials/ITutorialHost.h"

#include <nlohmann/json.hpp>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"

namespace Korvane::JuceKorvaneLib {

std::optional<float> PresetManagerTutorialHost::GetPreference(const std::string& name)
{
    if (mManager != nullptr)
    {
        float value = 0.0f;
        if (!mManager->GetPreference(name, value))
            return std::nullopt;
        return value;
    }
    const auto it = mPreferences.find(name);
    if (it == mPreferences.end())
        return std::nullopt;
    return it->second;
}

void PresetManagerTutorialHost::SetPreference(const std::string& name, float value)
{
    if (mManager != nullptr)
        return mManager->SetPreference(name, value);
    mPreferences[name] = value;
}

IPresetBrowserController* PresetManagerTutorialHost::GetPresetBrowser()
{
    // Two cases share this return: a browser set on this object wins over the manager's, and with
    // neither of them the result is null.
    if (mBrowser != nullptr || mManager == nullptr)
        return mBrowser;
    // The preset manager's browser controller browses through its database.
    PresetBrowserController* controller = mManager->FindPresetBrowserController();
    return controller != nullptr ? controller->GetDatabaseBrowser() : nullptr;
}

bool PresetManagerTutorialHost::IsPresetModified()
{
    return mManager != nullptr && mManager->IsModified();
}

void PresetManagerTutorialHost::ReportUsageEvent(const std::string& category, const std::string& event,
                                                 const std::string& value)
{
    if (mManager != nullptr)
        mManager->AddUsageEvent(category, event, nlohmann::json(value), 0);
}

}  // namespace Korvane::JuceKorvaneLib
