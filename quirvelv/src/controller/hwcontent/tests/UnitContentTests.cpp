// Sending content to the simulated unit and reloading its factory content,
// through the real command queue, storage controller and hardware
// filesystem over a synchronised hardware link; the popups record, the
// message thread is pumped by the test. The linked cases run twice: with the
// unit as a network product over loopback TCP and as the keyboard on the
// virtual USB link, found by the connection manager as the product finds it
// (its transport then carries the small frames of the USB model). Also the
// waiting message of the actions' popups.
#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/any.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <thread>

#include "ContentTestSupport.h"
#include "TestLink.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "basictools/Resources.h"
#include "basictools/XmlTools.h"
#include "hwcontent/HardwareActions.h"
#include "hwcontent/SendToHardware.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/HardwareFilesystem.h"
#include "hwstorage/StorageController.h"
#include "korvaneusblib/connection/ConnectionManager.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "unitsim/usb/VirtualUsbWire.h"

using namespace Korvane;
using namespace Korvane::Quirvel;
using namespace Korvane::Quirvel::Hardware;
using namespace Korvane::Quirvel::Testing;
using Korvane::HwVstTools::ModelRecord;
using Korvane::HwVstTools::Testing::NetworkUnitConnection;
using Korvane::HwVstTools::Testing::TestLink;
using Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry;
using Korvane::UnitSim::Testing::UnitSimProcess;
namespace fs = std::filesystem;

