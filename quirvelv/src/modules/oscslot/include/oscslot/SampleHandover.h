// Hand-over of loaded samples and wavetables from the resource worker to the
// audio thread, on top of the engine's sample managers:
//  - install step (audio thread): the new data becomes the slot's current
//    data, the old reference waits in the deferred-release list, the slot is
//    listed as changed; nothing is allocated or freed there;
//  - PushInstall (worker): an allocation-free install callable into the
//    install ring; the default load job retries a full ring every
//    millisecond and gives up once the engine shuts down;
//  - the default load job that reads a sound file through libsndfile, the
//    default factories that register an (empty) data object with the
//    resource manager, and the UTF-8 to wide path conversion.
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

// The slot's current data becomes d (may be empty); the previous reference is
// moved to the deferred-release list; s is listed as changed once.
template <class Data, int S, int R>
void SetSlotData(SampleManager<Data, S, R>& manager, int slot, std::shared_ptr<Data> d)
{
    manager.SetSlot(slot, std::move(d));
}

// Install function run on the audio thread by an install callable. An
// invalid slot or empty data changes nothing. The slot's loading value is
// released by the manager when the load job returns, so it is not touched
// here (a newer load may already be running).
template <class Data, int S, int R>
void InstallData(SampleManager<Data, S, R>* manager, int slot, std::shared_ptr<Data> d)
{
    if (manager == nullptr || slot < 0 || slot >= S || !d)
        return;
    SetSlotData(*manager, slot, d);
    manager->requested[static_cast<std::size_t>(slot)] = 0;
    d.reset();
}

template <class Data, int S, int R>
void InstallSample(SampleManager<Data, S, R>* manager, int slot, std::shared_ptr<Data> d)
{
    InstallData(manager, slot, std::move(d));
}

template <class Data, int S, int R>
void InstallWavetable(SampleManager<Data, S, R>* manager, int slot, std::shared_ptr<Data> d)
{
    InstallData(manager, slot, std::move(d));
}

// Builds an install callable (no heap: it lives in the ring's fixed storage)
// and pushes it into the install ring; false when the ring is full.
template <class Data, int S, int R>
bool PushInstall(SampleManager<Data, S, R>& manager, int slot, std::shared_ptr<Data> d,
                 void (*install)(SampleManager<Data, S, R>*, int, std::shared_ptr<Data>) = &InstallData<Data, S, R>)
{
    using Manager = SampleManager<Data, S, R>;
    Manager* self = &manager;
    auto call = [install, data = std::move(d), slot, self]() {
        install(self, slot, data);
    };
    static_assert(sizeof(call) <= Manager::Resources::kStorageSize, "install callable must fit its ring entry");
    return manager.resources.PushToMain(typename Manager::Resources::Command(std::move(call)));
}

// Worker thread: pushes until the ring takes the install, sleeping 1 ms
// between tries. Gives up (false) once the resource manager is stopping, so
// a worker whose installs are never drained (processing stopped) does not
// keep the engine's shutdown waiting forever. `refused`, when given, counts
// the tries the full ring refused.
template <class Data, int S, int R>
bool PushInstallWaiting(SampleManager<Data, S, R>& manager, int slot, const std::shared_ptr<Data>& d,
                        std::atomic<int>* refused = nullptr)
{
    for (;;) {
        std::shared_ptr<Data> extra = d;
        if (PushInstall(manager, slot, std::move(extra)))
            return true;
        if (refused != nullptr)
            refused->fetch_add(1);
        if (manager.resources.IsStopRequested())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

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
std::shared_ptr<Data> MakeEmptyData(SampleManager<Data, S, R>& manager)
{
    return manager.resources.template AddResource<Data>();
}

// Default load job (worker thread): reads the file at `pathBytes` and pushes
// the made object's install. Returns true when an install was queued; on
// false nothing was installed. The manager releases the slot's loading value
// when the job returns.
template <class Data, int S, int R, class MonoFactory, class StereoFactory>
bool LoadDataFile(SampleManager<Data, S, R>& manager, int slot, const std::vector<std::uint8_t>& pathBytes,
                  int lengthLimitMs, MonoFactory mono, StereoFactory stereo)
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
    const bool queued = PushInstallWaiting(manager, slot, made);
    made.reset();
    return queued;
}

template <class Data, int S, int R>
bool LoadDataFile(SampleManager<Data, S, R>& manager, int slot, const std::vector<std::uint8_t>& pathBytes,
                  int lengthLimitMs)
{
    auto mono = [&manager](const std::vector<float>&, int, const SF_INSTRUMENT&) { return MakeEmptyData(manager); };
    auto stereo = [&manager](const std::vector<float>&, const std::vector<float>&, int, const SF_INSTRUMENT&) {
        return MakeEmptyData(manager);
    };
    return LoadDataFile(manager, slot, pathBytes, lengthLimitMs, mono, stereo);
}

// The default load job with the slot's own length limit.
template <class Data, int S, int R>
bool LoadDataFile(SampleManager<Data, S, R>& manager, int slot, const std::vector<std::uint8_t>& pathBytes)
{
    const int limit = slot >= 0 && slot < S ? manager.lengthLimit[static_cast<std::size_t>(slot)] : -1;
    return LoadDataFile(manager, slot, pathBytes, limit);
}

}  // namespace Korvane::engine
