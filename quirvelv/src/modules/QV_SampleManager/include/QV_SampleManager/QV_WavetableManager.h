#pragma once
// User wavetable of the first oscillator: raw files of signed 24-bit
// little-endian samples, decoded to signed 32-bit values.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "QV_SampleManager/Packed24Bit.h"
#include "QV_SampleManager/SampleManagerBase.h"

namespace Korvane::Quirvel {

// Each 24-bit sample of the file in the upper 24 bits, the lower 8 bits zero.
struct WavetableData
{
    WavetableData() = default;
    explicit WavetableData(std::vector<int32_t>&& s) : samples(std::move(s)) {}
    std::vector<int32_t> samples;
};

class WavetableManager final : public Korvane::engine::SampleManager<WavetableData, 1, 0>
{
public:
    WavetableManager() = default;
    ~WavetableManager();

    void Load(int slot, const std::vector<uint8_t>& pathBytes) override;

    // Worker thread: reads, decodes, registers and queues the install of one
    // wavetable file. Never throws; failures are logged on "samples".
    void Load24bitsWavetable(int slot, const std::vector<uint8_t>& pathBytes);
};

} // namespace Korvane::Quirvel
