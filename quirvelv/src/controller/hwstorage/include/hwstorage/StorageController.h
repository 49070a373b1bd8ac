#pragma once
// The sample and wavetable storage of the connected unit: per kind, how much
// of the unit's storage its primary folder uses and how many items it holds
// (measured when the instance becomes synchronised and when the storage
// views ask), which factory files of the local mirror may be sent to the
// unit (a whitelist for units of variant 0, read from
// "samples_whitelist.json"), and the sending of single files the unit does
// not hold yet.
//
// The work runs as commands on the command queue; listeners are told on the
// message thread. The owner destroys the command queue before this object
// (the queue's destructor waits for a running command and drops the waiting
// ones), so no queued command outlives it; calls posted to the message
// thread check that it still exists.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "HwLink.h"
#include "hwstorage/StandardPaths.h"

namespace Korvane::Quirvel::Hardware {

class CommandQueue;
class IFilesystemProvider;

// Model variant of the connected unit.
enum class Variant : int32_t
{
    Quirvel = 0,   // product id 0x0602
    Quirvel49 = 1, // product id 0x0605
};

// What the storage controller needs of its product controller.
class IStorageHost
{
public:
    virtual ~IStorageHost() = default;
    // The hardware link whose states the storage controller follows.
    virtual HwVstTools::HwLink& GetStorageLink() = 0;
    // Takes the link's instance-state lock without waiting. False when it is
    // held elsewhere; else ready = instance state 1 and the unit's
    // application running.
    virtual bool TryReadStorageReady(bool& ready) = 0;
    // Runs the function later on the message thread.
    virtual void PostStorageCall(std::function<void()> function) = 0;
    // USB product id of the linked unit's device description; 0 when none.
    virtual uint16_t GetStorageProductId() = 0;
};

// Names of the factory files that units of variant 0 accept.
struct SamplesWhitelist
{
    std::set<std::string> samples;
    std::set<std::string> wavetables;
};

class StorageController : public HwVstTools::IStateListener
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnBeginRecompute(ContentKind kind) = 0;
        virtual void OnEndRecompute(ContentKind kind, uint64_t totalSize, uint64_t usedSize, uint64_t count) = 0;
        virtual void OnRecomputeFailed(ContentKind kind, uint64_t totalSize) = 0;
    };

    // Where SendLocalFactorySampleFolder reports: onProgress is posted to the
    // message thread with total, processed, remote and local path; a set
    // cancel flag stops the run after the current file.
    struct ProgressContext
    {
        std::function<void(uint64_t total, uint64_t processed, const RemotePath& remote, const LocalPath& local)>
            onProgress;
        const std::atomic<bool>* cancel = nullptr;
    };

    static constexpr const char* kWhitelistFileName = "samples_whitelist.json";

    // Reads the whitelist from the resources folders (a JSON error
    // propagates) and registers with the host's link as a state listener.
    StorageController(IStorageHost& host, CommandQueue& queue, IFilesystemProvider& filesystem);
    ~StorageController() override;
    StorageController(const StorageController&) = delete;
    StorageController& operator=(const StorageController&) = delete;

    // Reads a whitelist file; missing lists are empty. Throws the JSON
    // reader's error for text that is not JSON or of another shape.
    static SamplesWhitelist ReadSamplesWhitelist(const std::filesystem::path& file);
    // Variant of a USB product id; nothing for an unknown id.
    static std::optional<Variant> VariantOfProduct(uint16_t productId);

    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);

    // Message thread.
    void OnStateChanged(int32_t instanceState) override;
    void RecomputeStorage(ContentKind kind);
    void NotifyEndRecompute(ContentKind kind, uint64_t totalSize, uint64_t usedSize, uint64_t count);

    // The factory files of the kind in the local mirror that may be sent to
    // the connected unit.
    std::vector<LocalPath> GetWhitelistedSamples(ContentKind kind);
    // Sends every whitelisted factory file of the kind the unit lacks; the
    // number of files whose upload failed. Runs on the queue's worker.
    uint64_t SendLocalFactorySampleFolder(ContentKind kind, const ProgressContext& context);
    // Sends one file unless the unit holds it: at once on the queue's worker,
    // else as a queued command "Sending <name>".
    void Send(const RemotePath& remote, const LocalPath& local);
    bool ExistsOnRemote(const RemotePath& remote);

    // The names of the kind's factory files that units of variant 0 accept.
    const std::set<std::string>& GetWhitelist(ContentKind kind) const
    {
        return kind == ContentKind::Sample ? mSampleWhitelist : mWavetableWhitelist;
    }

private:
    void RunRecompute(ContentKind kind);
    // The upload of one file; false when it failed.
    bool SendBody(const RemotePath& remote, const LocalPath& local);
    void Post(std::function<void()> function);
    std::atomic<bool>& Recomputing(ContentKind kind) { return mRecomputing[static_cast<size_t>(kind)]; }

    IStorageHost& mHost;
    CommandQueue& mCommandQueue;
    IFilesystemProvider& mFilesystem;
    std::unordered_set<IListener*> mListeners;
    std::array<std::atomic<bool>, 2> mRecomputing{};
    std::optional<uint64_t> mTotalSize;
    std::set<std::string> mSampleWhitelist;
    std::set<std::string> mWavetableWhitelist;
    std::shared_ptr<std::atomic<bool>> mAlive = std::make_shared<std::atomic<bool>>(true);
};

} // namespace Korvane::Quirvel::Hardware