namespace {

constexpr uint16_t kNetworkProduct = 0x0702;
// The keyboard model as the product's model record names it.
constexpr uint16_t kUsbProduct = 0x0602;
constexpr uint32_t kPathParam = 99;

// How the plug-in side reaches the simulated unit.
enum class Transport
{
    Tcp,
    Usb,
};
const char* TransportName(Transport transport) { return transport == Transport::Tcp ? "Tcp" : "Usb"; }
void PrintTo(Transport transport, std::ostream* os) { *os << TransportName(transport); }

// Every unit of this program listens for virtual USB requests in one folder
// of its own, named before the first unit starts and removed at exit.
void UseVirtualUsbFolder()
{
    struct Folder
    {
        fs::path path = fs::temp_directory_path() / ("hwcontent-vusb-" + std::to_string(::getpid()));
        Folder()
        {
            fs::create_directories(path);
            ::setenv(UnitSim::VirtualUsb::kFolderVariable, path.c_str(), 1);
        }
        ~Folder()
        {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    };
    static const Folder folder;
}

// The unit's filesystem, with a hook before each upload.
class ProbeFilesystem : public IFilesystemProvider
{
public:
    explicit ProbeFilesystem(IFilesystemProvider& inner) : mInner(inner) {}
    uint64_t MaxSize() override { return mInner.MaxSize(); }
    std::optional<FilesystemEntry> Stat(const RemotePath& path) override { return mInner.Stat(path); }
    DirectoryListing ListDirectory(const RemotePath& path) override { return mInner.ListDirectory(path); }
    uint64_t DirSize(const RemotePath& path) override { return mInner.DirSize(path); }
    bool IsSizeAvailable(int32_t size) override { return mInner.IsSizeAvailable(size); }
    void Download(const RemotePath& remote, const LocalPath& local) override { mInner.Download(remote, local); }
    void Upload(const RemotePath& remote, const LocalPath& local) override
    {
        ++uploads;
        if (beforeUpload)
            beforeUpload();
        mInner.Upload(remote, local);
    }
    void Remove(const RemotePath& path) override { mInner.Remove(path); }

    std::function<void()> beforeUpload;
    std::atomic<int> uploads{0};

private:
    IFilesystemProvider& mInner;
};

// The product controller's part for the content actions and the storage.
class UnitHost : public IContentHost, public IStorageHost
{
public:
    UnitHost(TestLink& link, IFilesystemProvider& filesystem, MessageThread& thread)
        : mLink(link), mFilesystem(filesystem), mThread(thread)
    {
        mStorage = std::make_unique<StorageController>(*this, *mQueue, mFilesystem);
    }
    ~UnitHost() override
    {
        // The queue ends first: no command outlives the storage controller.
        mQueue.reset();
        mStorage.reset();
    }

    CommandQueue& GetCommandQueue() override { return *mQueue; }
    IFilesystemProvider& GetHardwareFilesystem() override { return mFilesystem; }
    StorageController& GetStorageController() override { return *mStorage; }
    void ScanHardwareContent() override
    {
        mQueue->Add("Hardware content scan", [this](CommandQueue&) { ++scans; }, 0);
    }
    void PostToMessageThread(std::function<void()> function) override { mThread.Post(std::move(function)); }
    std::string GetParamText(uint32_t id) override { return params[id]; }
    void SetParamText(int32_t source, uint32_t id, const std::string& text) override
    {
        changes.push_back(std::to_string(source) + " " + std::to_string(id) + " " + text);
        params[id] = text;
    }
    void SetParamTextIfChanged(int32_t source, uint32_t id, const std::string& text) override
    {
        if (params[id] != text)
            SetParamText(source, id, text);
    }

    HwVstTools::HwLink& GetStorageLink() override { return mLink; }
    // The storage figures are not measured here: their folder counts would
    // race with the scripted answers of the tests.
    bool TryReadStorageReady(bool& ready) override
    {
        ready = false;
        return true;
    }
    void PostStorageCall(std::function<void()> function) override { mThread.Post(std::move(function)); }
    // The keyboard model: its factory files are whitelisted.
    uint16_t GetStorageProductId() override { return 0x0602; }

    std::map<uint32_t, std::string> params;
    std::vector<std::string> changes;
    std::atomic<int> scans{0};

private:
    TestLink& mLink;
    IFilesystemProvider& mFilesystem;
    MessageThread& mThread;
    std::unique_ptr<CommandQueue> mQueue = std::make_unique<CommandQueue>();
    std::unique_ptr<StorageController> mStorage;
};

class UnitContentTest : public ::testing::Test
{
protected:
    // The transport of the unit; TCP unless a parameterised test says otherwise.
    virtual Transport Kind() const { return Transport::Tcp; }
    uint16_t ProductId() const { return Kind() == Transport::Usb ? kUsbProduct : kNetworkProduct; }

    void SetUp() override
    {
        ClearSamplesFolder();
        resources = fs::temp_directory_path() / ("hwcontent-res-" + std::to_string(::getpid()));
        fs::create_directories(resources);
        WriteBytes(resources / "samples_whitelist.json",
                   R"({"samples": ["S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "Skip"],)"
                   R"( "wavetables": ["W0", "W1"]})");
        Korvane::Resources::GetInstance().SetResourcesFolder(resources.string());
        UseVirtualUsbFolder();
        UnitSimProcess::Options options;
        options.productId = ProductId();
        // The USB unit's serial names its socket: letters and digits only.
        options.serialNumber = Kind() == Transport::Usb ? "SIM0602C" : "SIM/0702:C";
        unit = std::make_unique<UnitSimProcess>(options);
        ASSERT_TRUE(unit->Start());
        ASSERT_TRUE(unit->CommandOk("version-set 1.5.0"));
        ASSERT_TRUE(unit->CommandOk("fs-capacity 10000000"));
        dataFolder = fs::temp_directory_path() / ("hwcontent-unit-" + std::to_string(::getpid()));
        fs::create_directories(dataFolder);
        const ModelRecord model = Kind() == Transport::Usb ? ModelRecord{kUsbProduct, 0, 1, 0}
                                                           : ModelRecord{kNetworkProduct, 0, 1, 1};
        link = std::make_unique<TestLink>(std::vector<ModelRecord>{model});
        link->SetDataFolder(dataFolder.string());
        filesystem = std::make_unique<HardwareFilesystem>(*link);
        probe = std::make_unique<ProbeFilesystem>(*filesystem);
        host = std::make_unique<UnitHost>(*link, *probe, thread);
    }
    void Sync()
    {
        const std::string& serial = unit->GetOptions().serialNumber;
        if (Kind() == Transport::Tcp)
            connection = NetworkUnitConnection(*link, unit->LinkPort(), serial);
        else
        {
            // Listed by the connection manager, and its connection built as
            // the multi-instance manager builds a USB unit's.
            usbUnits = std::make_unique<Pansync::ConnectionManager>(
                std::vector<Pansync::ProductEntry>{{kUsbProduct, false}});
            std::optional<Pansync::ConnectionInfo> listed;
            ASSERT_TRUE(thread.PumpUntil([&] {
                usbUnits->GetDeviceManager()->Refresh();
                for (const auto& info : usbUnits->ListConnections())
                    if (info.serialNumber == serial && info.type == Pansync::ConnectionType::USB)
                        listed = info;
                return listed.has_value();
            })) << "the unit is not listed on the virtual USB link";
            connection = std::make_shared<Pansync::Connection>(*listed, listed->deviceUid, listed->serialNumber,
                                                               listed->device, listed->maxFrameSize);
            link->SetCurrentConnection(listed->GetId());
        }
        ASSERT_TRUE(link->OnSync(connection));
        if (Kind() == Transport::Usb)
        {
            // The synchronisation's requests reached the unit over USB.
            const auto stats = unit->Command("usb-stats");
            const bool data = std::any_of(stats.begin(), stats.end(), [](const std::string& line) {
                return line.rfind("DATA ", 0) == 0 && line != "DATA 0";
            });
            ASSERT_TRUE(data) << ::testing::PrintToString(stats);
        }
    }
    void TearDown() override
    {
        actions.reset();
        send.reset();
        host.reset();
        thread.Pump();
        probe.reset();
        filesystem.reset();
        link.reset();
        connection.reset();
        usbUnits.reset();
        unit->Stop();
        std::error_code ec;
        fs::remove_all(dataFolder, ec);
        fs::remove_all(resources, ec);
        Korvane::Resources::GetInstance().SetResourcesFolder("");
    }

