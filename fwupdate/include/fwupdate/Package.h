#pragma once
// A firmware package (a zip file or a folder with "info.json", its signature
// "info.json.sig" and the image files) and its reader.
//
// A package is only read when "info.json.sig" holds a valid Ed25519 signature
// (64 raw bytes) of the exact bytes of "info.json" by one of the trusted
// public keys, and every image entry carries "sha256", the hexadecimal
// SHA-256 digest of its file, which must match. Zip entries that are absolute,
// hold "..", or are links, and image names that leave the package folder, are
// refused before anything is extracted or installed.
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "fwupdate/Result.h"

namespace Korvane::FwUpdate {

enum UpdateMethod : int32_t
{
    kMethodUnknown = 0,
    kMethodDfu = 1,
    kMethodCobwire = 2,
    kMethodRkUpdate = 3,
    // Used by the updater frame only: no updater exists yet.
    kMethodNone = 4,
};

enum UpdateKind : int32_t
{
    kKindNone = 0,
    kKindOS = 1,
    kKindOSv2 = 2,
    kKindSW = 3,
    kKindFW = 4,
};

// "dfu" 1, "cobwire" and "bulk" 2, "rkupdate" 3, anything else 0 (exact match).
UpdateMethod MethodFromText(const std::string& text);
// "OS" 1, "OSv2" 2, "SW" 3, "FW" 4; false for any other text.
bool KindFromText(const std::string& text, UpdateKind& kind);

using ImageAttributes = std::unordered_map<std::string, std::pair<std::string, boost::property_tree::ptree>>;

struct ImageInfo
{
    int32_t imageNumber = 1;
    std::string fileName;
    int64_t offset = 0;
    UpdateMethod method = kMethodUnknown;
    UpdateKind kind = kKindNone;
    ImageAttributes attributes;

    // Text of an attribute; empty when absent.
    std::string Attribute(const std::string& name) const;
};

struct PackageInfo
{
    UpdateMethod method = kMethodUnknown;
    std::filesystem::path folder;
    std::vector<ImageInfo> images;
    std::string version;
    int16_t productId = 0;
    bool isFolder = false;
};

// An Ed25519 public key, 32 raw bytes.
using PublicKey = std::array<uint8_t, 32>;

// The keys whose signatures make a package trusted.
struct PackageTrust
{
    std::vector<PublicKey> keys;

    // Keys as hexadecimal texts (64 digits each) separated by commas or
    // white space; a malformed entry is skipped with a log line.
    static PackageTrust FromSetting(const std::string& text);
};

// Name of the image attribute that holds the image's SHA-256 digest.
inline constexpr const char* kDigestAttribute = "sha256";
inline constexpr const char* kDescriptionName = "info.json";
inline constexpr const char* kSignatureName = "info.json.sig";
// Bounds on what is read of a package before its signature is checked: a
// larger description or signature is refused unread.
inline constexpr std::size_t kMaxDescriptionBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxSignatureBytes = 4096;

// True when signature is a valid Ed25519 signature of message by one of the keys.
bool VerifySignature(const std::string& message, const std::string& signature, const PackageTrust& trust);
// Lower-case hexadecimal SHA-256 of a file; empty when it cannot be read.
std::string FileSha256(const std::filesystem::path& path);
// Code 0 when the image's file lies inside the package folder and, when the
// image gives a digest, is a regular file that matches it; 11 otherwise,
// with its log line.
Result CheckImageFile(const PackageInfo& package, const ImageInfo& image);

// Reads a zip file or a folder (UTF-8 path) for the unit of deviceProductId.
// With keys in trust the package must be signed by one of them, and every
// image its description hands on must give its digest under
// kDigestAttribute; without, a package without signature reads (with a
// warning) and one with a signature is refused, as it cannot be checked.
Result LoadPackage(int32_t deviceProductId, PackageInfo& package, const std::string& path,
                   const PackageTrust& trust);
// Parses the text of "info.json" (already verified) into the package.
Result ParsePackageDescription(int32_t deviceProductId, const std::string& text, PackageInfo& package);
Result FillPackageInfoFromJson(int32_t deviceProductId, const boost::property_tree::ptree& tree,
                               PackageInfo& package);
// Decimal, or hexadecimal after "0x"; throws as std::stoi does.
int32_t ParseProductId(const std::string& text);

} // namespace Korvane::FwUpdate
