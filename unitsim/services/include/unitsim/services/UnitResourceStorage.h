#pragma once
// The simulated unit's resources: a storage folder of its own ("resources"
// under the unit's storage folder) served through the resource service. It
// answers list, store, retrieve (slow and fast) and remove for every
// location, and a stored resource takes its place only once its last chunk
// has arrived. Leftovers of transfers cut by a restart are removed at start.
//
// Control commands:
//   resource-restart-after store|retrieve N   the unit stops dead (as at a
//       power loss) when the Nth store chunk arrives / after the Nth fast
//       download chunk has been sent
//   resource-refuse-preset SLOT|none   every store into that preset slot
//       (0-511) is answered with an I/O error, as a worn flash page would
//   resource-hold-read SLOT   every read of that preset slot (its
//       record or its metadata) waits before it is answered, until
//       "resource-release" (or 30 s)
//   resource-release   the held reads are answered; no read is held after it
//   resource-held   replies "held N", the number of reads waiting now
//   resource-ask list NAME [LOCATION]
//   resource-ask store NAME LOCATION TOTAL HEX [cont]
//   resource-ask read NAME LOCATION OFFSET SIZE [fast]
//   resource-ask remove NAME LOCATION
//       send that request to the host and reply "result N" (and "bytes N",
//       "content HEX", "items N" as they apply); "result none" when no
//       answer came within 2 s
//   resource-flood COUNT NAME    COUNT fast reads of NAME at once; replies
//       "answers N" and "refused N"
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cobwire/protocol/Handlers.h"
#include "cobwire/protocol/control/resource/ResourceControl.h"
#include "unitsim/UnitSimulator.h"

namespace Korvane::UnitSim {

class UnitProtocolService;

class UnitResourceStorage : public Cobwire::ResourceControl
{
public:
    UnitResourceStorage(UnitProtocolService& services, const std::string& storageFolder);
    ~UnitResourceStorage() override;

    using Cobwire::ResourceControl::OnStoreRequest;
    Cobwire::Protobuf::ResourceResult OnStoreRequest(const std::string& name,
                                                      Cobwire::Protobuf::ResourceLocation location,
                                                      bool isStartOfResource, const std::string& content,
                                                      uint32_t totalSize) override;
    Cobwire::Protobuf::ResourceResult OnRetrieveRequest(Cobwire::Channel& channel,
                                                         const Cobwire::Channel::Options& options,
                                                         const std::string& name,
                                                         Cobwire::Protobuf::ResourceLocation location, uint32_t offset,
                                                         uint32_t size, uint32_t messageId, std::string& content,
                                                         uint32_t& offsetOut, uint32_t& totalSizeOut,
                                                         Cobwire::RetrieveResponseSender sender) override;
    Cobwire::Protobuf::ResourceResult OnRemoveRequest(const std::string& name,
                                                      Cobwire::Protobuf::ResourceLocation location) override;
    // Answers of the host to the unit's own requests.
    Cobwire::Protobuf::ResourceResult OnListResponse(uint32_t messageId, Cobwire::Protobuf::ResourceResult result,
                                                     const Items& items) override;
    Cobwire::Protobuf::ResourceResult OnStoreResponse(uint32_t messageId,
                                                      Cobwire::Protobuf::ResourceResult result) override;
    Cobwire::Protobuf::ResourceResult OnRetrieveResponse(uint32_t messageId, Cobwire::Protobuf::ResourceResult result,
                                                         const std::string& content, uint32_t offset,
                                                         uint32_t totalSize) override;
    Cobwire::Protobuf::ResourceResult OnRemoveResponse(uint32_t messageId,
                                                       Cobwire::Protobuf::ResourceResult result) override;

    void RegisterCommands(UnitSimulator& unit);
    std::vector<std::string> Control(const std::string& name, const std::vector<std::string>& args);

    // As the unit does when it loads a slot (to the edit buffer, 0xFFFF) or
    // saves its edit buffer into one: the preset record and its metadata of
    // `from` become those of `to`. False when `from` holds no preset; `to`
    // is then left as it was.
    bool CopyPreset(uint16_t from, uint16_t to);

private:
    struct Answer
    {
        int result = -1;
        std::string content;
        uint32_t total = 0;
        size_t items = 0;
        size_t responses = 0;
    };

    std::vector<std::string> Ask(const std::vector<std::string>& args);
    std::vector<std::string> Flood(const std::vector<std::string>& args);
    void Record(uint32_t messageId, int result, const std::string& content, uint32_t total, size_t items);
    void Trip(std::atomic<int64_t>& countdown);

    UnitProtocolService& mServices;
    Cobwire::ResourceControlHandler mQuiet;
    std::unique_ptr<Cobwire::ResourceHandler> mResourceHandler;
    std::atomic<int64_t> mStoreCountdown{-1};
    std::atomic<int64_t> mRetrieveCountdown{-1};
    std::atomic<int32_t> mRefusedPresetSlot{-1};
    // The reads of the held slot (-1: none) wait on mHoldChanged.
    std::mutex mHoldMutex;
    std::condition_variable mHoldChanged;
    int32_t mHeldReadSlot = -1;
    int32_t mHeldReads = 0;
    std::mutex mAnswerMutex;
    std::condition_variable mAnswered;
    std::map<uint32_t, Answer> mAnswers;
};

// Makes the storage, registers its handler with the services' dispatcher and
// its control commands with the unit.
std::shared_ptr<UnitResourceStorage> RegisterResourceStorage(UnitSimulator& unit, UnitProtocolService& services,
                                                             const std::string& storageFolder);

} // namespace Korvane::UnitSim