    std::vector<std::string> Listed(const std::string& folder)
    {
        auto lines = unit->Command("fs-list " + folder);
        if (!lines.empty())
            lines.pop_back(); // "OK"
        return lines;
    }
    // A file of the unit's storage.
    fs::path UnitFile(const std::string& path) const
    {
        return fs::path(unit->GetOptions().storageFolder) / "resources" / path;
    }
    void Put(const std::string& path, size_t size)
    {
        ASSERT_TRUE(unit->CommandOk("fs-put " + std::to_string(size) + " " + path)) << path;
    }

    // --- the send action, its slots and signals ---
    void MakeSend()
    {
        send = std::make_unique<SendToHardware>("send", *host, kPathParam, [this] { return &popup; });
        SignalSlotEntry entry;
        ASSERT_TRUE(send->GetSignal("TransferUpdated", entry));
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([this](int value) {
            signals.push_back("TransferUpdated " + std::to_string(value));
        });
        ASSERT_TRUE(send->GetSignal("TransferSuccessful", entry));
        boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([this] {
            signals.push_back("TransferSuccessful");
        });
    }
    void SendPath(const std::string& path)
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(send->GetSlot("SendPath", entry));
        boost::any_cast<std::function<void(const std::string&)>>(entry.mValue)(path);
    }
    bool WaitSignals(size_t count)
    {
        return thread.PumpUntil([&] { return signals.size() >= count; });
    }

    // --- the factory reload ---
    // The action among the editor's popups, bound once the GUI is loaded.
    void MakeActions()
    {
        gui = std::make_unique<GuiPopups>();
        actions = std::make_unique<HardwareActions>("hw", *host, gui->shared);
        actions->onAllGUILoaded();
    }
    void ReloadFactory()
    {
        SignalSlotEntry entry;
        ASSERT_TRUE(actions->GetSlot("ReloadFactory", entry));
        boost::any_cast<std::function<void()>>(entry.mValue)();
    }
    // The local factory samples S0..S8 and the whitelisted file of another
    // extension; wavetables W0 and W1.
    void WriteFactoryContent()
    {
        for (int i = 0; i < 9; ++i)
            WriteBytes(SamplesFolder() / "Factory/Samples/Factory" / ("S" + std::to_string(i) + ".raw12b"),
                       std::string(30 + i, 's'));
        WriteBytes(SamplesFolder() / "Factory/Samples/Factory/Skip.wav", "wav");
        WriteBytes(SamplesFolder() / "Factory/WT/Factory/W0.raw", std::string(1536, 'w'));
        WriteBytes(SamplesFolder() / "Factory/WT/Factory/W1.raw", std::string(1536, 'w'));
    }
    bool WaitTransfersEnded()
    {
        return thread.PumpUntil([&] {
            int closes = 0;
            for (const auto& e : gui->Events())
                closes += e == "close" ? 1 : 0;
            return closes == 2 && host->scans == 2;
        });
    }

    fs::path resources;
    fs::path dataFolder;
    std::unique_ptr<UnitSimProcess> unit;
    std::unique_ptr<TestLink> link;
    std::unique_ptr<Pansync::ConnectionManager> usbUnits;
    std::shared_ptr<Pansync::Connection> connection;
    std::unique_ptr<HardwareFilesystem> filesystem;
    std::unique_ptr<ProbeFilesystem> probe;
    MessageThread thread;
    std::unique_ptr<UnitHost> host;
    RecordingPopup popup;
    std::unique_ptr<SendToHardware> send;
    std::unique_ptr<GuiPopups> gui;
    std::unique_ptr<HardwareActions> actions;
    std::vector<std::string> signals;
};

