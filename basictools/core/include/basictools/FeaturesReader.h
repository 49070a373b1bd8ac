#pragma once
// Reading "features.xml" into a set of enabled feature names (see Features.h
// for the process-wide set). Part of the target basictools_features.
#include <string>
#include <string_view>

#include "basictools/Features.h"
#include "basictools/XmlTools.h"

namespace Korvane {

// Reads one features file for a product; a missing, empty or malformed file
// gives the empty set (the error is logged).
FeatureSet ReadFeatures(const std::wstring& path, std::string_view product);
// Applies the "feature" children of element: enabled names are inserted,
// disabled ones removed, in document order.
void ReadFeatureElements(FeatureSet& set, const XmlNode* element);

} // namespace Korvane
