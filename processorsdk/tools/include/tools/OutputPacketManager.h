// The packets that go back to the host after a block: parameter feedback
// (values the engine changed by itself) and data blocks. Both lists are
// fixed at 512 entries; the host takes a list and its count goes back to 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/IProcessor.h"

namespace Korvane::Processor {

class OutputPacketManager {
public:
    static constexpr std::size_t kCapacity = 512;

    OutputPacketManager() noexcept;

    // Appends {id, 0, value}; false (and an error log line) when the list is full.
    bool PushParameterPacket(std::uint32_t id, float value) noexcept;
    // Appends {id, size, data}; false (and an error log line) when the list is full.
    bool PushDataPacket(std::uint32_t id, std::uint64_t size, const void* data) noexcept;

    // Hands out the list: the array (null when empty) and its count; the count
    // becomes 0. True when there was at least one packet.
    bool TakeParameterPackets(ParameterPacket** packets, std::int32_t* count) noexcept;
    bool TakeDataPackets(DataPacket** packets, std::int32_t* count) noexcept;

    // --- fields, in this order ---
    std::uint64_t feedbackCount = 0;
    ParameterPacket feedbackPackets[kCapacity];
    std::uint64_t dataCount = 0;
    DataPacket dataPackets[kCapacity];
};

}  // namespace Korvane::Processor
