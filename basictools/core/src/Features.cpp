/*
 * Keeps one set of enabled feature names behind a reader/writer lock: setting swaps in a whole new
 * set, while queries share the lock and can run side by side.
 */
#include "basictools/Features.h"

#include <mutex>
#include <shared_mutex>

namespace Korvane {

namespace {
struct FeatureStore
{
    std::shared_mutex lock;
    FeatureSet set;
};
FeatureStore& Store()
{
    static FeatureStore store;
    return store;
}
} // namespace

void SetEnabledFeatures(FeatureSet features)
{
    FeatureStore& s = Store();
    std::unique_lock<std::shared_mutex> write(s.lock);
    s.set = std::move(features);
}

bool IsFeatureEnabled(std::string_view name)
{
    FeatureStore& s = Store();
    std::shared_lock<std::shared_mutex> read(s.lock);
    return s.set.find(std::string(name)) != s.set.end();
}

FeatureSet GetEnabledFeatures()
{
    FeatureStore& s = Store();
    std::shared_lock<std::shared_mutex> read(s.lock);
    // Copied while the shared lock is still held.
    return s.set;
}

} // namespace Korvane
