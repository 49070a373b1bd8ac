#pragma once
// The simulated unit playing the product: for the USB product ids 0x0602
// and 0x0605 it knows the product's command and notification ids and its
// 112 global settings, reports "Ping" (0x7001) back to the host after the
// host set it, and can name an audio file to the host through
// "AudioFileName". Presets and the edit buffer are kept by the resource
// storage as opaque records under their remote names.
//
// Control commands:
//   product-ping-report on|off   whether a set of 0x7001 is reported back
//   product-name-audio PATH      reports PATH as "AudioFileName" (0x10CE)
//   product-stats                "pings N", "ping-reports N",
//                                "global-gets N" (distinct ids 0x9000-0x906F
//                                asked for since the last clear),
//                                "sets N" (values set by the host)
//   product-stats-clear
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "unitsim/UnitSimulator.h"

namespace Korvane::UnitSim {

class UnitProtocolService;

class UnitProduct
{
public:
    static constexpr uint32_t kPing = 0x7001;
    static constexpr uint32_t kAudioFileName = 0x10CE;
    static constexpr uint32_t kGlobalsFirst = 0x9000;
    static constexpr uint32_t kGlobalsLast = 0x906F;

    explicit UnitProduct(UnitProtocolService& services);
    ~UnitProduct();
    UnitProduct(const UnitProduct&) = delete;
    UnitProduct& operator=(const UnitProduct&) = delete;

    void RegisterCommands(UnitSimulator& unit);
    std::vector<std::string> Control(const std::string& name, const std::vector<std::string>& args);

    static bool IsProductId(uint32_t productId) { return productId == 0x0602 || productId == 0x0605; }
    // bcdDevice of a version text "MAJOR.MINOR.PATCH": 4 bits of major,
    // 4 of minor, 8 of patch, each in binary-coded decimal. Throws
    // std::invalid_argument for a text or number that does not fit.
    static uint16_t EncodeBcdFirmware(const std::string& version);

private:
    void OnSet(uint32_t id);
    void OnGet(uint32_t id);
    void ReportLoop();

    UnitProtocolService& mServices;
    std::atomic<bool> mPingReport{true};
    std::atomic<uint64_t> mPings{0};
    std::atomic<uint64_t> mPingReports{0};
    std::atomic<uint64_t> mSets{0};
    std::mutex mGetsMutex;
    std::set<uint32_t> mGlobalGets;

    // Reports go out on a thread of their own, never on the dispatch thread
    // that handles the host's request.
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<std::pair<uint32_t, std::string>> mReports; // id, text (empty: the 16-bit value 0)
    bool mStop = false;
    std::thread mReporter;
};

// Makes the product behaviour when the unit's product id is one of the
// product's (nothing otherwise), and registers its control commands.
std::shared_ptr<UnitProduct> RegisterProduct(UnitSimulator& unit, UnitProtocolService& services,
                                             const UnitConfig& config);

} // namespace Korvane::UnitSim
