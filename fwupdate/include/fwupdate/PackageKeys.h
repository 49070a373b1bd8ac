#pragma once
// The keys of a firmware package's description "info.json" and the words the
// package reader compares its values with. Words are compared exactly, case
// included.
#include <utility>

#include "fwupdate/Package.h"

namespace Korvane::FwUpdate::PackageKeys {

// The description's top level ("productid" and "method" also stand in images).
inline constexpr char kVersionNumber[] = "version_number";
inline constexpr char kProductId[] = "productid";
inline constexpr char kMethod[] = "method";
inline constexpr char kImages[] = "images";

// One image object.
inline constexpr char kImageNumber[] = "image_num";
inline constexpr char kFileName[] = "file_name";
inline constexpr char kOffset[] = "offset";
inline constexpr char kKind[] = "kind";

// Method words in the order the reader tests them.
inline constexpr std::pair<const char*, UpdateMethod> kMethodWords[] = {
    {"dfu", kMethodDfu}, {"cobwire", kMethodCobwire}, {"bulk", kMethodCobwire}, {"rkupdate", kMethodRkUpdate}};

inline constexpr std::pair<const char*, UpdateKind> kKindWords[] = {
    {"OS", kKindOS}, {"OSv2", kKindOSv2}, {"SW", kKindSW}, {"FW", kKindFW}};

} // namespace Korvane::FwUpdate::PackageKeys