// The cases on a synchronised link, over each transport.
class UnitContentOverLinkTest : public UnitContentTest, public ::testing::WithParamInterface<Transport>
{
protected:
    Transport Kind() const override { return GetParam(); }
};

const char* const kUserSample = "User/Samples/Imported/USR Bass1.raw12b";

} // namespace

TEST_P(UnitContentOverLinkTest, SendUploadsSetsTheParameterAndSignalsSuccessLast)
{
    Sync();
    // Many transfer chunks of the USB model, the last one partly filled.
    std::string content(5000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    WriteBytes(SamplesFolder() / kUserSample, content);
    MakeSend();
    host->params[kPathParam] = std::string(kUserSample) + std::string(1, '\0') + "tail";
    SignalSlotEntry entry;
    ASSERT_TRUE(send->GetSlot("SendCurrent", entry));
    boost::any_cast<std::function<void()>>(entry.mValue)();
    ASSERT_TRUE(WaitSignals(2));
    EXPECT_EQ(signals, (std::vector<std::string>{"TransferUpdated 1", "TransferSuccessful"}));
    EXPECT_EQ(Listed("fsp"), (std::vector<std::string>{"USR Bass1 5000"}));
    EXPECT_EQ(ReadBytes(UnitFile("fsp/USR Bass1")), content);
    EXPECT_EQ(host->changes, (std::vector<std::string>{"2 99 " + std::string(kUserSample)}));
    EXPECT_EQ(popup.history, (std::vector<std::string>{"Sending to hardware"}));
    EXPECT_EQ(popup.message, "Sending 'USR Bass1' to hardware, please wait...");
    EXPECT_FALSE(popup.shown);
    EXPECT_TRUE(thread.PumpUntil([&] { return host->scans == 1; }));
}

TEST_P(UnitContentOverLinkTest, ContentAlreadyOnTheUnitIsRefused)
{
    Sync();
    WriteBytes(SamplesFolder() / kUserSample, std::string(300, 'b'));
    Put("fsp/USR Bass1", 12);
    MakeSend();
    SendPath(kUserSample);
    ASSERT_TRUE(thread.PumpUntil([&] { return popup.kind == PopupKind::Error; }));
    EXPECT_EQ(popup.title, "Sending to hardware");
    EXPECT_EQ(popup.message, "Cannot send to hardware: file already exists on device");
    EXPECT_TRUE(popup.HasButton("Ok"));
    EXPECT_EQ(probe->uploads, 0);
    EXPECT_EQ(Listed("fsp"), (std::vector<std::string>{"USR Bass1 12"}));
    EXPECT_TRUE(signals.empty());
    EXPECT_TRUE(host->changes.empty());
}

TEST_F(UnitContentTest, FailuresBeforeAndDuringTheUploadAreShown)
{
    // No synchronised link: the two questions fail (logged, passed over)
    // and the upload fails; then a path without a place on the unit.
    WriteBytes(SamplesFolder() / kUserSample, std::string(300, 'b'));
    WriteBytes(SamplesFolder() / "Elsewhere/x.raw12b", "x");
    LogCapture log({"comm"});
    MakeSend();
    SendPath(kUserSample);
    ASSERT_TRUE(WaitSignals(1));
    EXPECT_EQ(signals, (std::vector<std::string>{"TransferUpdated 0"}));
    EXPECT_EQ(popup.title, "Could not send content");
    EXPECT_EQ(popup.message.rfind("An error occured while sending 'USR Bass1' to the hardware:\n", 0), 0u)
        << popup.message;
    EXPECT_TRUE(popup.HasButton("Close"));
    EXPECT_EQ(log.Count("Cannot check for existence: "), 1);
    EXPECT_EQ(log.Count("Cannot check for space available: "), 1);
    // Nothing reached the unit and the parameter kept its value.
    EXPECT_TRUE(Listed("fsp").empty());
    EXPECT_TRUE(host->changes.empty());

    SendPath("Elsewhere/x.raw12b");
    ASSERT_TRUE(WaitSignals(2));
    EXPECT_EQ(signals.back(), "TransferUpdated 0");
    EXPECT_NE(popup.message.find("Invalid remote path: "), std::string::npos) << popup.message;
    EXPECT_EQ(probe->uploads, 1);
}

TEST_P(UnitContentOverLinkTest, FactoryReloadErasesThenSendsWithProgressCountingSkippedItems)
{
    Sync();
    WriteFactoryContent();
    Put("fsp/Old", 10);
    Put("fsp/USR Mine", 10);
    Put("fwt/OldTable", 10);
    Put("rsp/Kept", 10);
    MakeActions();

    // "No" changes nothing.
    ReloadFactory();
    ASSERT_TRUE(gui->MessageShown());
    EXPECT_EQ(gui->Message().GetType(), JuceKorvaneLib::IMessagePopup::Warning);
    EXPECT_EQ(gui->Title(), "Reload Factory on Quirvel");
    EXPECT_EQ(gui->Details(), "Erase all content (user & wavetables) on your HW synth and reload factory?");
    EXPECT_TRUE(gui->HasButton("Yes"));
    gui->Click("No");
    EXPECT_FALSE(gui->MessageShown());
    thread.Pump();
    EXPECT_EQ(Listed("fsp").size(), 2u);
    EXPECT_TRUE(gui->Events().empty());

    LogCapture log({"comm"});
    ReloadFactory();
    gui->Click("Yes");
    EXPECT_FALSE(gui->MessageShown());
    ASSERT_TRUE(WaitTransfersEnded()) << ::testing::PrintToString(gui->Events());

    std::vector<std::string> samples;
    for (int i = 0; i < 9; ++i)
        samples.push_back("S" + std::to_string(i) + " " + std::to_string(30 + i));
    EXPECT_EQ(Listed("fsp"), samples);
    EXPECT_EQ(Listed("fwt"), (std::vector<std::string>{"W0 1536", "W1 1536"}));
    EXPECT_EQ(Listed("rsp"), (std::vector<std::string>{"Kept 10"}));

    // One update per sent file with the items processed so far: the
    // skipped item counts, so its number is missing from the updates.
    std::vector<std::string> expected{"open Synchronization: Sending samples factory content"};
    int position = 0;
    for (const auto& entry : fs::directory_iterator(SamplesFolder() / "Factory/Samples/Factory"))
    {
        ++position;
        if (entry.path().extension() == ".raw12b")
            expected.push_back("progress " + std::to_string(position * 10));
    }
    expected.push_back("close");
    expected.push_back("open Synchronization: Sending wavetables factory content");
    expected.push_back("progress 50");
    expected.push_back("progress 100");
    expected.push_back("close");
    EXPECT_EQ(gui->Events(), expected);
    EXPECT_EQ(log.Count("Remove(path: "), 3);
    EXPECT_EQ(log.Count("EndTransfer(cancelled: false)"), 2);
    // Nothing to report: no message follows the question.
    EXPECT_FALSE(gui->MessageShown());
}

TEST_P(UnitContentOverLinkTest, CancelDuringTheFirstTransferStopsBothAfterTheirFileInProgress)
{
    Sync();
    WriteFactoryContent();
    MakeActions();
    LogCapture log({"comm"});
    // Cancelled from the progress popup while the first file is on its way:
    // the click runs on the message thread, the upload waits for it.
    std::atomic<bool> cancelled{false};
    probe->beforeUpload = [this, &cancelled] {
        if (probe->uploads != 1)
            return;
        for (int i = 0; i < 1000 && !gui->IsOpen(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        thread.Post([this, &cancelled] {
            gui->Cancel();
            cancelled = true;
        });
        for (int i = 0; i < 1000 && !cancelled.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    ReloadFactory();
    gui->Click("Yes");
    ASSERT_TRUE(WaitTransfersEnded()) << ::testing::PrintToString(gui->Events());
    EXPECT_EQ(Listed("fsp").size(), 1u);
    EXPECT_EQ(Listed("fwt").size(), 1u);
    EXPECT_EQ(probe->uploads, 2);
    EXPECT_EQ(log.Count("EndTransfer(cancelled: true)"), 2);
    const auto events = gui->Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "close"), 2);
    EXPECT_EQ(host->scans, 2);
}

TEST_P(UnitContentOverLinkTest, FailingEraseOfSamplesStillErasesWavetablesAndSendsBoth)
{
    Sync();
    WriteFactoryContent();
    Put("fsp/Old", 10);
    Put("fwt/OldTable", 10);
    MakeActions();
    LogCapture log({"comm"});
    // The unit's first folder entry answers garbage (CBOR null).
    ASSERT_TRUE(unit->CommandOk("fs-answer fs::ls f6"));
    ReloadFactory();
    gui->Click("Yes");
    ASSERT_TRUE(WaitTransfersEnded()) << ::testing::PrintToString(gui->Events());
    ASSERT_TRUE(gui->MessageShown());
    EXPECT_EQ(gui->Title(), "Could not erase content");
    EXPECT_EQ(gui->Text(), "Could not erase content on your Quirvel. The factory content will be sent anyway, "
                           "but not all files have been deleted.");
    EXPECT_TRUE(gui->HasButton("Ok"));
    EXPECT_EQ(log.Count("Cannot delete folder fsp: "), 1);
    const auto fsp = Listed("fsp");
    EXPECT_EQ(fsp.size(), 10u); // Old kept, S0..S8 sent
    EXPECT_EQ(fsp.front(), "Old 10");
    EXPECT_EQ(Listed("fwt"), (std::vector<std::string>{"W0 1536", "W1 1536"}));
}

TEST_P(UnitContentOverLinkTest, UnreadableFolderCountErasesNothingThereAndReportsNoFailure)
{
    Sync();
    WriteFactoryContent();
    Put("fsp/Old", 10);
    Put("fwt/OldTable", 10);
    MakeActions();
    LogCapture log({"comm"});
    // The unit's first folder count answers garbage (CBOR null): that folder
    // reads as empty.
    ASSERT_TRUE(unit->CommandOk("fs-answer fs::count f6"));
    ReloadFactory();
    gui->Click("Yes");
    ASSERT_TRUE(WaitTransfersEnded()) << ::testing::PrintToString(gui->Events());
    EXPECT_FALSE(gui->MessageShown());
    EXPECT_EQ(log.Count("Cannot delete folder"), 0);
    EXPECT_EQ(log.Count("Remove(path: "), 1);
    const auto fsp = Listed("fsp");
    EXPECT_EQ(fsp.size(), 10u); // Old not seen, S0..S8 sent
    EXPECT_EQ(fsp.front(), "Old 10");
    EXPECT_EQ(Listed("fwt"), (std::vector<std::string>{"W0 1536", "W1 1536"}));
}

INSTANTIATE_TEST_SUITE_P(Transports, UnitContentOverLinkTest, ::testing::Values(Transport::Tcp, Transport::Usb),
                         [](const ::testing::TestParamInfo<Transport>& info) {
                             return std::string(TransportName(info.param));
                         });

TEST(SendToHardwareElementTest, ParameterFromTheElementOrItsStyleAndKnownNamesOnly)
{
    Korvane::JuceKorvaneLib::DeclarativeUI::SShared shared([](const std::string& name) {
        return std::make_pair(name == "Osc1_SamplePath" ? 12 : -1, name == "Osc1_SamplePath");
    });
    auto style = Korvane::ParseXmlString(R"(<style paramid="Osc1_SamplePath"/>)", false);
    shared.mStyles["send-style"] = style->mRoot;
    ParamHost host;
    const struct
    {
        const char* element;
        bool built;
    } cases[] = {
        {R"(<sendtohw paramid="Osc1_SamplePath"/>)", true},
        {R"(<sendtohw predefined-style="send-style"/>)", true},
        {R"(<sendtohw/>)", false},
        {R"(<sendtohw paramid="Unknown"/>)", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.element);
        auto doc = Korvane::ParseXmlString(c.element, false);
        std::unique_ptr<SendToHardware> action;
        try
        {
            action = SendToHardware::Create(doc->mRoot, "send", host, shared);
        }
        catch (const std::exception&)
        {
        }
        ASSERT_EQ(action != nullptr, c.built);
        if (!action)
            continue;
        EXPECT_EQ(action->GetListenerName(), "send");
        SignalSlotEntry entry;
        EXPECT_TRUE(action->GetSlot("SendPath", entry));
        EXPECT_FALSE(action->GetSlot("Send", entry));
        EXPECT_FALSE(action->GetSignal("TransferFailed", entry));
    }
}

