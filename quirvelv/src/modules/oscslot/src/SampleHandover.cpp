/*
 * Turns UTF-8 text into a wide string and reads a sound file into two float channels with its
 * instrument data, channel count and sample rate. ReadSoundFile opens the file, leaves the reading
 * to ReadFrames and then judges the result by sample rate, length and channel count. Failures,
 * exceptions included, come back as false.
 */
#include "oscslot/SampleHandover.h"

#include <codecvt>
#include <locale>
#include <stdexcept>

#include "sndfile_wrapper/SndfileWrapper.h"

namespace Korvane::engine {

bool Utf8ToWide(const std::string& utf8, std::wstring& out)
{
    out.clear();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    try {
        std::wstring_convert<std::codecvt_utf8<wchar_t>, wchar_t> converter;
        out = converter.from_bytes(utf8);
        // A sequence cut off at the end is left unconverted instead of raising.
        if (converter.converted() != utf8.size()) {
            out.clear();
            return false;
        }
    } catch (const std::range_error&) {
        out.clear();
        return false;
    }
#pragma GCC diagnostic pop
    return true;
}

// Invalid UTF-8 gives an empty string, because the two-argument form clears its output before it
// reports failure.
std::wstring Utf8ToWide(const std::string& utf8)
{
    std::wstring out;
    Utf8ToWide(utf8, out);
    return out;
}

bool ReadFrames(SndfileWrapper& file, std::vector<float>& left, std::vector<float>& right, int limitMs)
{
    return file.read_all(left, right, limitMs);
}

bool ReadSoundFile(const std::wstring& path, int limitMs, DecodedSoundFile& out)
{
    try {
        SndfileWrapper file;
        if (path.empty() || !file.open(path.c_str()) || file.handle == nullptr)
            return false;
        if (file.info.frames < 1)
            return false;
        out.left.clear();
        out.right.clear();
        // A negative limit is passed on as 0. From here on a false result can leave out filled, so
        // callers must go by the return value.
        ReadFrames(file, out.left, out.right, limitMs < 0 ? 0 : limitMs);
        out.instrument = SF_INSTRUMENT{};
        if (file.handle != nullptr)
            file.get_instrument(&out.instrument);
        out.channels = file.info.channels;
        out.sampleRate = file.info.samplerate;
        file.close();
        if (out.sampleRate <= 0)
            return false;
        // At 44100 Hz, 44 frames last about 0.998 ms and are refused, while 45 frames last about
        // 1.02 ms and pass.
        const float durationMs =
            (999.99994f / static_cast<float>(out.sampleRate)) * static_cast<float>(out.left.size());
        return durationMs >= 1.0f && (out.channels == 1 || out.channels == 2);
    } catch (...) {
        // libsndfile missing or a failed allocation: the load fails.
        return false;
    }
}

}  // namespace Korvane::engine
