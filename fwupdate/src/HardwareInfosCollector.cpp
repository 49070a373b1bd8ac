/*
 * Asks a web service for the attached devices and turns each element of its JSON reply into a
 * hardware record. Collect sends the request, AddDevices checks the shape of the reply and
 * AddDevice builds one record, so a broken element costs only its own record. A device that names
 * a driver also gets that driver registered with the update manager, and the installed version is
 * then found through the registry and the driver's inf file. Records gather in mHardware and
 * drivers in mDrivers; RegisterDriver fills mDrivers, so it has to run before a driver's name is
 * looked up there.
 */
#include "fwupdate/HardwareInfosCollector.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <boost/property_tree/json_parser.hpp>

#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "korvaneusblib/UsbAudioDriverSupport.h"
#include "platform/PathConversion.h"
#include "updatemanager/JsonTools.h"
#include "updatemanager/UpdateManager.h"

namespace pt = boost::property_tree;

namespace Korvane::Brindle {

namespace {
constexpr const char* kOnboarding = "onboarding";
// How much of a reply without devices its log line shows.
constexpr std::size_t kLoggedReplyChars = 512;

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    // Without this return, substr would get npos as its start and throw std::out_of_range.
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// An element of the reply as it is logged: JSON for an object or an array,
// the plain text of a lone value (which the JSON writer refuses).
std::string ElementText(const pt::ptree& element)
{
    // An empty object or array has no children either, so it gives empty text here.
    if (element.empty())
        return element.data();
    try
    {
        std::ostringstream json;
        pt::write_json(json, element, false);
        std::string text = json.str();
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    catch (const pt::ptree_error&)
    {
        return element.data();
    }
}

// An array as the JSON reader keeps it: children without names, no value.
bool IsArray(const pt::ptree& node)
{
    // The children of a JSON object carry names, so one name is enough to rule an array out. An
    // empty list passes, as do "" and {}, which ptree stores in the same way; AddDevices then adds
    // nothing.
    if (!node.data().empty())
        return false;
    for (const auto& child : node)
        if (!child.first.empty())
            return false;
    return true;
}
} // namespace

HardwareInfosCollector::HardwareInfosCollector(std::string baseAddress, std::map<std::string, std::string> headers,
                                               Request request)
    : mBaseAddress(std::move(baseAddress)), mHeaders(std::move(headers)), mRequest(std::move(request))
{
}

// Wraps the update manager in a request function. The raw pointer is captured and also kept in
// mUpdateManager, so the manager must outlive this object. A null pointer is accepted: a request
// then gives no reply.
HardwareInfosCollector::HardwareInfosCollector(std::string baseAddress, std::map<std::string, std::string> headers,
                                               UpdateManager::UpdateManager* updateManager)
    : HardwareInfosCollector(std::move(baseAddress), std::move(headers),
                             [updateManager](const std::string& url, const std::map<std::string, std::string>& h)
                                 -> std::optional<std::string> {
                                 std::string reply;
                                 if (updateManager != nullptr && updateManager->Request(url, h, reply))
                                     return reply;
                                 return std::nullopt;
                             })
{
    mUpdateManager = updateManager;
}

// Takes the text before the first comma: "ABC,DEF" gives "ABC", and text without a comma is taken
// whole. An empty result, as from "" or ",DEF", throws, which in AddDevice drops the device.
std::string HardwareInfosCollector::ExtractSku(const std::string& text)
{
    const std::string sku = text.substr(0, text.find(','));
    if (sku.empty())
        throw std::runtime_error("HardwareInfosCollector cannot retrieve Sku");
    return sku;
}

void HardwareInfosCollector::Collect()
{
    // A missing request function and an empty base address both count as a failed request.
    // mRequest is tested before the call because calling an empty std::function throws.
    const std::optional<std::string> reply =
        mRequest && !mBaseAddress.empty() ? mRequest(mBaseAddress + "/api/devices", mHeaders) : std::nullopt;
    if (!reply)
    {
        CLog::Log("web", kLogWarning, "Failed to retrieve USB Devices.");
        return;
    }
    AddDevices(*reply);
}

void HardwareInfosCollector::AddDevices(const std::string& reply)
{
    // Whatever the service sends, a reply that cannot be read gives no
    // records: the connection goes on with the product key of the unit.
    pt::ptree tree;
    try
    {
        UpdateManager::ReadJsonBounded(reply, tree, "/api/devices");
    }
    catch (const std::exception& e)
    {
        CLog::Log(kOnboarding, kLogError, "Cannot read the USB devices: the reply cannot be read as JSON (",
                  e.what(), ")");
        return;
    }
    // An empty JSON object or array is a readable reply without devices, so it ends here without
    // an error in the log.
    if (tree.empty() && tree.data().empty())
        return;
    const auto devices = tree.get_child_optional("devices");
    if (!devices || !IsArray(*devices))
    {
        CLog::Log(kOnboarding, kLogError, "Cannot read the USB devices: the reply has no list \"devices\" (",
                  ElementText(tree).substr(0, kLoggedReplyChars), ")");
        return;
    }
    for (const auto& [key, element] : *devices)
        AddDevice(element);
}

// Fills a local record and appends it last. ptree throws when a required member is missing or has
// the wrong type, so a failure leaves no half-filled record in mHardware.
void HardwareInfosCollector::AddDevice(const pt::ptree& element)
{
    try
    {
        HardwareInfo info;
        info.productName = element.get<std::string>("product_name");
        info.productSku = ExtractSku(element.get<std::string>("product_sku"));
        info.midiName = element.get<std::string>("midi_name", "");
        info.usbProductId = element.get<int32_t>("usb_pid");
        info.productId = element.get<int32_t>("product_id");
        const pt::ptree& params = element.get_child("params");
        info.onboarding = params.get<bool>("onboarding");
        if (const auto ids = params.get_child_optional("sw_product_ids"))
            for (const auto& [k, id] : *ids)
                info.softwareProductIds.insert(id.get_value<int32_t>());
        // Without bcdDevice the three version fields keep their defaults, but when it is present
        // it must hold all three parts, or the device is dropped.
        if (const auto bcd = params.get_child_optional("bcdDevice"))
        {
            info.bcdMajorBits = bcd->get<int32_t>("major");
            info.bcdMinorBits = bcd->get<int32_t>("minor");
            info.bcdPatchBits = bcd->get<int32_t>("patch");
        }
        // Stands after all the required members, so an element that lacks one of them registers no
        // driver.
        if (const auto driver = element.get_optional<int32_t>("driver_product_id"))
        {
            info.driverProductId = *driver;
            // The empty default makes ExtractSku throw, so a device with a driver ID but no driver
            // SKU is dropped.
            RegisterDriver(ExtractSku(element.get<std::string>("driver_product_sku", "")), *driver);
            // RegisterDriver returns nothing, so the name is read back from mDrivers by the
            // driver's ID.
            for (const DriverInfo& known : mDrivers)
                if (known.driverProductId == *driver)
                    info.driverName = known.name;
        }
        mHardware.push_back(std::move(info));
    }
    catch (const std::exception&)
    {
        CLog::Log(kOnboarding, kLogError, "Cannot add device (", ElementText(element), ")");
    }
}

// Adds the driver to the update manager as a "soft" product and records it in mDrivers if the
// manager then knows it with at least one component. Several devices can share a driver, so an SKU
// that is already recorded returns at once.
void HardwareInfosCollector::RegisterDriver(const std::string& sku, int32_t driverProductId)
{
    for (const DriverInfo& known : mDrivers)
        if (known.sku == sku)
            return;
    if (mUpdateManager == nullptr)
    {
        CLog::Log(kOnboarding, kLogInfo, "Driver ", sku, " not registered: no update manager");
        return;
    }
    UpdateManager::ProductModel model;
    model.id = sku;
    model.type = "soft";
    // Without a name of its own the record takes the service's.
    mUpdateManager->AddProduct(model);
    mUpdateManager->UpdateStates();
    std::string guid;
    if (mUpdateManager->HasProduct(model.Key()))
    {
        const UpdateManager::ProductDescription& entry = mUpdateManager->GetProduct(model.Key());
        if (!entry.components.empty())
        {
            DriverInfo driver;
            driver.driverProductId = driverProductId;
            driver.sku = sku;
            driver.name = entry.name;
            // A missing GUID and an empty one get different warnings, but the driver is recorded
            // either way, so its name still reaches the hardware record.
            if (const auto member = entry.params.get_optional<std::string>("guid"))
            {
                guid = *member;
                if (guid.empty())
                    CLog::Log(kOnboarding, kLogWarning, "Driver ", sku,
                              " has an empty GUID in database. The driver won't be able to be installed.");
            }
            else
                CLog::Log(kOnboarding, kLogWarning, "Driver ", sku,
                          " do not have it's GUID in database. The driver won't be able to be installed.");
            driver.guid = guid;
            mDrivers.push_back(std::move(driver));
        }
    }
    // The update service is asked again with the driver's installed version.
    model.installedVersion = FindInstalledDriverVersion(guid);
    mUpdateManager->ProcessProductInfo({model});
}

// Returns the second comma-separated field of the first line that holds "DriverVer". If that line
// has no comma the result is empty, and later lines are not tried.
std::string DriverVersionFromInfLines(const std::vector<std::string>& lines)
{
    if (lines.empty())
    {
        CLog::Log(kOnboarding, kLogError, "Cannot open and read driver inf file");
        return {};
    }
    for (const std::string& line : lines)
    {
        if (line.find("DriverVer") == std::string::npos)
            continue;
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            return {};
        // In "DriverVer=d,1.2,x" the commas are at 11 and 15, so 15 - 11 - 1 = 3 characters are
        // taken: "1.2". Without a second comma the length exceeds what is left, and substr stops
        // at the end of the line.
        return Trim(line.substr(comma + 1, line.find(',', comma + 1) - comma - 1));
    }
    CLog::Log(kOnboarding, kLogError, "Cannot find Verison line in driver inf file");
    return {};
}

std::string DriverVersionFromInf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(std::move(line));
    return DriverVersionFromInfLines(lines);
}

// Returns false if the file cannot be opened or read, or has an odd number of bytes. In the last
// case lines still holds what was decoded.
bool ReadUtf16LeLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(Platform::ToNativePath(path), std::ios::binary);
    if (!in)
        return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    std::u16string line;
    const auto endLine = [&] {
        if (!line.empty() && line.back() == u'\r')
            line.pop_back();
        lines.push_back(USB::DriverTextToUtf8(line));
        line.clear();
    };
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i)
    {
        // The low byte comes first: 0x41 0x00 gives 0x0041, 'A'. Without the casts to unsigned
        // char, a byte such as 0xE9 could widen to a negative number and set the high bits.
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                                (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
        // A byte order mark is dropped only as the first unit; further on, 0xFEFF stays in the
        // text.
        if (i == 0 && unit == 0xFEFF)
            continue;
        if (unit == u'\n')
            endLine();
        else
            line += unit;
    }
    if (!line.empty())
        endLine();
    // Half a code unit at the end is not UTF-16: the whole lines before it stay.
    return bytes.size() % 2 == 0;
}

