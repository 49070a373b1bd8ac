#include "unitsim/services/UnitProduct.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "unitsim/services/UnitProtocolService.h"

namespace Korvane::UnitSim {

namespace {
constexpr uint32_t kCommandsFirst = 0x7000;
constexpr uint32_t kCommandsLast = 0x701E;
} // namespace

UnitProduct::UnitProduct(UnitProtocolService& services) : mServices(services)
{
    mServices.AddParameters(kCommandsFirst, kCommandsLast, int16_t{0});
    // Each global setting starts at a value of its own (its index).
    for (uint32_t id = kGlobalsFirst; id <= kGlobalsLast; ++id)
        mServices.AddParameters(id, id, static_cast<int16_t>(id - kGlobalsFirst));
    mServices.AddParameters(kAudioFileName, kAudioFileName, std::string());
    mReporter = std::thread([this] { ReportLoop(); });
    mServices.SetParameterObservers([this](uint32_t id, const Cobwire::DataValue& value) { OnSet(id, value); },
                                    [this](uint32_t id, const Cobwire::DataValue&) { OnGet(id); });
}

// Outlives the services (their dispatch thread calls the observers).
UnitProduct::~UnitProduct()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mStop = true;
    }
    mChanged.notify_all();
    if (mReporter.joinable())
        mReporter.join();
}

void UnitProduct::SetPresetCopier(std::function<bool(uint16_t, uint16_t)> copier)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mPresetCopier = std::move(copier);
}

uint16_t UnitProduct::SlotOfValue(int16_t value)
{
    const long slot = std::lround(static_cast<double>(value) / 32767.0 * 511.0);
    return static_cast<uint16_t>(std::clamp(slot, 0L, 511L));
}

void UnitProduct::OnSet(uint32_t id, const Cobwire::DataValue& value)
{
    ++mSets;
    if (id == kLoadPresetAt)
    {
        const auto* raw = boost::get<int16_t>(&value);
        if (raw == nullptr)
            return;
        std::lock_guard<std::mutex> lock(mMutex);
        mReports.push_back({kNotifyPresetLoadIndex, *raw, std::make_pair(SlotOfValue(*raw), kEditBuffer)});
        mChanged.notify_all();
        return;
    }
    if (id != kPing)
        return;
    ++mPings;
    if (!mPingReport.load())
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mReports.push_back({kPing, int16_t{0}, std::nullopt});
    mChanged.notify_all();
}

void UnitProduct::OnGet(uint32_t id)
{
    if (id < kGlobalsFirst || id > kGlobalsLast)
        return;
    std::lock_guard<std::mutex> lock(mGetsMutex);
    mGlobalGets.insert(id);
}

void UnitProduct::ReportLoop()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;)
    {
        mChanged.wait(lock, [this] { return mStop || !mReports.empty(); });
        if (mStop)
            return;
        const Report report = mReports.front();
        mReports.pop_front();
        const std::function<bool(uint16_t, uint16_t)> copier = mPresetCopier;
        lock.unlock();
        if (report.copy && copier)
            (void)copier(report.copy->first, report.copy->second);
        if (mServices.Notify(report.id, report.value) > 0 && report.id == kPing)
            ++mPingReports;
        lock.lock();
    }
}

std::vector<std::string> UnitProduct::Control(const std::string& name, const std::vector<std::string>& args)
{
    if (name == "product-ping-report")
    {
        if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
            throw std::invalid_argument("product-ping-report on|off");
        mPingReport = args[0] == "on";
        return {};
    }
    if (name == "product-name-audio")
    {
        if (args.size() != 1)
            throw std::invalid_argument("product-name-audio PATH");
        std::lock_guard<std::mutex> lock(mMutex);
        mReports.push_back({kAudioFileName, args[0], std::nullopt});
        mChanged.notify_all();
        return {};
    }
    if (name == "product-load-slot" || name == "product-save-slot")
    {
        // The unit's own panel loads a slot, or saves the edit buffer into one.
        if (args.size() != 1)
            throw std::invalid_argument(name + " SLOT");
        const unsigned long slot = std::stoul(args[0]);
        if (slot > 511)
            throw std::invalid_argument("slots are 0 to 511");
        const auto value = static_cast<int16_t>(std::lround(static_cast<double>(slot) / 511.0 * 32767.0));
        const bool load = name == "product-load-slot";
        const auto index = static_cast<uint16_t>(slot);
        std::lock_guard<std::mutex> lock(mMutex);
        mReports.push_back({load ? kNotifyPresetLoadIndex : kNotifyPresetSaveIndex, value,
                            load ? std::make_pair(index, kEditBuffer) : std::make_pair(kEditBuffer, index)});
        mChanged.notify_all();
        return {};
    }
    if (name == "product-stats")
    {
        size_t globals = 0;
        {
            std::lock_guard<std::mutex> lock(mGetsMutex);
            globals = mGlobalGets.size();
        }
        return {"pings " + std::to_string(mPings.load()), "ping-reports " + std::to_string(mPingReports.load()),
                "global-gets " + std::to_string(globals), "sets " + std::to_string(mSets.load())};
    }
    if (name == "product-stats-clear")
    {
        std::lock_guard<std::mutex> lock(mGetsMutex);
        mGlobalGets.clear();
        mPings = 0;
        mPingReports = 0;
        mSets = 0;
        return {};
    }
    throw std::invalid_argument("unknown product command " + name);
}

void UnitProduct::RegisterCommands(UnitSimulator& unit)
{
    unit.RegisterCommands({"product-ping-report", "product-name-audio", "product-load-slot", "product-save-slot",
                           "product-stats", "product-stats-clear"},
                          [this](const std::string& name, const std::vector<std::string>& args) {
                              return Control(name, args);
                          });
}

uint16_t UnitProduct::EncodeBcdFirmware(const std::string& version)
{
    unsigned major = 0;
    unsigned minor = 0;
    unsigned patch = 0;
    char end = 0;
    if (std::sscanf(version.c_str(), "%u.%u.%u%c", &major, &minor, &patch, &end) != 3 || major > 9 ||
        minor > 9 || patch > 99)
        throw std::invalid_argument("firmware version MAJOR.MINOR.PATCH (9.9.99 at most): " + version);
    return static_cast<uint16_t>((major << 12) | (minor << 8) | ((patch / 10) << 4) | (patch % 10));
}

std::shared_ptr<UnitProduct> RegisterProduct(UnitSimulator& unit, UnitProtocolService& services,
                                             const UnitConfig& config)
{
    if (!UnitProduct::IsProductId(config.productId))
        return {};
    auto product = std::make_shared<UnitProduct>(services);
    product->RegisterCommands(unit);
    return product;
}

} // namespace Korvane::UnitSim
