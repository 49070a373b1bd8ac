#pragma once
// A link that goes through the multi-instance manager as the controller
// does, a connection manager that reports what the test tells it to, and the
// connection record of a simulated network unit.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "MultiInstanceManagerImpl.h"
#include "fwupdate/FirmwareUpdateController.h"
#include "testsupport/Gate.h"
#include "TestLink.h"
#include "unitsim/testsupport/UnitSimProcess.h"

namespace Korvane::HwVstTools::Testing {

// Reports what the test tells it to; lists the units it was given.
class FakeConnectionManager : public Pansync::IConnectionManager
{
public:
    void OnUsbDeviceEvent(USB::IDeviceManager*, const USB::UniqueDeviceIdentifier&, bool) override {}
    std::vector<Pansync::ConnectionInfo> ListConnections() override { return initial; }
    void Report(const Pansync::ConnectionInfo& info, bool connected) { NotifyListeners(info, connected); }
    std::vector<Pansync::ConnectionInfo> initial;
};

// A link that goes through the manager as the controller does.
class ManagedLink : public TestLink
{
public:
    explicit ManagedLink(bool standalone = false, std::vector<ModelRecord> models = {{0x0702, 0, 1, 1}})
        : TestLink(std::move(models)), mStandalone(standalone)
    {
        // One folder per test process: tests run side by side write the same
        // unit files, and one process's write must not break another's read.
        SetDataFolder(ProcessDataFolder().string());
    }
    // The link's threads end before the instance leaves the manager: the last
    // one to leave takes the manager, its connections and the USB library
    // with it, under a receive thread that would still read (the plug-in's
    // controller ends in the same order).
    ~ManagedLink() override
    {
        ShutdownLink();
        if (IsRegistered())
            MultiInstanceManagerImpl::UnregisterIfExists(this);
        StopPosted();
        JoinUnsync();
    }
    bool IsStandaloneHost() const override { return mStandalone; }
    // The instance's update controller, when the test gives it one.
    std::unique_ptr<Brindle::FirmwareUpdateController> updateController;
    Brindle::FirmwareUpdateController* GetFirmwareUpdateController() const override { return updateController.get(); }
    // While set, each table waits at the gate before it is shown.
    std::atomic<TestSupport::Gate*> holdTables{nullptr};
    // The units this instance's selector was told are (true) or are no
    // longer (false) being updated, in order.
    std::vector<std::pair<Pansync::ConnectionId, bool>> UpdatingMarks()
    {
        std::lock_guard<std::mutex> lock(tablesLock);
        return marks;
    }
    void MarkConnectionUpdating(const Pansync::ConnectionId& id, bool updating) override
    {
        std::lock_guard<std::mutex> lock(tablesLock);
        marks.emplace_back(id, updating);
    }
    std::vector<size_t> TableSizes()
    {
        std::lock_guard<std::mutex> lock(tablesLock);
        return tables;
    }

protected:
    // The folder of this test process, removed when the process ends so the
    // suite leaves nothing behind in the temporary folder.
    static const std::filesystem::path& ProcessDataFolder()
    {
        struct Folder
        {
            std::filesystem::path path =
                std::filesystem::temp_directory_path() / ("hwlink-multi-" + std::to_string(::getpid()));
            ~Folder()
            {
                std::error_code ignored;
                std::filesystem::remove_all(path, ignored);
            }
        };
        static const Folder folder;
        return folder.path;
    }
    void ReleaseBinding() override { MultiInstanceManagerImpl::ReleaseBindingIfExists(this); }
    void RequestFirstConnection() override { MultiInstanceManagerImpl::GetInstance().RequestFirstConnection(this); }
    void OnConnectionTableShown(const ConnectionTable& table) override
    {
        if (TestSupport::Gate* gate = holdTables.load())
            gate->Wait();
        std::lock_guard<std::mutex> lock(tablesLock);
        tables.push_back(table.size());
    }

private:
    bool mStandalone;
    std::mutex tablesLock;
    std::vector<size_t> tables;
    std::vector<std::pair<Pansync::ConnectionId, bool>> marks;
};

inline Pansync::ConnectionInfo NetworkInfo(const UnitSim::Testing::UnitSimProcess& unit)
{
    Pansync::ConnectionInfo info;
    info.name = "Zorvik61";
    info.type = Pansync::ConnectionType::Wifi;
    info.serialNumber = unit.GetOptions().serialNumber;
    info.productId = 0x0702;
    info.address = "127.0.0.1";
    info.port = unit.LinkPort();
    info.maxFrameSize = 4096;
    return info;
}

} // namespace Korvane::HwVstTools::Testing