// Follows the driver's COM registration: the CLSID key gives the path of its server DLL, and the
// inf file is expected beside it. A step that fails is logged and gives an empty string.
std::string FindInstalledDriverVersion(const std::string& guid)
{
    const std::string serverPath = GetClassesRootDefaultValue("CLSID\\" + guid + "\\InprocServer32", "");
    if (serverPath.empty())
    {
        CLog::Log(kOnboarding, kLogError, "Cannot get driver install path for version check.");
        return {};
    }
    if (!Platform::PathExists(serverPath))
    {
        CLog::Log(kOnboarding, kLogError, "Driver install path found doesnt exist. Cannot check driver version.");
        return {};
    }
    // "C:\drv\nameapi_x64.dll" becomes "C:\drv\name.inf".
    const std::string infPath = ReplaceAll(serverPath, "api_x64.dll", ".inf");
    if (!Platform::PathExists(infPath))
    {
        CLog::Log(kOnboarding, kLogError, "Cannot find inf file for driver version check.");
        return {};
    }
    std::vector<std::string> lines;
    // A false result does not end the search, since the lines before an odd last byte can still
    // hold the version. An empty list is logged by the call below.
    if (!ReadUtf16LeLines(infPath, lines))
        CLog::Log(kOnboarding, kLogError, "HardwareInfosCollector fail to read file as UTF16Le.");
    return DriverVersionFromInfLines(lines);
}

} // namespace Korvane::Brindle
