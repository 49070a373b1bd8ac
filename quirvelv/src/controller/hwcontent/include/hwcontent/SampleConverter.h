#pragma once
// "sample-converter": any file libsndfile reads becomes a sample of the
// unit, ".raw12b": headerless, mono, 32,000 Hz, at most six seconds,
// 12-bit samples packed two in three bytes. Stereo is mixed down, the rate
// is changed by Rubber Band's offline stretcher (time ratio and the inverse
// pitch scale), the level passes unchanged apart from a clamp to full scale.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <boost/align/aligned_allocator.hpp>

#include "hwcontent/ConverterBase.h"

namespace Korvane::Quirvel {

class SampleConverter : public ConverterBase
{
public:
    static constexpr double kTargetRate = 32000.0;
    static constexpr int kMaxReadMilliseconds = 6000;
    static constexpr size_t kMaxSamples = 192000;

    using Samples = std::vector<float, boost::alignment::aligned_allocator<float, 16>>;
    struct DecodedSample
    {
        Samples samples;
        double sampleRate = 0.0;
    };

    using ConverterBase::ConverterBase;

    void DoConversion(const std::string& path) override;
    // Converts input into a ".raw12b" file of the output folder, then done
    // with that file.
    void StartConversion(const std::filesystem::path& input, const Done& done);

    DecodedSample ReadSample(const std::filesystem::path& path);
    static std::vector<float> ResampleTo32k(const Samples& samples, double sourceRate);
    // Each sample to 16 bits (toward zero), pairs packed into three bytes.
    static std::vector<uint8_t> PackTo12Bit(const std::vector<float>& samples);

protected:
    void ConvertFile(const std::filesystem::path& input, const std::filesystem::path& output) override;
};

} // namespace Korvane::Quirvel
