#include "PluginUpdateService.h"

#include <memory>
#include <stdexcept>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"
#include "updatemanager/Constants.h"
#include "updatemanager/ServiceSettings.h"
#include "updatemanager/UpdateManager.h"

namespace Korvane::HwVstTools {

namespace {

class UpdateServiceInfo : public IPluginUpdateInfo
{
public:
    UpdateServiceInfo(const UpdateManager::ServiceSettings& settings, const std::string& productKey,
                      const std::string& installedVersion)
        : mManager("", settings.serviceAddress, {})
    {
        // The manager has installed the process's TLS context by now.
        if (!settings.caFile.empty())
            Poco::Korvane::SSLContextInitializer::TrustCertificatesOf(settings.caFile);
        mManager.AddProduct({productKey, UpdateManager::kProductKindSoft}, installedVersion, "");
    }

    std::string GetLatestVersion(const std::string& productKey) override
    {
        const UpdateManager::ProductKey key{productKey, UpdateManager::kProductKindSoft};
        // Every release the service describes has a version: an entry
        // without one is a product the service said nothing of.
        if (!mManager.HasProduct(key) || mManager.GetProduct(key).latestVersion.empty())
            throw std::out_of_range("invalid map<K, T> key");
        return mManager.GetProduct(key).latestVersion;
    }

private:
    UpdateManager::UpdateManager mManager;
};

} // namespace

PluginUpdateInfoFactory MakeUpdateServiceInfoFactory(const std::string& settingsPath)
{
    return [settingsPath](const std::string& productKey, const std::string&,
                          const std::string& installedVersion) -> std::unique_ptr<IPluginUpdateInfo> {
        const UpdateManager::ServiceSettings settings = UpdateManager::ReadServiceSettings(settingsPath);
        return std::make_unique<UpdateServiceInfo>(settings, productKey, installedVersion);
    };
}

std::string UpdateServiceSettingsPath()
{
    const std::string folder = Resources::GetInstance().GetResourcesFolder();
    if (folder.empty())
        return {};
    return Platform::ToNativePath(folder + UpdateManager::kServiceSettingsFileName);
}

void UseUpdateServiceForPluginStatus()
{
    // The resources folder is looked up at each query: it is known once the
    // module has found its bundle.
    SetPluginUpdateInfoFactory([](const std::string& productKey, const std::string& productName,
                                  const std::string& installedVersion) {
        return MakeUpdateServiceInfoFactory(UpdateServiceSettingsPath())(productKey, productName, installedVersion);
    });
}

} // namespace Korvane::HwVstTools
