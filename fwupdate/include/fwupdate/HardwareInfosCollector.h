#pragma once
// The maker's hardware products as the hardware information service lists
// them ("/api/devices" under its base address): one record per product.
// The request goes through the given request function, or through the
// request client of the update manager (the module's HTTPS client); without
// either, or without a base address, no request is made and the list stays
// empty.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

namespace Korvane::UpdateManager {
class UpdateManager;
}

namespace Korvane::Brindle {

struct HardwareInfo
{
    std::string productName;
    std::string productSku;
    std::string midiName;
    int32_t usbProductId = 0;
    int32_t productId = 0;
    std::set<int32_t> softwareProductIds;
    std::optional<int32_t> driverProductId;
    std::string driverName;
    bool onboarding = false;
    int32_t bcdMajorBits = 4;
    int32_t bcdMinorBits = 4;
    int32_t bcdPatchBits = 8;
};

// A driver product that hardware records name, as the update manager knows it.
struct DriverInfo
{
    int32_t driverProductId = -1;
    std::string name;
    std::string sku;
    std::string guid;
};

class HardwareInfosCollector
{
public:
    // GET of a URL with headers: the reply text, none when it failed.
    using Request =
        std::function<std::optional<std::string>(const std::string& url, const std::map<std::string, std::string>&)>;

    HardwareInfosCollector(std::string baseAddress, std::map<std::string, std::string> headers, Request request);
    // Requests go through the update manager's request client, and the
    // driver products the records name are registered with it.
    HardwareInfosCollector(std::string baseAddress, std::map<std::string, std::string> headers,
                           UpdateManager::UpdateManager* updateManager);

    void Collect();
    // Reads a reply of the service (an object with the array "devices").
    void AddDevices(const std::string& reply);
    const std::vector<HardwareInfo>& GetHardware() const { return mHardware; }
    const std::vector<DriverInfo>& GetDrivers() const { return mDrivers; }

    // The text before the first ","; throws std::runtime_error when empty.
    static std::string ExtractSku(const std::string& text);

private:
    void AddDevice(const boost::property_tree::ptree& element);
    void RegisterDriver(const std::string& sku, int32_t driverProductId);

    std::string mBaseAddress;
    std::map<std::string, std::string> mHeaders;
    Request mRequest;
    std::vector<HardwareInfo> mHardware;
    std::vector<DriverInfo> mDrivers;
    UpdateManager::UpdateManager* mUpdateManager = nullptr;
};

// The driver version of an information file's lines: the second field of
// the first "DriverVer" line, trimmed; empty (with its log line) when there
// are no lines or no such line. DriverVersionFromInf takes the file as one
// UTF-8 text.
std::string DriverVersionFromInfLines(const std::vector<std::string>& lines);
std::string DriverVersionFromInf(const std::string& text);
// The lines of a UTF-16LE text file (a leading byte-order mark dropped, each
// line without its line end, in UTF-8); false when the file cannot be read
// or ends in half a code unit.
bool ReadUtf16LeLines(const std::string& path, std::vector<std::string>& lines);
// The version of the driver whose COM server is registered under the class
// id `guid`: its information file sits beside the server, named as the
// server with "api_x64.dll" replaced by ".inf". Empty, with a log line, when
// the server, the file or its version line cannot be found.
std::string FindInstalledDriverVersion(const std::string& guid);

} // namespace Korvane::Brindle
