#include "MidiOutputLibrary.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace Korvane::Platform {

namespace {

std::atomic<const SimulatedMidiOutputLibrary*> gSimulatedLibrary{nullptr};

// The ports over the system's devices. Ports are used from the message
// thread and from the MIDI sender's thread, so the table has a lock.
class SystemMidiOutputLibrary final : public IMidiOutputLibrary
{
public:
    explicit SystemMidiOutputLibrary(SystemMidiOutputOpener open) : mOpen(std::move(open)) {}

    int OpenPort(int portIndex, NotifyFn, void*) override
    {
        if (portIndex < 0 || !mOpen)
            return -1;
        std::function<bool(const unsigned char*, int)> send = mOpen(portIndex);
        if (!send)
            return -1;
        std::lock_guard<std::mutex> lock(mLock);
        const int client = mNextClient++;
        mPorts[client] = Port{portIndex, std::move(send)};
        return client;
    }
    bool IsPortOpened(int portIndex) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        for (const auto& [client, port] : mPorts)
            if (port.index == portIndex)
                return true;
        return false;
    }
    bool ClosePort(int client, int portIndex) override
    {
        std::function<bool(const unsigned char*, int)> closing;
        {
            std::lock_guard<std::mutex> lock(mLock);
            auto it = mPorts.find(client);
            if (it == mPorts.end() || it->second.index != portIndex)
                return false;
            closing = std::move(it->second.send);
            mPorts.erase(it);
        }
        // the device closes here, outside the lock
        return true;
    }
    bool SendDataNowToPort(int client, int portIndex, const unsigned char* data, int size) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        auto it = mPorts.find(client);
        if (it == mPorts.end() || it->second.index != portIndex || data == nullptr || size <= 0)
            return false;
        return it->second.send(data, size);
    }
    bool SendSoftDisconnect(int client, int portIndex) override { return IsOpen(client, portIndex); }
    bool CanSpeak(int client, int portIndex) override { return IsOpen(client, portIndex); }
    int GetLockState(int, int) override { return 0; }
    bool LockPort(int client, int portIndex) override { return IsOpen(client, portIndex); }
    bool UnlockPort(int client, int portIndex) override { return IsOpen(client, portIndex); }

private:
    struct Port
    {
        int index = -1;
        std::function<bool(const unsigned char*, int)> send;
    };

    bool IsOpen(int client, int portIndex)
    {
        std::lock_guard<std::mutex> lock(mLock);
        auto it = mPorts.find(client);
        return it != mPorts.end() && it->second.index == portIndex;
    }

    SystemMidiOutputOpener mOpen;
    std::mutex mLock;
    std::map<int, Port> mPorts;
    int mNextClient = 1;
};

// Every call goes to the library a test selected.
class ForwardingMidiOutputLibrary final : public IMidiOutputLibrary
{
public:
    explicit ForwardingMidiOutputLibrary(IMidiOutputLibrary& target) : mTarget(target) {}

    int OpenPort(int portIndex, NotifyFn notify, void* context) override
    {
        return mTarget.OpenPort(portIndex, notify, context);
    }
    bool IsPortOpened(int portIndex) override { return mTarget.IsPortOpened(portIndex); }
    bool ClosePort(int client, int portIndex) override { return mTarget.ClosePort(client, portIndex); }
    bool SendDataNowToPort(int client, int portIndex, const unsigned char* data, int size) override
    {
        return mTarget.SendDataNowToPort(client, portIndex, data, size);
    }
    bool SendSoftDisconnect(int client, int portIndex) override { return mTarget.SendSoftDisconnect(client, portIndex); }
    bool CanSpeak(int client, int portIndex) override { return mTarget.CanSpeak(client, portIndex); }
    int GetLockState(int client, int portIndex) override { return mTarget.GetLockState(client, portIndex); }
    bool LockPort(int client, int portIndex) override { return mTarget.LockPort(client, portIndex); }
    bool UnlockPort(int client, int portIndex) override { return mTarget.UnlockPort(client, portIndex); }

private:
    IMidiOutputLibrary& mTarget;
};

} // namespace

std::unique_ptr<IMidiOutputLibrary> OpenBuiltInMidiOutputLibrary(SystemMidiOutputOpener openSystemOutput)
{
    if (const SimulatedMidiOutputLibrary* simulated = gSimulatedLibrary.load())
    {
        if (simulated->library == nullptr)
            return nullptr;
        return std::make_unique<ForwardingMidiOutputLibrary>(*simulated->library);
    }
    return std::make_unique<SystemMidiOutputLibrary>(std::move(openSystemOutput));
}

void SetSimulatedMidiOutputLibrary(const SimulatedMidiOutputLibrary* simulated) { gSimulatedLibrary.store(simulated); }

} // namespace Korvane::Platform
