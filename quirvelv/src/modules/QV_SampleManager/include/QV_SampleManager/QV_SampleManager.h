#pragma once
// User sample of the first oscillator: raw files of packed 12-bit samples,
// two in every three bytes, decoded to signed 16-bit values.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "QV_SampleManager/Packed12Bit.h"
#include "QV_SampleManager/SampleManagerBase.h"

namespace Korvane::Quirvel {

// Each 12-bit sample of the file in the upper 12 bits, the lower 4 bits zero.
struct SampleData
{
    SampleData() = default;
    explicit SampleData(std::vector<int16_t>&& s) : samples(std::move(s)) {}
    std::vector<int16_t> samples;
};

class SampleManager final : public Korvane::engine::SampleManager<SampleData, 1, 0>
{
public:
    SampleManager() = default;
    ~SampleManager();

    void Load(int slot, const std::vector<uint8_t>& pathBytes) override;

    // Worker thread: reads, decodes, registers and queues the install of one
    // sample file. Never throws; failures are logged on "samples".
    void Load12BitSampleAs16Bit(int slot, const std::vector<uint8_t>& pathBytes);
};

} // namespace Korvane::Quirvel
