/*
 * Installs a firmware package on one USB device. ReadPackage loads the package; Install then
 * checks the image files again, finds the device if no manager was handed in, and lets
 * InstallImages send the images in order. InstallImages holds the retry loop and swaps the updater
 * when the image's method or the device's identifier changes, while mUnit and the context carry
 * the device's identity from one updater to the next. One mutex guards the status text and another
 * the current updater. A background thread keeps the system awake until CleanUp stops it.
 */
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "basictools/Log.h"
#include "fwupdate/Updater.h"
#include "korvaneusblib/DeviceManager.h"
#include "korvaneusblib/UsbTypes.h"
#include "platform/PowerRequest.h"

namespace fs = std::filesystem;

namespace Korvane::FwUpdate {

namespace {
constexpr const char* kFrameCategory = "usb.update";

std::string Narrow(const fs::path& path) { return path.string(); }
} // namespace

std::string IUpdater::GetStatusText()
{
    std::lock_guard<std::mutex> lock(mStatusMutex);
    return mStatusText;
}

void IUpdater::SetStatusText(std::string text)
{
    std::lock_guard<std::mutex> lock(mStatusMutex);
    mStatusText = std::move(text);
}

// Builds the parameter type that fits the method, sets the fields only that type has, and then
// fills the common ones through the base pointer. A method without a type throws, which
// InstallImages turns into kUpdateError.
std::unique_ptr<UpdateParameters> CreateUpdateParameters(int32_t method, USB::IDeviceManager* deviceManager,
                                                         const USB::UniqueDeviceIdentifier& unit,
                                                         const std::string& imagePath, bool isLastImage,
                                                         int64_t imageNumber, uint64_t imageCount,
                                                         bool firstAttempt, std::optional<uint32_t> maxPacketSize,
                                                         int64_t startDelaySeconds, const ImageAttributes& attributes,
                                                         int64_t offset)
{
    std::unique_ptr<UpdateParameters> parameters;
    // Read by the Cobwire and RkUpdate cases only; the DFU parameters get no transfer size here.
    const uint32_t packetSize = maxPacketSize.value_or(kDefaultMaxPacketSize);
    switch (method)
    {
    case kMethodDfu: {
        auto dfu = std::make_unique<DfuUpdateParameters>();
        dfu->download = true;
        dfu->firstAttempt = firstAttempt;
        dfu->startDelaySeconds = startDelaySeconds;
        parameters = std::move(dfu);
        break;
    }
    case kMethodCobwire: {
        auto cobwire = std::make_unique<CobwireUpdateParameters>();
        cobwire->transferSize = packetSize;
        parameters = std::move(cobwire);
        break;
    }
    case kMethodRkUpdate: {
        auto rk = std::make_unique<RKUpdateParameters>();
        rk->transferSize = packetSize;
        rk->offset = offset;
        parameters = std::move(rk);
        break;
    }
    default: throw std::runtime_error("Unknown UpdateParameters type to construct.");
    }
    parameters->deviceManager = deviceManager;
    parameters->unit = unit;
    parameters->imagePath = imagePath;
    parameters->imageNumber = imageNumber;
    parameters->imageCount = imageCount;
    parameters->isLastImage = isLastImage;
    parameters->attributes = attributes;
    return parameters;
}

// Weighs an image by its size and splits its progress between upload and install. The division
// works on integers: 1,500,999 bytes give 1500, and fewer than 1000 bytes give 0.
ProgressionPackage MakeProgressionPackage(const std::string& name, uint64_t sizeBytes, UpdateKind kind)
{
    ProgressionPackage p;
    p.name = name;
    p.weight = sizeBytes / 1000;
    switch (kind)
    {
    case kKindOSv2:
    case kKindSW:
        p.upload = 0.5f;
        p.install = 0.5f;
        break;
    case kKindFW:
        // Makes firmware outweigh other kinds of the same size: 500,000 bytes give 500 and then
        // 1,000,000, as much as 1,000,000,000 bytes of another kind.
        p.weight *= 2000;
        p.upload = 0.01f;
        p.install = 0.99f;
        break;
    default: p.install = 1.0f; break;
    }
    return p;
}

// The progression is used at once and kept as a plain pointer, so it must not be null and must
// outlive this object.
KorvaneUpdater::KorvaneUpdater(Progression* progression) : mProgression(progression), mFactory(&CreateUpdater)
{
    mProgression->SetStatus(kStatusUnknown, 0.0f);
}

// The thread has to end before the members go: it reads mKeepAwake, and destroying a std::thread
// that is still joinable ends the process.
KorvaneUpdater::~KorvaneUpdater()
{
    mKeepAwake = false;
    if (mKeepAwakeThread.joinable())
        mKeepAwakeThread.join();
}

std::string KorvaneUpdater::GetStatusText() const
{
    std::lock_guard<std::mutex> lock(mStatusMutex);
    return mStatusText;
}

std::string KorvaneUpdater::GetCurrentStatusText()
{
    {
        // Keeps the updater from being replaced or destroyed while its text is read. SetStatusText
        // takes mStatusMutex inside this lock, so code that needs both must take them in this
        // order, or two threads can block each other.
        std::lock_guard<std::mutex> lock(mUpdaterMutex);
        if (mCurrentUpdater)
        {
            std::string text = mCurrentUpdater->GetStatusText();
            // The current updater's text becomes the frame's own, so that it
            // stays shown after a switch to an updater that has none yet.
            if (!text.empty())
                SetStatusText(text);
        }
    }
    return GetStatusText();
}

void KorvaneUpdater::SetStatusText(std::string text)
{
    std::lock_guard<std::mutex> lock(mStatusMutex);
    mStatusText = std::move(text);
}

// Reports through out and fills package, which Install needs afterwards: its folder is where the
// images are looked for.
void KorvaneUpdater::ReadPackage(Result& out, uint16_t productId, PackageInfo& package, const std::string& path)
{
    mProgression->SetStatus(kStatusUnknown, 0.0f);
    package.productId = static_cast<int16_t>(productId);
    SetStatusText("Reading package information...");
    out = LoadPackage(productId, package, path, mTrust);
}

// Runs on mKeepAwakeThread until mKeepAwake turns false. A failed request is logged and made again
// in the next round.
void KorvaneUpdater::KeepSystemAwake()
{
    while (mKeepAwake.load())
    {
        if (!Platform::RequestSystemAwake())
            CLog::Log(kFrameCategory, kLogWarning, "Failed to prevent system to go into sleep mode");
        // Renewed every second; the flag is looked at more often so that the
        // end of an installation does not wait for a whole second.
        for (int i = 0; i < 20 && mKeepAwake.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Resets unit first, so that after a failure it holds no earlier device. If several devices have
// the product ID, the first in the list is taken. An empty list and a list without a match give
// the same code and differ only in the log.
void KorvaneUpdater::FindDevice(Result& out, USB::IDeviceManager& manager, int32_t productId,
                                USB::UniqueDeviceIdentifier& unit)
{
    CLog::Log(kFrameCategory, kLogNotice, "Searching for device with PID=", productId);
    unit = USB::UniqueDeviceIdentifier();
    const auto devices = manager.GetDevices();
    if (devices.empty())
    {
        CLog::Log(kFrameCategory, kLogError,
                  "Device not found. Please verify that you have specified the correct PID, or try "
                  "unplugging/re-plugging the device.");
        out = kDeviceNotFound;
        return;
    }
    for (const auto& device : devices)
        if (device.mProductId == productId)
        {
            CLog::Log(kFrameCategory, kLogNotice, "KorvaneUpdater::FindDevice: device found.");
            unit = device;
            out = kSuccess;
            return;
        }
    CLog::Log(kFrameCategory, kLogError, "KorvaneUpdater::FindDevice: device not found");
    out = kDeviceNotFound;
}

// Sets up a manager for a single product ID. Cobwire and RkUpdate use kind 0 even when a vendor
// driver ID is set; with the other methods that ID selects kind 3. makerDevicesOnly is 1 for
// Cobwire and for the case without a vendor driver, and 0 for RkUpdate.
std::unique_ptr<USB::IDeviceManager> KorvaneUpdater::CreateDeviceManager(int32_t productId,
                                                                         const PackageInfo& package,
                                                                         const std::wstring& vendorDriverId)
{
    CLog::Log(kFrameCategory, kLogInfo, "DFUUpdater Init with PID ", productId, " in mode ",
              package.method == kMethodDfu ? " DFU." : " Bulk.");
    USB::DeviceManagerSettings settings;
    settings.products.push_back({static_cast<uint16_t>(productId), "", USB::kInterfaceNone});
    settings.hotplug = 1;
    if (package.method == kMethodCobwire || package.method == kMethodRkUpdate)
    {
        settings.kind = 0;
        settings.makerDevicesOnly = package.method == kMethodCobwire ? 1 : 0;
    }
    else if (!vendorDriverId.empty())
    {
        settings.kind = 3;
        settings.driverClassId = vendorDriverId;
    }
    else
    {
        settings.kind = 0;
        settings.makerDevicesOnly = 1;
    }
    try
    {
        return USB::CreateDeviceManager(settings);
    }
    catch (const std::exception& e)
    {
        CLog::Log(kFrameCategory, kLogError, "DeviceManager failed to be init: ", e.what());
        // Keeps the message but not the original exception type. When called from Install, the
        // exception reaches the caller after CleanUp has run.
        throw std::runtime_error(e.what());
    }
}

// Reads only the product ID from unit and, on success, replaces unit with the full identifier of
// the device found. A null result covers a missing manager as well as a missing device, and
// Install reports both as kUpdaterSetupError.
std::unique_ptr<USB::IDeviceManager> KorvaneUpdater::OpenDeviceManager(USB::UniqueDeviceIdentifier& unit,
                                                                       const PackageInfo& package,
                                                                       const std::wstring& vendorDriverId)
{
    auto manager = CreateDeviceManager(unit.mProductId, package, vendorDriverId);
    if (!manager)
        return nullptr;
    Result found;
    USB::UniqueDeviceIdentifier device;
    FindDevice(found, *manager, unit.mProductId, device);
    if (!found.Ok())
        return nullptr;
    unit = device;
    return manager;
}

// Does the last teardown, passing true where InstallImages passes false between two updaters. If
// no updater was ever made, only the status text is cleared.
void KorvaneUpdater::FinalTearDown(UpdaterContext& context)
{
    SetStatusText("");
    // Declared before the second lock and so destroyed after that lock is released: the updater's
    // destructor runs without mUpdaterMutex, and GetCurrentStatusText does not have to wait for
    // it.
    std::unique_ptr<IUpdater> updater;
    {
        std::lock_guard<std::mutex> lock(mUpdaterMutex);
        if (!mCurrentUpdater)
            return;
    }
    Result ignored;
    // Called without the lock, so the status text can still be read during the teardown.
    mCurrentUpdater->UpdateTearDown(ignored, context, true);
    std::lock_guard<std::mutex> lock(mUpdaterMutex);
    updater = std::move(mCurrentUpdater);
}

// Deletes the files extracted from a zip package, so such a package must be read again before
// another Install. A package given as a folder keeps its files.
void KorvaneUpdater::CleanUp(const PackageInfo& package)
{
    if (!package.isFolder && !package.folder.empty())
    {
        std::error_code ec;
        fs::remove_all(package.folder, ec);
        if (ec)
            CLog::Log(kFrameCategory, kLogWarning, "The extracted files from the FW update failed to be cleaned. Path: ",
                      Narrow(package.folder), " Error: ", ec.message());
    }
    // The thread is joined before the release below; otherwise it could renew the request
    // afterwards and keep the system awake.
    mKeepAwake = false;
    if (mKeepAwakeThread.joinable())
        mKeepAwakeThread.join();
    Platform::ReleaseSystemAwake();
}

// Reports through out, but can also throw: an exception is passed on after the cleanup. A manager
// that is handed in stays the caller's, and unit is then used without a search. With nullptr, a
// manager is opened here and lives in owned until the final teardown is done.
void KorvaneUpdater::Install(Result& out, const USB::UniqueDeviceIdentifier& unit, PackageInfo& package,
                             USB::IDeviceManager* deviceManager)
{
    mKeepAwake = true;
    if (mKeepAwakeThread.joinable())
        mKeepAwakeThread.join();
    mKeepAwakeThread = std::thread([this] { KeepSystemAwake(); });
    mUnit = unit;

    UpdaterContext context;
    try
    {
        // Every image is checked against its digest before anything is said
        // to the unit: a package altered after it was read is refused here.
        for (const ImageInfo& image : package.images)
            if (Result r = CheckImageFile(package, image); !r.Ok())
            {
                out = r;
                CleanUp(package);
                return;
            }

        std::unique_ptr<USB::IDeviceManager> owned;
        USB::IDeviceManager* manager = deviceManager;
        if (manager == nullptr)
        {
            owned = OpenDeviceManager(mUnit, package, mVendorDriverId);
            manager = owned.get();
        }
        if (manager == nullptr)
        {
            CLog::Log(kFrameCategory, kLogError,
                      "Error. The device manager hasn't been created or the device hasn't been found.");
            out = kUpdaterSetupError;
            CleanUp(package);
            return;
        }
        // InstallImages compares context.unit with mUnit even before the first updater exists.
        // Without this line, the empty identifier of a new context could replace mUnit there.
        context.unit = mUnit;
        try
        {
            InstallImages(out, package, *manager, context);
        }
        catch (...)
        {
            context.failed = false;
            FinalTearDown(context);
            throw;
        }
        FinalTearDown(context);
    }
    catch (...)
    {
        CleanUp(package);
        throw;
    }
    CleanUp(package);
}

// Sets out on each normal return. Exceptions from outside the inner try blocks, such as those of
// fs::file_size, go to Install, which tears down and cleans up.
void KorvaneUpdater::InstallImages(Result& out, PackageInfo& package, USB::IDeviceManager& manager,
                                   UpdaterContext& context)
{
    int32_t currentMethod = kMethodNone;
    mProgression->Reset();
    // Added in image order, so the index given to StartPackage is also the image's place in
    // package.images.
    for (const ImageInfo& image : package.images)
        mProgression->AddPackage(MakeProgressionPackage(
            image.fileName, static_cast<uint64_t>(fs::file_size(package.folder / fs::u8path(image.fileName))),
            image.kind));
    mProgression->StartPackage(0);

    const uint64_t count = package.images.size();
    const auto fail = [&](Result code) {
        context.failed = true;
        out = code;
    };
    for (uint64_t index = 0; index < count; ++index)
    {
        const ImageInfo& image = package.images[index];
        // With mRetryCount at 2 this starts at 3. The counter drops after a failure, and the loop
        // ends once the value before the drop was 0, so an image that keeps failing is sent four
        // times: at 3, 2, 1 and 0.
        int32_t attempts = mRetryCount + 1;
        Result code;
        for (;;)
        {
            mProgression->SetStatus(kStatusUnknown, 0.0f);
            // Asked before each attempt, since the identifier can change between two of them. A
            // true result forces a new updater even if the method stays the same.
            const bool renamed = manager.UpdateDeviceIdentifier(mUnit);
            if (renamed || image.method != currentMethod)
            {
                try
                {
                    if (mCurrentUpdater)
                    {
                        Result down;
                        // The old updater is torn down with its own context, before that context
                        // is replaced below. A failure here ends the installation even when
                        // mContinueOnError is set.
                        mCurrentUpdater->UpdateTearDown(down, context, false);
                        if (!down.Ok())
                        {
                            CLog::Log(kFrameCategory, kLogError, "Failed to initialize an updater for image ",
                                      image.imageNumber + 1, " (", image.fileName, ")");
                            return fail(kUpdateError);
                        }
                    }
                    // If the teardown left another identifier in the context, the next updater
                    // goes on with that one.
                    if (!context.unit.IsSameDevice(mUnit))
                        mUnit = context.unit;
                    auto next = mFactory(image.method, static_cast<uint16_t>(package.productId), mProgression);
                    {
                        // The new updater is built before the lock is taken. The assignment
                        // destroys the old one under the lock, so GetCurrentStatusText cannot be
                        // using it at that moment.
                        std::lock_guard<std::mutex> lock(mUpdaterMutex);
                        mCurrentUpdater = std::move(next);
                    }
                    // Set before the setup runs. With mContinueOnError, a failed setup is
                    // therefore not repeated on the next attempt unless the identifier changes.
                    currentMethod = image.method;
                    context = UpdaterContext{&manager, mUnit, mMaxPacketSize.value_or(kDefaultMaxPacketSize),
                                             package.version, false};
                    CLog::Log(kFrameCategory, kLogNotice, "Setup updater of type ", currentMethod);
                    Result setup;
                    mCurrentUpdater->UpdateSetup(setup, context);
                    if (!mContinueOnError && !setup.Ok())
                        return fail(setup);
                    CLog::Log(kFrameCategory, kLogNotice, "Setup OK updater of type ", currentMethod);
                }
                catch (const std::exception& e)
                {
                    CLog::Log(kFrameCategory, kLogError, "Failed to initialize an updater for image ",
                              image.imageNumber + 1, " (", image.fileName, ") : ", e.what());
                    return fail(kUpdateError);
                }
            }

            std::unique_ptr<UpdateParameters> parameters;
            try
            {
                // The first-attempt flag is true only for the first try of the first image: with
                // mRetryCount at 2, that is index 0 while attempts is still 3.
                parameters = CreateUpdateParameters(
                    image.method, &manager, mUnit, Narrow(package.folder / fs::u8path(image.fileName)),
                    index == count - 1, image.imageNumber, count, index == 0 && attempts == mRetryCount + 1,
                    mMaxPacketSize, mStartDelay, image.attributes, image.offset);
            }
            catch (const std::exception& e)
            {
                CLog::Log(kFrameCategory, kLogError, "Failed to initialize update parameters for image ",
                          image.imageNumber + 1, " (", image.fileName, ") : ", e.what());
                return fail(kUpdateError);
            }
            code = mCurrentUpdater->UpdateFW(parameters.get());
            if (!code.Ok() && mRetryOnFailure)
            {
                // The pause comes before the connection test, which gives a restarting unit time
                // to come back. If it is still gone, attempts becomes 0 and the test further down
                // ends the loop without another try.
                std::this_thread::sleep_for(std::chrono::milliseconds(mRetryPauseMs));
                if (!parameters->deviceManager->IsDeviceConnected(mUnit))
                    attempts = 0;
                CLog::Log("usb", kLogError, "[RETRY] failed to install image ", image.fileName,
                          ". Number of attempts remaining: ", attempts);
            }
            parameters.reset();
            if (code.Ok() || !mRetryOnFailure)
                break;
            const int32_t remembered = attempts--;
            if (remembered == 0)
                break;
        }
        // With mContinueOnError set, a failed image does not stop the ones after it, and out still
        // ends as kSuccess.
        if (!mContinueOnError && !code.Ok())
            return fail(code);
        if (index != count - 1)
        {
            mProgression->StartPackage(index + 1);
            mProgression->ClearStatus();
        }
    }
    out = kSuccess;
}

} // namespace Korvane::FwUpdate
