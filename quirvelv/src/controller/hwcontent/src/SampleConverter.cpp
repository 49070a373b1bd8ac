/*
 * Converts a sound file to packed 12-bit mono samples in a .raw12b file. The base class calls
 * ConvertFile with a partial output path, and the data passes through ReadSample, ResampleTo32k
 * and PackTo12Bit before it is written in one go. Failures are thrown and left to the base class,
 * which removes the partial file and reports them.
 */
#include "hwcontent/SampleConverter.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

namespace Korvane::Quirvel {

namespace fs = std::filesystem;

void SampleConverter::DoConversion(const std::string& path)
{
    StartConversion(fs::path(path), [this](const fs::path& output) { SignalOutput(output); });
}

void SampleConverter::StartConversion(const fs::path& input, const Done& done)
{
    ConvertIntoOutputFolder(input, ".raw12b", done);
}

void SampleConverter::ConvertFile(const fs::path& input, const fs::path& output)
{
    const DecodedSample decoded = ReadSample(input);
    const std::vector<uint8_t> packed = PackTo12Bit(ResampleTo32k(decoded.samples, decoded.sampleRate));
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    if (!file)
        throw std::runtime_error("Cannot open output file");
    file.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    // Closing flushes the stream's buffer, so the test after it also catches a write that fails
    // late, such as on a full disk.
    file.close();
    if (!file)
        throw std::runtime_error("Cannot write to output file");
}

SampleConverter::DecodedSample SampleConverter::ReadSample(const fs::path& path)
{
    OpenInput(path);
    std::vector<float> left, right;
    mSoundFile.read_all(left, right, kMaxReadMilliseconds);
    if (mSoundFile.info.channels > 1)
    {
        // Padded to whole groups of four plus four: the mix-down ends in one
        // to four zero samples.
        const size_t n = (std::min(left.size(), right.size()) & ~size_t{3}) + 4;
        left.resize(n, 0.0f);
        right.resize(n, 0.0f);
        for (size_t i = 0; i < n; ++i)
            left[i] = (left[i] + right[i]) * 0.5f;
    }
    DecodedSample decoded;
    decoded.samples.assign(left.begin(), left.end());
    decoded.sampleRate = static_cast<double>(mSoundFile.info.samplerate);
    return decoded;
}

std::vector<float> SampleConverter::ResampleTo32k(const Samples& samples, double sourceRate)
{
    const size_t inputSize = samples.size();
    if (inputSize == 0 || sourceRate <= 0.0)
        return {};
    const double ratio = kTargetRate / sourceRate;
    using RubberBand::RubberBandStretcher;
    RubberBandStretcher stretcher(static_cast<size_t>(sourceRate), 1,
                                  RubberBandStretcher::OptionProcessOffline |
                                      RubberBandStretcher::OptionStretchPrecise |
                                      RubberBandStretcher::OptionTransientsMixed |
                                      RubberBandStretcher::OptionPitchHighQuality);
    stretcher.setTimeRatio(ratio);
    // The time ratio changes the length at constant pitch, and the inverse pitch scale makes up
    // for the new rate. A source at twice kTargetRate has ratio 0.5: half as many samples with the
    // pitch doubled, which sounds unchanged when played at half the rate.
    stretcher.setPitchScale(1.0 / ratio);
    stretcher.setExpectedInputDuration(inputSize);
    stretcher.setMaxProcessSize(inputSize);
    const float* channels[1] = {samples.data()};
    // Offline mode studies the whole input before processing it; both calls pass it as one final
    // block, hence the maximum process size of inputSize.
    stretcher.study(channels, inputSize, true);
    stretcher.process(channels, inputSize, true);

    const size_t wanted =
        std::min(static_cast<size_t>(std::trunc(static_cast<double>(inputSize) * ratio)), kMaxSamples);
    std::vector<float> output(wanted);
    size_t count = 0;
    while (count < wanted)
    {
        const int available = stretcher.available();
        if (available <= 0)
            break;
        float* out[1] = {output.data() + count};
        const size_t got = stretcher.retrieve(out, std::min(static_cast<size_t>(available), wanted - count));
        if (got == 0)
            break;
        count += got;
    }
    output.resize(count);
    // Stretching can overshoot full scale, and PackTo12Bit needs values from -1 to 1 so that the
    // product with 32767 fits 16 bits.
    for (float& x : output)
        x = std::clamp(x, -1.0f, 1.0f);
    return output;
}

std::vector<uint8_t> SampleConverter::PackTo12Bit(const std::vector<float>& samples)
{
    std::vector<int16_t> values(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        values[i] = static_cast<int16_t>(std::trunc(static_cast<double>(samples[i]) * 32767.0));
    // Two samples share three bytes, so an odd count gets a zero: three samples become four values
    // and six bytes.
    if (values.size() % 2 != 0)
        values.push_back(0);
    std::vector<uint8_t> packed(values.size() / 2 * 3, 0x80);
    for (size_t pair = 0; pair < values.size() / 2; ++pair)
    {
        const auto s0 = static_cast<uint16_t>(values[2 * pair]);
        const auto s1 = static_cast<uint16_t>(values[2 * pair + 1]);
        packed[3 * pair] = static_cast<uint8_t>(s0 >> 8);
        packed[3 * pair + 1] = static_cast<uint8_t>(s1 >> 8);
        // The low four bits of each value are dropped. 1.0 and -1.0 become 0x7FFF and 0x8001 and
        // are packed as 0x7F, 0x80, 0x0F, with the first sample's nibble in the low half.
        packed[3 * pair + 2] = static_cast<uint8_t>(((s0 >> 4) & 0x0F) | (((s1 >> 4) & 0x0F) << 4));
    }
    return packed;
}

} // namespace Korvane::Quirvel
