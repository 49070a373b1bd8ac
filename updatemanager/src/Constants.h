#pragma once
// Texts and limits shared by the update manager's library.
#include <cstddef>
#include <cstdint>

namespace Korvane::UpdateManager {

// The scheme given to a URL written without one. The client speaks HTTPS only.
inline constexpr const char* kDefaultUrlScheme = "https";
// Platform segment of the update-service requests and the scanner's
// platform-specific members: a Linux build asks for Linux releases.
inline constexpr const char* kPlatformName = "linux";
// Product types. Only "soft" changes behaviour (components may be installed
// one by one); the other two are known to the update service.
inline constexpr const char* kProductKindSoft = "soft";
inline constexpr const char* kProductKindFirmware = "firmware";
inline constexpr const char* kProductKindManual = "manual";
inline constexpr const char* kLatestSegment = "latest";
inline constexpr const char* kVersionUnknown = "unknown";
inline constexpr const char* kVersionNotInstalled = "not_installed";

// Environment setting naming a PEM file of extra trusted certificates for the
// update service's TLS context. Unset in the installed product (the service
// chains to the system's trusted roots); tests point it at their own CA.
inline constexpr const char* kTrustedCaFileSetting = "KORVANE_UPDATE_CA_FILE";

// The option with which the updater starts its caller again: the caller
// then checks for no update by itself.
inline constexpr char kDisableAutoUpdateOption[] = "--disable-auto-update";

// Bounds on what a service may send.
inline constexpr int64_t kMaxReplyBytes = 16 * 1024 * 1024;   // one update-service reply
inline constexpr std::size_t kMaxLoggedBodyBytes = 64 * 1024; // body of a refused answer kept for the log
inline constexpr int kMaxJsonDepth = 256;                     // nesting of any JSON text read

// The folder of the component information files (the installed hashes), in
// a product's folder and in the maker's shared folder.
inline constexpr const char* kComponentInfoFolder = "Install";

// A zip release, and any other downloaded archive, unpacks to at most this many times its own size, and always
// to at least kMinUnzipLimitBytes.
inline constexpr uint64_t kMaxUnzipRatio = 100;
inline constexpr uint64_t kMinUnzipLimitBytes = 16 * 1024 * 1024;

inline constexpr const char* kReleaseNotesStyleHeader =
    "<style type=\"text/css\"> \n"
    "h1, h2, h3, ul, li,html,p{font-family:Arial, Helvetica, sans-serif; } \n"
    "li{font-size:18px;} \n"
    "h3{font-size:20px;}\n"
    "html{background-color:#f7f7f7;}\n"
    "p{font-size:18px;}\n"
    "</style>";

// Log categories.
inline constexpr const char* kCatUpdateManager = "update_manager";
inline constexpr const char* kCatWeb = "web";
inline constexpr const char* kCatDownload = "download";
inline constexpr const char* kCatDescription = "description";
inline constexpr const char* kCatInit = "init";
inline constexpr const char* kCatExternal = "external";
inline constexpr const char* kCatCertificate = "certificate";
inline constexpr const char* kCatInstall = "install";

} // namespace Korvane::UpdateManager
