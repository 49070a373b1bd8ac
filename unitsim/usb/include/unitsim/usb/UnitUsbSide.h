#pragma once
// The simulated unit's USB side, reached by the virtual USB library of the
// tests over a local socket in the folder of QV_VIRTUALUSB_DIR (nothing
// happens when it is not set). It is the device half of the USB link: a
// device-protocol transport in the server role whose three callbacks are
// served here. It answers a host poll with an empty frame when a keepalive
// request is due (otherwise the poll's IN request waits), sends frames in IN chunks of 64 bytes,
// never sends a frame longer than the host's IN requests, can leave stale data in the IN pipe, and in DFU mode takes DNLOAD blocks
// into a staged image and answers GETSTATUS.
//
// Firmware: a complete download (its zero-length block received) is kept as
// "firmware.staged" in the storage folder. It becomes the active
// "firmware.bin", and its version the descriptor's bcdDevice, only when the
// unit restarts (leaves DFU mode, or the program starts again) and only when
// it is an image of the unit's own form: "QVFW", the version as bcdDevice
// (two bytes, little-endian), the payload, then the SHA-256 of all that came
// before. Anything else leaves the old firmware active.
//
// Control commands: "usb-send LEN [signal]", "usb-send-version V LEN",
// "usb-flood COUNT LEN", "usb-stale BYTES", "usb-keepalive MS", "usb-stats",
// "usb-frames", "usb-dfu", "usb-firmware" (also the loader's writes).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "unitsim/UnitSimulator.h"

namespace Korvane::Cobwire {
class CommUsb;
}

namespace Korvane::UnitSim {

class UnitUsbSide : public IUnitLink
{
public:
    static constexpr uint32_t kInChunkSize = 64;
    static constexpr uint16_t kDfuTransferSize = 256;

    UnitUsbSide(UnitSimulator& unit, const UnitConfig& config);
    ~UnitUsbSide() override;
    UnitUsbSide(const UnitUsbSide&) = delete;
    UnitUsbSide& operator=(const UnitUsbSide&) = delete;

    // The version of an image of the unit's form; none when it is not one or
    // its digest does not match.
    static std::optional<uint16_t> ImageVersion(const std::vector<uint8_t>& image);
    // At start: activates a complete staged image, and gives the version of
    // the active firmware (fallback when there is none).
    static uint16_t StartFirmware(const std::string& storageFolder, uint16_t fallback);

    // Opens the socket and starts serving; false when there is no folder.
    bool Start();
    void Stop();
    // The unit restarts as after a power cycle, without its program ending:
    // a complete staged image becomes active, and the host sees the unit
    // leave and come back.
    void Restart();
    // The unit restarts into its processor's loader: listed with the
    // loader's ids, it takes the flashing tool's writes (an image of its own
    // form written to a partition or at an offset is staged) until the
    // tool's reset restarts it.
    void EnterLoader();

    // The unit's services answer frames that came over USB through this.
    // Frames longer than the host reads at once are refused: the host would
    // drop them and take their remaining chunks for frames of their own.
    bool SendFrame(Cobwire::Buffer& frame, uint8_t flags = 0) override;
    // The host's frame size, learnt from the length of its latest IN request
    // (its reader asks for whole frames); no limit before its first request.
    uint32_t PeerMaxPayload() const override;

private:
    void AcceptLoop();
    void ConnectionLoop(int fd);
    void LinkLoop();
    // The reply, or none for a request that gets no reply.
    std::optional<std::vector<uint8_t>> Handle(const std::vector<uint8_t>& request);
    // Joins the threads of connections the host closed.
    void ReapFinished();
    std::vector<uint8_t> Describe();
    std::vector<uint8_t> LoaderRequest(const std::string& command, const std::string& argument, bool last,
                                       const uint8_t* data, size_t size);
    void BulkOut(const uint8_t* data, size_t size);
    std::vector<uint8_t> BulkIn(uint32_t length, uint32_t timeoutMs);
    std::vector<uint8_t> Control(uint8_t requestType, uint8_t request, uint16_t value, uint16_t length,
                                 const uint8_t* data, size_t size);
    void QueueChunks(const uint8_t* frame, size_t size, uint8_t firstByteOverride = 0);
    void Reenumerate(uint8_t mode);
    void RegisterCommands(UnitSimulator& unit);

    UnitSimulator& mUnit;
    UnitConfig mConfig;
    std::string mPath;
    uint64_t mToken;
    std::shared_ptr<Cobwire::CommUsb> mComm;
    std::function<int(Cobwire::Buffer&)> mEmptyFrame;

    std::mutex mMutex;
    // Two conditions, so that a host poll, which only feeds the transport,
    // does not wake the host's waiting IN request as well.
    std::condition_variable mInChanged;       // mIn, the generation or mRunning changed
    std::condition_variable mFromHostChanged; // mFromHost or mRunning changed
    std::deque<std::vector<uint8_t>> mIn;      // IN chunks waiting for the host
    std::deque<std::vector<uint8_t>> mFromHost; // host frames for the transport
    std::deque<std::vector<uint8_t>> mData;    // host frames with payload, for "usb-frames"
    uint8_t mMode = 0;
    uint32_t mGeneration = 0;
    uint64_t mPolls80 = 0;
    uint64_t mPollsC0 = 0;
    uint64_t mDataFrames = 0;
    uint64_t mTransfers = 0; // control and bulk requests of the host
    std::vector<uint8_t> mImage;
    uint16_t mNextBlock = 0;
    int mBusyReplies = 0;
    uint8_t mDfuState = 2;
    uint8_t mDfuStatus = 0;
    uint32_t mDownloads = 0;
    bool mStaged = false;
    std::vector<uint8_t> mLoaderPiece; // the tool's write under way
    uint32_t mLoaderWrites = 0;
    std::atomic<uint32_t> mHostFrameSize{0}; // length of the host's latest IN request; 0: none yet

    std::atomic<bool> mRunning{false};
    int mListen = -1;
    std::thread mAcceptThread;
    std::thread mLinkThread;
    std::mutex mConnectionsMutex;
    std::map<int, std::thread> mConnections;
    std::vector<int> mFinished;
};

} // namespace Korvane::UnitSim
