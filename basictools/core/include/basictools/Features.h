#pragma once
// Process-wide set of enabled feature names (filled from "features.xml").
#include <string>
#include <string_view>
#include <unordered_set>

namespace Korvane {

using FeatureSet = std::unordered_set<std::string>;

// Replaces the process-wide set (writer side of its lock).
void SetEnabledFeatures(FeatureSet features);
// Membership test (reader side); false for any name not in the set.
bool IsFeatureEnabled(std::string_view name);
FeatureSet GetEnabledFeatures();

} // namespace Korvane
