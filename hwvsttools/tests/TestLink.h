#pragma once
// A hardware link with the plug-in side replaced by a recorder: parameter
// values, control parameters and message-thread calls are kept for the
// tests; the unsync timer is a short-lived thread.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "HwLink.h"
#include "networktools/comm/CommTcp.h"
#include "unitsim/testsupport/UnitSimProcess.h"

namespace Korvane::HwVstTools::Testing {

class TestLink : public HwLink
{
public:
    struct Applied
    {
        int32_t source;
        uint32_t localId;
        HwParamValue value;
    };

    explicit TestLink(std::vector<ModelRecord> models) : HwLink(std::move(models)) {}
    ~TestLink() override
    {
        ShutdownLink();
        StopPosted();
        JoinUnsync();
    }

    // --- recorded ---
    std::vector<Applied> AppliedValues()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return applied;
    }
    size_t AppliedCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return applied.size();
    }
    std::vector<int32_t> SyncAttemptValues()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return syncAttempt;
    }
    std::vector<int32_t> Statuses()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return statuses;
    }
    void JoinUnsync()
    {
        std::thread t;
        {
            std::lock_guard<std::mutex> lock(mutex);
            t.swap(unsyncThread);
        }
        if (t.joinable())
        {
            if (t.get_id() == std::this_thread::get_id())
                t.detach();
            else
                t.join();
        }
    }
    void SetKeepAlivePeriodForTest(uint64_t ms) { SetKeepAlivePeriod(ms); }
    using HwLink::StartKeepAlive;

    ParamRange range{0.f, 1.f, 0};
    int32_t normalization = kOffset;
    std::function<void(TestLink&)> onRequestPin;
    std::function<bool()> pingOverride;
    // Called with each instance state asked for, before the link decides.
    std::function<void(int32_t)> onStateAsked;
    // Called with each switch of MIDI forwarding, before it is recorded.
    std::function<void(bool)> onMidiForwarding;
    std::atomic<int> midiForwarding{-1};
    std::atomic<int> pinRequests{0};
    std::atomic<int> unsyncRuns{0};
    std::atomic<int> releases{0};
    std::atomic<int> pushes{0};
    std::atomic<int> pulls{0};
    std::atomic<bool> specificAction{false};

    int32_t GetNormalizationType(uint32_t) override { return normalization; }
    void RequestPin() override
    {
        ++pinRequests;
        if (onRequestPin)
            onRequestPin(*this);
        HwLink::RequestPin();
    }
    void OnSyncStatus(int32_t status) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        statuses.push_back(status);
    }
    bool Ping() override { return pingOverride ? pingOverride() : HwLink::Ping(); }
    void SetMidiForwarding(bool on) override
    {
        if (onMidiForwarding)
            onMidiForwarding(on);
        midiForwarding = on ? 1 : 0;
    }
    bool CanChangeInstanceState(int32_t state, bool force) override
    {
        if (onStateAsked)
            onStateAsked(state);
        return HwLink::CanChangeInstanceState(state, force);
    }
    // The recorder has no sound of its own: it counts the hand-overs.
    void PushStateToHardware() override { ++pushes; }
    void PullStateFromHardware() override { ++pulls; }
    void SpecificActionOnParamReceived(uint32_t, float, uint32_t, const Cobwire::DataValue&) override
    {
        specificAction = true;
    }
    float GetFloatParamValue(uint32_t id) override { return id == 7 ? 0.25f : -1.f; }
    void RunOnMessageThreadAndWait(const std::function<void()>& function) override { function(); }

protected:
    ParamRange GetParamRange(uint32_t) override { return range; }
    std::string GetParamName(uint32_t id) override { return "p" + std::to_string(id); }
    void ApplyParamFromHardware(int32_t source, uint32_t localId, const HwParamValue& value) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        applied.push_back({source, localId, value});
    }
    void PostToMessageThread(std::function<void()> function) override
    {
        // A thread of the link's own stands in for the message thread, so
        // that a posted call never runs inside the poster's locks; like the
        // controller's, posted calls run in order and none runs once the link
        // is going away.
        std::lock_guard<std::mutex> lock(postedMutex);
        if (postedStopping)
            return;
        posted.push_back(std::move(function));
        if (!postedThread.joinable())
            postedThread = std::thread([this] { RunPosted(); });
        postedWake.notify_one();
    }
    // Drops the calls not run yet and waits for the one running.
    void StopPosted()
    {
        std::thread t;
        {
            std::lock_guard<std::mutex> lock(postedMutex);
            postedStopping = true;
            posted.clear();
            t.swap(postedThread);
        }
        postedWake.notify_all();
        if (t.joinable())
        {
            if (t.get_id() == std::this_thread::get_id())
                t.detach();
            else
                t.join();
        }
    }
    void WriteInstanceStateParam(int32_t) override {}
    void WriteSyncAttemptParam(int32_t index) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        syncAttempt.push_back(index);
    }
    void StartSettleTimer() override {}
    void StartUnsyncTimer() override
    {
        ++releases;
        JoinUnsync();
        std::lock_guard<std::mutex> lock(mutex);
        unsyncRunning = true;
        unsyncThread = std::thread([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            unsyncRunning = false;
            ++unsyncRuns;
            Unsynchronize();
        });
    }
    bool IsUnsyncTimerRunning() const override { return unsyncRunning.load(); }

private:
    void RunPosted()
    {
        for (;;)
        {
            std::function<void()> call;
            {
                std::unique_lock<std::mutex> lock(postedMutex);
                postedWake.wait(lock, [this] { return postedStopping || !posted.empty(); });
                if (postedStopping)
                    return;
                call = std::move(posted.front());
                posted.pop_front();
            }
            call();
        }
    }

    std::mutex postedMutex;
    std::condition_variable postedWake;
    std::deque<std::function<void()>> posted;
    std::thread postedThread;
    bool postedStopping = false;

    std::mutex mutex;
    std::vector<Applied> applied;
    std::vector<int32_t> syncAttempt;
    std::vector<int32_t> statuses;
    std::thread unsyncThread;
    std::atomic<bool> unsyncRunning{false};
};

// The TCP connection to a simulated network unit, made the link's current one.
inline std::shared_ptr<Pansync::Connection> NetworkUnitConnection(HwLink& link, uint16_t port,
                                                                  const std::string& serial)
{
    auto connection = std::make_shared<Pansync::Connection>();
    connection->transport = std::make_shared<Cobwire::CommTcp>("127.0.0.1", port, 4096);
    connection->name = "Zorvik61";
    connection->serialNumber = serial;
    connection->type = Pansync::ConnectionType::Wifi;
    link.SetCurrentConnection({0x0702, serial, Pansync::ConnectionType::Wifi});
    return connection;
}

// A simulated unit of that model and serial, started and reporting firmware
// 1.5.0; null when it did not start or refused the version.
inline std::unique_ptr<UnitSim::Testing::UnitSimProcess> StartUnit(UnitSim::Testing::UnitSimProcess::Options options)
{
    auto unit = std::make_unique<UnitSim::Testing::UnitSimProcess>(std::move(options));
    if (!unit->Start() || !unit->CommandOk("version-set 1.5.0"))
        return nullptr;
    return unit;
}

} // namespace Korvane::HwVstTools::Testing
