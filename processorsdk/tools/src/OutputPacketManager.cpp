#include "tools/OutputPacketManager.h"

#include "basictools/Log.h"

namespace Korvane::Processor {

namespace {

// The engine's logger is never configured in the engine library, so this
// costs at most three atomic loads on the audio path (one while there is no
// logger) and never locks, formats or allocates.
void ReportFull() noexcept
{
    try {
        KLOG("audio_engine", kLogError, "OutputPacketManager buffer full : ", "processorsdk/tools/OutputPacketManager",
             ":", 45);
    } catch (...) {
    }
}

}  // namespace

OutputPacketManager::OutputPacketManager() noexcept
{
    for (auto& p : feedbackPackets)
        p = ParameterPacket{-1, 0, 0.0f};
    for (auto& p : dataPackets)
        p = DataPacket{-1, 0, nullptr};
    // Create the logger now, off the audio path.
    try {
        (void)CLog::GetInstance();
    } catch (...) {
    }
}

bool OutputPacketManager::PushParameterPacket(std::uint32_t id, float value) noexcept
{
    if (feedbackCount >= kCapacity) {
        ReportFull();
        return false;
    }
    feedbackPackets[feedbackCount++] = ParameterPacket{static_cast<std::int32_t>(id), 0, value};
    return true;
}

bool OutputPacketManager::PushDataPacket(std::uint32_t id, std::uint64_t size, const void* data) noexcept
{
    if (dataCount >= kCapacity) {
        ReportFull();
        return false;
    }
    dataPackets[dataCount++] = DataPacket{static_cast<std::int32_t>(id), size, data};
    return true;
}

bool OutputPacketManager::TakeParameterPackets(ParameterPacket** packets, std::int32_t* count) noexcept
{
    const auto n = feedbackCount;
    *packets = n > 0 ? feedbackPackets : nullptr;
    *count = static_cast<std::int32_t>(n);
    feedbackCount = 0;
    return n > 0;
}

bool OutputPacketManager::TakeDataPackets(DataPacket** packets, std::int32_t* count) noexcept
{
    const auto n = dataCount;
    *packets = n > 0 ? dataPackets : nullptr;
    *count = static_cast<std::int32_t>(n);
    dataCount = 0;
    return n > 0;
}

}  // namespace Korvane::Processor
