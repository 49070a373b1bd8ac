#pragma once
// The updater frame: the updater interface and its factory, the per-image
// parameters and their factory, the context an updater is set up and torn
// down with, and KorvaneUpdater, which installs a package image by image.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "fwupdate/Package.h"
#include "fwupdate/Progression.h"
#include "fwupdate/Result.h"
#include "korvaneusblib/DeviceIdentifier.h"

namespace Korvane::USB {
class IDeviceManager;
}

namespace Korvane::FwUpdate {

inline constexpr uint32_t kDefaultMaxPacketSize = 0x20000;

struct UpdaterContext
{
    USB::IDeviceManager* deviceManager = nullptr;
    USB::UniqueDeviceIdentifier unit;
    uint32_t maxPacketSize = kDefaultMaxPacketSize;
    std::string version;
    bool failed = false;
};

struct UpdateParameters
{
    virtual ~UpdateParameters() = default;
    USB::IDeviceManager* deviceManager = nullptr;
    USB::UniqueDeviceIdentifier unit;
    std::string imagePath;
    int64_t imageNumber = 0;
    uint64_t imageCount = 0;
    bool isLastImage = false;
    ImageAttributes attributes;
};

struct DfuUpdateParameters : UpdateParameters
{
    bool download = true;
    bool firstAttempt = false;
    int64_t startDelaySeconds = 0;
};

struct CobwireUpdateParameters : UpdateParameters
{
    uint32_t transferSize = kDefaultMaxPacketSize;
};

struct RKUpdateParameters : UpdateParameters
{
    uint32_t transferSize = kDefaultMaxPacketSize;
    int64_t offset = 0;
};

class IUpdater
{
public:
    IUpdater(uint16_t productId, Progression* progression) : mProductId(productId), mProgression(progression) {}
    virtual ~IUpdater() = default;
    IUpdater(const IUpdater&) = delete;
    IUpdater& operator=(const IUpdater&) = delete;

    virtual void UpdateSetup(Result& out, UpdaterContext& context) { out = kSuccess; }
    virtual void UpdateTearDown(Result& out, UpdaterContext& context, bool isLast) { out = kSuccess; }
    virtual Result UpdateFW(UpdateParameters* parameters) = 0;
    virtual uint8_t GetDfuStatus() { return 0; }
    virtual std::string GetStatusText();

protected:
    void SetStatusText(std::string text);

    uint16_t mProductId;
    mutable std::mutex mStatusMutex;
    std::string mStatusText;
    Progression* mProgression;
};

// 1 DFUUpdater, 2 CobwireUpdater, 3 RKUpdater; throws std::runtime_error
// "Unknown Updater type to construct." for any other method.
std::unique_ptr<IUpdater> CreateUpdater(int32_t method, uint16_t productId, Progression* progression);

std::unique_ptr<UpdateParameters> CreateUpdateParameters(int32_t method, USB::IDeviceManager* deviceManager,
                                                         const USB::UniqueDeviceIdentifier& unit,
                                                         const std::string& imagePath, bool isLastImage,
                                                         int64_t imageNumber, uint64_t imageCount,
                                                         bool firstAttempt, std::optional<uint32_t> maxPacketSize,
                                                         int64_t startDelaySeconds, const ImageAttributes& attributes,
                                                         int64_t offset);

// The weight and phase fractions of an image of a given size and kind.
ProgressionPackage MakeProgressionPackage(const std::string& name, uint64_t sizeBytes, UpdateKind kind);

class KorvaneUpdater
{
public:
    using UpdaterFactory = std::function<std::unique_ptr<IUpdater>(int32_t method, uint16_t productId,
                                                                   Progression* progression)>;

    explicit KorvaneUpdater(Progression* progression = &Progression::Instance());
    virtual ~KorvaneUpdater();
    KorvaneUpdater(const KorvaneUpdater&) = delete;
    KorvaneUpdater& operator=(const KorvaneUpdater&) = delete;

    void SetContinueOnError(bool on) { mContinueOnError = on; }
    void SetRetryOnFailure(bool on) { mRetryOnFailure = on; }
    void SetRetryCount(int32_t count) { mRetryCount = count; }
    void SetVendorDriverId(std::wstring id) { mVendorDriverId = std::move(id); }
    void SetStartDelay(int64_t seconds) { mStartDelay = seconds; }
    void SetMaxPacketSize(std::optional<uint32_t> size) { mMaxPacketSize = size; }
    void SetTrust(PackageTrust trust) { mTrust = std::move(trust); }
    // Replaces CreateUpdater (the tests' recording updaters).
    void SetUpdaterFactory(UpdaterFactory factory) { mFactory = std::move(factory); }
    // Waited between two attempts of an image.
    void SetRetryPauseMs(int32_t ms) { mRetryPauseMs = ms; }

    bool GetRetryOnFailure() const { return mRetryOnFailure; }
    int32_t GetRetryCount() const { return mRetryCount; }
    const USB::UniqueDeviceIdentifier& GetUnit() const { return mUnit; }
    std::string GetStatusText() const;
    // The current updater's status text when it has one (it becomes the
    // frame's), else the frame's.
    std::string GetCurrentStatusText();
    bool IsKeepingAwake() const { return mKeepAwake.load(); }

    void ReadPackage(Result& out, uint16_t productId, PackageInfo& package, const std::string& path);
    void Install(Result& out, const USB::UniqueDeviceIdentifier& unit, PackageInfo& package,
                 USB::IDeviceManager* deviceManager);

    static void FindDevice(Result& out, USB::IDeviceManager& manager, int32_t productId,
                           USB::UniqueDeviceIdentifier& unit);
    std::unique_ptr<USB::IDeviceManager> OpenDeviceManager(USB::UniqueDeviceIdentifier& unit,
                                                           const PackageInfo& package,
                                                           const std::wstring& vendorDriverId);
    static std::unique_ptr<USB::IDeviceManager> CreateDeviceManager(int32_t productId, const PackageInfo& package,
                                                                    const std::wstring& vendorDriverId);

private:
    void InstallImages(Result& out, PackageInfo& package, USB::IDeviceManager& manager, UpdaterContext& context);
    void FinalTearDown(UpdaterContext& context);
    void CleanUp(const PackageInfo& package);
    void KeepSystemAwake();
    void SetStatusText(std::string text);

    std::atomic<bool> mKeepAwake{false};
    std::thread mKeepAwakeThread;
    std::unique_ptr<IUpdater> mCurrentUpdater;
    mutable std::mutex mUpdaterMutex;
    USB::UniqueDeviceIdentifier mUnit;
    bool mContinueOnError = false;
    bool mRetryOnFailure = false;
    int32_t mRetryCount = 5;
    std::wstring mVendorDriverId;
    int64_t mStartDelay = 0;
    std::optional<uint32_t> mMaxPacketSize;
    mutable std::mutex mStatusMutex;
    std::string mStatusText;
    Progression* mProgression;
    PackageTrust mTrust;
    UpdaterFactory mFactory;
    int32_t mRetryPauseMs = 500;
};

} // namespace Korvane::FwUpdate
