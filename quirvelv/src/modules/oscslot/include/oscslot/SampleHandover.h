// The default load job of the engine's sample managers, for managers that
// keep it (the system's own managers read their files with their own
// readers): it reads a sound file through libsndfile and hands the made
// object over with the managers' install step (SampleManagerBase.h), which
// retries a full install ring every millisecond. Also the default factories
// that register an (empty) data object with the resource manager, and the
// UTF-8 to wide path conversion.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QV_SampleManager/SampleManagerBase.h"

#include <sndfile.h>

namespace Korvane {
class SndfileWrapper;
}

namespace Korvane::engine {

// Standard UTF-8 to wide conversion; false (and `out` empty) for bytes that
// are not valid UTF-8.
bool Utf8ToWide(const std::string& utf8, std::wstring& out);
std::wstring Utf8ToWide(const std::string& utf8);

// Reads the open file into L (and R for two channels), at most `limitMs`
// milliseconds when it is not 0; true when every frame wanted was read.
bool ReadFrames(SndfileWrapper& file, std::vector<float>& left, std::vector<float>& right, int limitMs);

// Opens `path`, reads its frames and its instrument chunk; false when the file
// cannot be opened, has no frames, has more than two channels or lasts less
// than 1 ms. A negative limit means no limit.
struct DecodedSoundFile {
    std::vector<float> left;
    std::vector<float> right;
    int channels = 0;
    int sampleRate = 0;
    SF_INSTRUMENT instrument{};
};
bool ReadSoundFile(const std::wstring& path, int limitMs, DecodedSoundFile& out);

// Default factories: an empty data object in shared ownership, registered
// with the manager's resource manager (which frees it on its worker).
template <class Data, int S, int R>
std::shared_ptr<Data> MakeEmptySample(SampleManager<Data, S, R>& manager)
{
    return manager.resources.template AddResource<Data>();
}

template <class Data, int S, int R>
std::shared_ptr<Data> MakeEmptyWavetable(SampleManager<Data, S, R>& manager)
{
    return manager.resources.template AddResource<Data>();
}

namespace detail {

// Body of the default load jobs: reads the file at `pathBytes`, makes the
// object and pushes its install with `install`. True when an install was
// queued; on false nothing was installed. The manager releases the slot's
// loading value when the job returns.
template <class Data, int S, int R, class MonoFactory, class StereoFactory>
bool LoadSoundFile(SampleManager<Data, S, R>& manager, int slot, const std::vector<std::uint8_t>& pathBytes,
                   int lengthLimitMs, MonoFactory mono, StereoFactory stereo, InstallFunction<Data, S, R> install)
{
    std::wstring path;
    if (!Utf8ToWide(std::string(pathBytes.begin(), pathBytes.end()), path))
        return false;
    if (slot < 0 || slot >= S)
        return false;
    DecodedSoundFile file;
    if (!ReadSoundFile(path, lengthLimitMs < 0 ? 0 : lengthLimitMs, file))
        return false;
    std::shared_ptr<Data> made = file.channels == 1
        ? mono(file.left, file.sampleRate, file.instrument)
        : stereo(file.left, file.right, file.sampleRate, file.instrument);
    if (!made)
        return false;
    const bool queued = PushInstallWaiting(manager, slot, made, install);
    made.reset();
    return queued;
}

template <class Data, int S, int R>
int SlotLengthLimit(const SampleManager<Data, S, R>& manager, int slot)
{
    return slot >= 0 && slot < S ? manager.lengthLimit[static_cast<std::size_t>(slot)] : -1;
}

}  // namespace detail

// Default load jobs (worker thread), with the given factories or the default
// ones, and with the slot's own length limit.
template <class Data, int S, int R, class MonoFactory, class StereoFactory>
bool LoadSampleFile(SampleManager<Data, S, R>& manager, int slot, const std::vector<std::uint8_t>& pathBytes,
                    MonoFactory mono, StereoFactory stereo)
{
    return detail::LoadSoundFile(manager, slot, pathBytes, detail::SlotLengthLimit(manager, slot), mono, stereo,
                                 &InstallSample<Data, S, R>);
}

template <class Data, int S, int R, class MonoFactory, class StereoFactory>
bool LoadWavetableFile(SampleManager<Data, S, R>& manager, int slot, const std::vector<std::uint8_t>& pathBytes,
                       MonoFactory mono, StereoFactory stereo)
{
    return detail::LoadSoundFile(manager, slot, pathBytes, detail::SlotLengthLimit(manager, slot), mono, stereo,
                                 &InstallWavetable<Data, S, R>);
}

template <class Data, int S, int R>
bool LoadSampleFile(SampleManager<Data, S, R>& manager, int slot, const std::vector<std::uint8_t>& pathBytes)
{
    auto mono = [&manager](const std::vector<float>&, int, const SF_INSTRUMENT&) { return MakeEmptySample(manager); };
    auto stereo = [&manager](const std::vector<float>&, const std::vector<float>&, int, const SF_INSTRUMENT&) {
        return MakeEmptySample(manager);
    };
    return LoadSampleFile(manager, slot, pathBytes, mono, stereo);
}

template <class Data, int S, int R>
bool LoadWavetableFile(SampleManager<Data, S, R>& manager, int slot, const std::vector<std::uint8_t>& pathBytes)
{
    auto mono = [&manager](const std::vector<float>&, int, const SF_INSTRUMENT&) {
        return MakeEmptyWavetable(manager);
    };
    auto stereo = [&manager](const std::vector<float>&, const std::vector<float>&, int, const SF_INSTRUMENT&) {
        return MakeEmptyWavetable(manager);
    };
    return LoadWavetableFile(manager, slot, pathBytes, mono, stereo);
}

}  // namespace Korvane::engine
