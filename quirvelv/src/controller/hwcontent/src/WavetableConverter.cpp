/*
 * Converts a mono sound file of consecutive wavetable frames to raw 24-bit samples. ReadWavetable
 * cuts the input to whole frames, ResampleWavetables normalises, inverts, resizes and integrates
 * them, and WriteWavetable stores the result. Reading and writing use the same mSoundFile, so the
 * samples are held in memory before the output is opened. Input shorter than one frame passes
 * through as an empty table and fails in WriteWavetable.
 */
#include "hwcontent/WavetableConverter.h"

#include <cmath>
#include <stdexcept>

#include "basictools/Log.h"

namespace Korvane::Quirvel {

namespace fs = std::filesystem;

void WavetableConverter::DoConversion(const std::string& path)
{
    StartConversion(fs::path(path), [this](const fs::path& output) { SignalOutput(output); });
}

void WavetableConverter::StartConversion(const fs::path& input, const Done& done)
{
    ConvertIntoOutputFolder(input, ".raw", done);
}

void WavetableConverter::ConvertFile(const fs::path& input, const fs::path& output)
{
    WriteWavetable(output, ResampleWavetables(ReadWavetable(input)));
}

std::vector<float> WavetableConverter::ReadWavetable(const fs::path& path)
{
    OpenInput(path);
    std::vector<float> left, right;
    mSoundFile.read_all(left, right, 0);
    if (mSoundFile.info.channels != 1)
        throw std::runtime_error("Input file must be mono");
    // A trailing part of a frame is dropped, so 2.5 frames leave 2, and at most kMaxSourceFrames
    // are kept. ResampleWavetables counts on whole frames.
    const size_t count = std::min(left.size() - left.size() % kSourceFrame, kSourceFrame * kMaxSourceFrames);
    left.resize(count);
    return left;
}

std::vector<float> WavetableConverter::ResampleWavetables(std::vector<float> samples)
{
    if (samples.empty())
    {
        ::CLog::LogWithLocation(__FILE__, __LINE__, "ResampleWavetables", "quirvelv", kLogWarning,
                                "Empty input, skipping");
        return {};
    }
    // The small starting value keeps silent input from dividing by zero. One peak is taken over
    // the whole table, so the frames keep their relative levels.
    float peak = 0.000001f;
    for (float x : samples)
        if (std::fabs(x) > peak)
            peak = std::fabs(x);
    // Normalised to a peak of 1 and inverted in one pass.
    const float gain = -(1.0f / peak);
    for (float& x : samples)
        x *= gain;

    const size_t sourceFrames = samples.size() / kSourceFrame;
    size_t frames = sourceFrames;
    double step = 1.0;
    if (sourceFrames > kMaxFrames)
    {
        frames = kMaxFrames;
        // Spreads the kept frames over the source, with the first and last source frames fixed as
        // the ends. If kMaxFrames were 5 and the source had 10 frames, step would be 8 / 4 = 2 and
        // frames 0, 2, 4, 6 and 9 would be taken.
        step = static_cast<double>(sourceFrames - 2) / static_cast<double>(kMaxFrames - 1);
    }
    std::vector<float> output(frames * kFrame);
    for (size_t i = 0; i < frames; ++i)
    {
        size_t source = 0;
        if (i > 0 && i == frames - 1)
            source = sourceFrames - 1;
        else if (i > 0)
            source = static_cast<size_t>(std::round(static_cast<double>(i) * step));
        const std::span<const float> in(samples.data() + source * kSourceFrame, kSourceFrame);
        const std::span<float> out(output.data() + i * kFrame, kFrame);
        LinearInterpolation(in, out);

        float sum = 0.0f;
        for (float x : out)
            sum += x;
        float mean = sum * (1.0f / static_cast<float>(kFrame));
        float running = 0.0f;
        // Replaces the frame by its running sum. Subtracting the mean first brings the sum back to
        // about zero at the end: 1, 1, -1, -1 becomes 1, 2, 1, 0, and taking off the new mean of 1
        // leaves 0, 1, 0, -1 before scaling.
        for (float& x : out)
        {
            running += x - mean;
            x = running;
        }
        sum = 0.0f;
        for (float x : out)
            sum += x;
        mean = sum * (1.0f / static_cast<float>(kFrame));
        for (float& x : out)
            x = (x - mean) * 0.0078125f;
    }
    return output;
}

void WavetableConverter::LinearInterpolation(std::span<const float> input, std::span<float> output)
{
    if (output.empty())
    {
        ::CLog::LogWithLocation(__FILE__, __LINE__, "LinearInterpolation", "quirvelv", kLogWarning,
                                "Empty output, skipping");
        return;
    }
    if (input.empty())
    {
        ::CLog::LogWithLocation(__FILE__, __LINE__, "LinearInterpolation", "quirvelv", kLogWarning,
                                "Empty input, filling with zeroes");
        std::fill(output.begin(), output.end(), 0.0f);
        return;
    }
    const float a = static_cast<float>(input.size());
    const float step = a / static_cast<float>(output.size());
    for (size_t c = 0; c < output.size(); ++c)
    {
        const float p = static_cast<float>(c) * step;
        // From the last input sample on there is no right neighbour, so its value is held and k +
        // 1 stays in range. With 4 inputs and 8 outputs step is 0.5: output 3 lies midway between
        // inputs 1 and 2, and outputs 6 and 7 repeat input 3.
        if (p >= a - 1.0f)
        {
            output[c] = input.back();
            continue;
        }
        const auto k = static_cast<size_t>(p);
        const float f = p - std::trunc(p);
        output[c] = input[k] + f * (input[k + 1] - input[k]);
    }
}

void WavetableConverter::WriteWavetable(const fs::path& path, const std::vector<float>& samples)
{
    SF_INFO format{};
    format.samplerate = 48000;
    format.channels = 1;
    format.format = SF_FORMAT_RAW | SF_FORMAT_PCM_24;
    if (!mSoundFile.open(path.wstring().c_str(), SFM_WRITE, &format) || mSoundFile.handle == nullptr)
        throw std::runtime_error("Cannot open output file");
    // writef_float counts frames, which equal samples with one channel, so the result can be
    // compared with samples.size().
    const sf_count_t written =
        samples.empty() ? 0 : mSoundFile.writef_float(samples.data(), static_cast<sf_count_t>(samples.size()));
    mSoundFile.write_sync();
    mSoundFile.close();
    // A short write (a full disk) fails like an empty one: no partial table.
    if (written == 0 || written != static_cast<sf_count_t>(samples.size()))
        throw std::runtime_error("Cannot write to output file");
}

} // namespace Korvane::Quirvel
