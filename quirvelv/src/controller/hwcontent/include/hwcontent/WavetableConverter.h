#pragma once
// "wavetable-converter": a mono file of consecutive 2048-sample frames
// becomes a wavetable of the unit, ".raw": headerless signed 24-bit, at most
// 189 frames of 512 samples. The signal is normalised and inverted, at most
// 189 frames are picked spread over the source (at most its first 512),
// each is shortened to 512 samples, its mean removed, integrated, its mean
// removed again and scaled by 1/128.
#include <span>
#include <filesystem>
#include <string>
#include <vector>

#include "hwcontent/ConverterBase.h"

namespace Korvane::Quirvel {

class WavetableConverter : public ConverterBase
{
public:
    static constexpr size_t kSourceFrame = 2048;
    static constexpr size_t kMaxSourceFrames = 512;
    static constexpr size_t kFrame = 512;
    static constexpr size_t kMaxFrames = 189;

    using ConverterBase::ConverterBase;

    void DoConversion(const std::string& path) override;
    // Converts input into a ".raw" file of the output folder, then done
    // with that file.
    void StartConversion(const std::filesystem::path& input, const Done& done);

    std::vector<float> ReadWavetable(const std::filesystem::path& path);
    static std::vector<float> ResampleWavetables(std::vector<float> samples);
    static void LinearInterpolation(std::span<const float> input, std::span<float> output);
    void WriteWavetable(const std::filesystem::path& path, const std::vector<float>& samples);

protected:
    void ConvertFile(const std::filesystem::path& input, const std::filesystem::path& output) override;
    // A failed wavetable conversion is logged once, by SignalError.
    bool LogsFailedConversion() const override { return false; }
};

} // namespace Korvane::Quirvel
