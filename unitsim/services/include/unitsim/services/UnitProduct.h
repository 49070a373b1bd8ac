#pragma once
// The simulated unit playing the product: for the USB product ids 0x0602
// and 0x0605 it knows the product's command and notification ids and its
// 112 global settings, reports "Ping" (0x7001) back to the host after the
// host set it, and can name an audio file to the host through
// "AudioFileName". Presets and the edit buffer are kept by the resource
// storage as opaque records under their remote names. Asked to load a slot
// ("LoadPresetAt", 0x7014), it puts the slot's preset into its edit buffer
// (through the preset copier it is given) and reports the slot back as
// "NotifyPresetLoadIndex" (0x7012) with the value it was given.
//
// Control commands:
//   product-ping-report on|off   whether a set of 0x7001 is reported back
//   product-name-audio PATH      reports PATH as "AudioFileName" (0x10CE)
//   product-load-slot SLOT       loads SLOT (0-511) as the unit's own panel
//                                does: edit buffer, then its report (0x7012)
//   product-save-slot SLOT       saves the edit buffer into SLOT as the
//                                unit's own panel does, then reports it
//                                ("NotifyPresetSaveIndex", 0x7016)
//   product-stats                "pings N", "ping-reports N",
//                                "global-gets N" (distinct ids 0x9000-0x906F
//                                asked for since the last clear),
//                                "sets N" (values set by the host)
//   product-stats-clear
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cobwire/DataTypes.h"
#include "unitsim/UnitSimulator.h"

namespace Korvane::UnitSim {

class UnitProtocolService;

class UnitProduct
{
public:
    static constexpr uint32_t kPing = 0x7001;
    static constexpr uint32_t kNotifyPresetLoadIndex = 0x7012;
    static constexpr uint32_t kLoadPresetAt = 0x7014;
    static constexpr uint32_t kNotifyPresetSaveIndex = 0x7016;
    static constexpr uint16_t kEditBuffer = 0xFFFF;
    static constexpr uint32_t kAudioFileName = 0x10CE;
    static constexpr uint32_t kGlobalsFirst = 0x9000;
    static constexpr uint32_t kGlobalsLast = 0x906F;

    explicit UnitProduct(UnitProtocolService& services);
    ~UnitProduct();
    UnitProduct(const UnitProduct&) = delete;
    UnitProduct& operator=(const UnitProduct&) = delete;

    void RegisterCommands(UnitSimulator& unit);
    // What copies a preset from one slot to another (the resource
    // storage's; the edit buffer is 0xFFFF).
    void SetPresetCopier(std::function<bool(uint16_t from, uint16_t to)> copier);
    // The slot of a one-sided 16-bit slot value (slot / 511 of 32767).
    static uint16_t SlotOfValue(int16_t value);
    std::vector<std::string> Control(const std::string& name, const std::vector<std::string>& args);

    static bool IsProductId(uint32_t productId) { return productId == 0x0602 || productId == 0x0605; }
    // bcdDevice of a version text "MAJOR.MINOR.PATCH": 4 bits of major,
    // 4 of minor, 8 of patch, each in binary-coded decimal. Throws
    // std::invalid_argument for a text or number that does not fit.
    static uint16_t EncodeBcdFirmware(const std::string& version);

private:
    void OnSet(uint32_t id, const Cobwire::DataValue& value);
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
    struct Report
    {
        uint32_t id = 0;
        Cobwire::DataValue value;
        // A preset copied before the report (from, to).
        std::optional<std::pair<uint16_t, uint16_t>> copy;
    };
    std::deque<Report> mReports;
    std::function<bool(uint16_t, uint16_t)> mPresetCopier;
    bool mStop = false;
    std::thread mReporter;
};

// Makes the product behaviour when the unit's product id is one of the
// product's (nothing otherwise), and registers its control commands.
std::shared_ptr<UnitProduct> RegisterProduct(UnitSimulator& unit, UnitProtocolService& services,
                                             const UnitConfig& config);

} // namespace Korvane::UnitSim
