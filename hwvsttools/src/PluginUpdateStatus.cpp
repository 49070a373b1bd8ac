/*
 * Reports how the built-in plug-in version compares with the latest published one. Each query
 * copies the installed factory, makes a client with it, asks for the version and drops the client
 * again.
 */
#include "PluginUpdateStatus.h"

#include <mutex>
#include <stdexcept>

#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::HwVstTools {

namespace {
std::mutex gFactoryLock;
PluginUpdateInfoFactory gFactory;
} // namespace

void SetPluginUpdateInfoFactory(PluginUpdateInfoFactory factory)
{
    std::lock_guard<std::mutex> lock(gFactoryLock);
    gFactory = std::move(factory);
}

int32_t ComparePluginVersions(const std::string& installed, const std::string& latest)
{
    if (latest.empty())
        return 0;
    const Version mine = ParseVersion(installed);
    const Version published = ParseVersion(latest);
    // Equality is derived from two lower-or-equal tests: when both hold, the versions match.
    const bool notNewer = IsVersionLowerOrEqual(mine, published);
    const bool notOlder = IsVersionLowerOrEqual(published, mine);
    if (notNewer && notOlder)
        return 1;
    return notNewer ? 2 : 3;
}

int32_t GetPluginUpdateStatus()
{
    PluginUpdateInfoFactory factory;
    {
        // Copied under the lock but called outside it, so a slow query does not block
        // SetPluginUpdateInfoFactory.
        std::lock_guard<std::mutex> lock(gFactoryLock);
        factory = gFactory;
    }
    std::string latest;
    try
    {
        auto client = factory ? factory(kPluginProductKey, kPluginProductName, kPluginVersion) : nullptr;
        // A missing client is handled like an unknown product: the catch below logs it and returns
        // 0. Other exception types reach the caller.
        if (!client)
            throw std::out_of_range("invalid map<K, T> key");
        latest = client->GetLatestVersion(kPluginProductKey);
    }
    catch (const std::out_of_range& error)
    {
        KLOG("parameters", kLogError, "Can't get latest software version: ", error.what());
        return 0;
    }
    return ComparePluginVersions(kPluginVersion, latest);
}

} // namespace Korvane::HwVstTools
