#pragma once
// The status of every firmware-update operation: one code, 0 for success.
#include <cstdint>
#include <string>

namespace Korvane::FwUpdate {

struct Result
{
    int32_t code = 0;

    Result() = default;
    Result(int32_t c) : code(c) {} // NOLINT: codes convert freely, as the table is the contract
    bool Ok() const { return code == 0; }
    bool operator==(const Result&) const = default;
};

// The codes the firmware update produces.
enum ResultCode : int32_t
{
    kSuccess = 0,
    kGenericError = 1,
    kDeviceNotFound = 2,
    kCannotReadPackageInfo = 3,
    kPackagePathNotFound = 4,
    kDescriptionNotFound = 5,
    kInvalidDescription = 6,
    kInvalidPackage = 7,
    kCannotOpenPackage = 8,
    kCannotOpenDescription = 9,
    kNotEnoughSpace = 10,
    kMalformedPackage = 11,
    kGenericReadError = 12,
    kInvalidDestination = 13,
    kCommunicationError = 14,
    kUploadError = 15,
    kCommandError = 16,
    kInstallationError = 17,
    kConnectionLost = 18,
    kUpdaterSetupError = 19,
    kUpdaterTearDownError = 20,
    kBootloaderRestartFailed = 21,
    kLoadInMemoryFailed = 22,
    kUpdateError = 23,
    kRebootTimeout = 24,
    kLatestComponentsFailed = 25,
    kCheckComponentsFailed = 26,
    kDownloadComponentsFailed = 27,
    kDriverInstallFailed = 28,
};

// Text of a code ("Unknown error code" outside 0-28).
const char* ResultText(int32_t code);
inline const char* ResultText(const Result& r) { return ResultText(r.code); }

} // namespace Korvane::FwUpdate
