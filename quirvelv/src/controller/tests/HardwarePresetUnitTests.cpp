// The product's hardware preset browser of a controller built in this
// program, synchronised with the simulated unit on the virtual USB link:
// single-slot transfers, the jobs of all 512 slots with their progress and
// Cancel, and the road of a bank: the unit backed up into a bank, a slot
// changed in it, the bank written back under the "Synchronization" popup and
// the slot read back from the unit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "MultiInstanceManagerImpl.h"
#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "browser/QuirvelHardwarePresetsController.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "InProcessTestSupport.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/StandardPaths.h"
#include "hwstorage/StorageController.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testsupport/WaitFor.h"
#include "unitsim/testsupport/UnitSimProcess.h"

using namespace Korvane;
using Korvane::HwVstTools::MultiInstanceManagerImpl;
using Korvane::Quirvel::HardwarePresetSlot;
using Korvane::Quirvel::QuirvelController;
using Korvane::Quirvel::QuirvelPresetBrowserController;
using Korvane::Quirvel::SlotJobProgress;
using Korvane::TestSupport::WaitFor;
using Korvane::UnitSim::Testing::UnitSimProcess;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t kProductId = 0x0602;

// The synchronization popup of the editor, as the jobs see it: what they
// reported, and a Cancel the test presses.
class RecordingProgress
{
public:
    void Open(const std::string& m, std::function<void()> c)
    {
        std::lock_guard<std::mutex> lock(mutex);
        message = m;
        cancel = std::move(c);
        open = true;
    }
    void SetProgress(float fraction)
    {
        std::lock_guard<std::mutex> lock(mutex);
        highest = std::max(highest, fraction);
        ++reports;
    }
    void Close() { open = false; }

    std::mutex mutex;
    std::string message;
    std::function<void()> cancel;
    std::atomic<bool> open{false};
    float highest = 0.0f;
    int reports = 0;
};

// The hardware presets view as the model sees it: what it was told.
class RecordingView : public Quirvel::IHardwarePresetsView
{
public:
    void RefreshSlotItem(uint16_t) override { ++refreshes; }
    void SelectSlot(int32_t slot) override { selected = slot; }
    void ShowBank(const std::string& name) override { bank = name; }
    void ShowMessage(const std::string& title, const std::string& text) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back(title + ": " + text);
    }
    void LoadHardwarePresets() override { ++loads; }
    void AskToContinue(const std::string& title, const std::string& text, std::function<void()> onYes) override
    {
        question = title + ": " + text;
        yes = std::move(onYes);
    }
    void ShowTransfer(int direction, std::function<void()> onCancel) override
    {
        transfers.push_back(direction);
        cancel = std::move(onCancel);
    }
    void SetTransferProgress(float fraction) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        progress.push_back(fraction);
    }
    void EndTransfer() override { ++ends; }
    int32_t GetCurrentSlot() const override { return current; }
    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }
    std::vector<float> Progress()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return progress;
    }

    std::atomic<int> refreshes{0};
    std::atomic<int> loads{0};
    int32_t selected = 0;
    std::string bank = "?";
    std::mutex mutex;
    std::vector<std::string> messages;
    std::string question;
    std::function<void()> yes;
    std::vector<int> transfers;
    std::function<void()> cancel;
    std::vector<float> progress;
    std::atomic<int> ends{0};
    int32_t current = -1;
};

JuceKorvaneLib::PresetData UnitPreset(const std::string& name)
{
    JuceKorvaneLib::PresetData preset = Quirvel::MakeInitPreset();
    preset.mId.mName = name;
    preset.mId.mPack = "Unit";
    // The unit takes a record as a preset once it holds values.
    preset.mParameters["Osc1_Type"] = 0.1f;
    return preset;
}

class HardwarePresetUnitTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Quirvel::Testing::UseInProcessEnvironment(); }

    void SetUp() override
    {
        UnitSimProcess::Options options;
        options.productId = kProductId;
        options.serialNumber = "QVHWPRESET" + std::to_string(::getpid());
        options.extraArguments = {"--firmware", "5.0.7"};
        unit = std::make_unique<UnitSimProcess>(options);
        ASSERT_TRUE(unit->Start());
        unitId = {kProductId, options.serialNumber, Pansync::ConnectionType::USB};
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512));
        browser = controller->FindPresetBrowserController();
        ASSERT_NE(browser, nullptr);
        std::error_code error;
        std::filesystem::remove_all(browser->GetBankStore().GetBanksFolder(), error);
    }
    void TearDown() override
    {
        rig.reset();
        if (unit)
            unit->Stop();
        unit.reset();
    }

    static MultiInstanceManagerImpl& Manager() { return MultiInstanceManagerImpl::GetInstance(); }

    bool Sync()
    {
        if (!WaitFor([&] { return Manager().GetConnections().count(unitId) != 0; }, 10000ms))
            return false;
        controller->SetCurrentConnection(unitId);
        if (Manager().RequestConnection(controller, unitId).expired())
            return false;
        if (!WaitFor([&] { return browser->IsHardwareSynchronised(); }, 20000ms))
            return false;
        // The link's synchronisation reads the unit's slots into the mirror.
        return WaitFor([&] { return browser->GetLoadingState() == 2; }, 60000ms);
    }

    // Runs the work as a command of the queue (its worker thread) and waits.
    template <typename F>
    auto OnQueue(F work, std::chrono::seconds limit = 120s)
    {
        using Result = decltype(work());
        auto promise = std::make_shared<std::promise<Result>>();
        auto future = promise->get_future();
        controller->GetCommandQueue().Add(
            "Test", [promise, work](Quirvel::Hardware::CommandQueue&) { promise->set_value(work()); }, -100);
        EXPECT_EQ(future.wait_for(limit), std::future_status::ready);
        return future.get();
    }

    // The names of the commands the queue starts while this exists.
    struct StartedCommands
    {
        explicit StartedCommands(Quirvel::Hardware::CommandQueue& queue)
            : watch(queue.CommandStarted.connect([this](std::string_view name, uint64_t) {
                  std::lock_guard<std::mutex> lock(mutex);
                  names.emplace_back(name);
              }))
        {
        }
        std::vector<std::string> Names()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return names;
        }

        std::mutex mutex;
        std::vector<std::string> names;
        boost::signals2::scoped_connection watch;
    };

    // Keeps the queue's worker in a command "Hold" (priority 100) until the
    // promise is kept.
    std::promise<void> HoldQueue()
    {
        std::promise<void> release;
        auto released = release.get_future().share();
        controller->GetCommandQueue().Add("Hold", [released](Quirvel::Hardware::CommandQueue&) { released.wait(); },
                                          100);
        return release;
    }

    // The unit's value of a hardware parameter ("int N").
    std::string UnitParam(const char* id) const
    {
        const auto lines = unit->Command(std::string("param-get ") + id);
        return lines.empty() ? std::string() : lines.front();
    }
    static std::string SlotValue(int slot) { return "int " + std::to_string(std::lround(slot / 511.0 * 32767.0)); }

    // A synchronization popup that records what the jobs report.
    static Quirvel::SlotJobPopup RecordingPopups(RecordingProgress*& popup)
    {
        auto progress = std::make_shared<RecordingProgress>();
        popup = progress.get();
        return Quirvel::SlotJobPopup{
            [progress](const std::string& message, std::function<void()> cancel) {
                progress->Open(message, std::move(cancel));
            },
            [progress](float fraction) { progress->SetProgress(fraction); }, [progress] { progress->Close(); }};
    }

    // The unit backed up under the popup; the new bank's name.
    std::optional<std::string> BackUp(const Quirvel::SlotJobPopup& popups)
    {
        auto backedUp = std::make_shared<std::promise<std::optional<std::string>>>();
        auto future = backedUp->get_future();
        browser->QueueBackupUnit(popups, [backedUp](std::optional<std::string> name) { backedUp->set_value(name); });
        if (future.wait_for(240s) != std::future_status::ready)
        {
            ADD_FAILURE() << "the backup did not end";
            return std::nullopt;
        }
        return future.get();
    }

    // A bank saved on disk whose 512 slots all hold the preset; its name.
    std::string SaveFullBank(const std::string& name, const std::string& preset)
    {
        Quirvel::HardwarePresetSet set;
        for (uint16_t slot = 0; slot < 512; ++slot)
            set.Set(slot, {UnitPreset(preset), false});
        const auto bank = browser->GetBankStore().SaveBank(name, set);
        EXPECT_TRUE(bank);
        return bank.value_or(name);
    }

    // The name of the instance's current preset.
    std::string InstancePreset() const
    {
        std::string name;
        stubengine::OnMessageThread([&] { name = controller->GetCurrentPresetData().mId.mName; });
        return name;
    }

    std::unique_ptr<UnitSimProcess> unit;
    Pansync::ConnectionId unitId;
    QuirvelController* controller = nullptr;
    QuirvelPresetBrowserController* browser = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
};

} // namespace

TEST_F(HardwarePresetUnitTest, WithoutALinkDownloadsGiveThePlaceholderAndNothingReachesTheUnit)
{
    stubengine::LogLines log({{"comm", kLogDebug}});
    const HardwarePresetSlot slot = browser->DownloadPreset(5, false);
    EXPECT_TRUE(slot.isInit);
    EXPECT_EQ(slot.preset.mId.mName, "Init");
    EXPECT_EQ(slot.preset.mId.mPack, "User");
    EXPECT_EQ(slot.preset.mId.mType, "Bass");
    EXPECT_EQ(slot.preset.mId.mSoundDesigner, "User");
    EXPECT_EQ(slot.preset.mId.mInstrumentId, 66);
    EXPECT_EQ(log.Count("Preset transfer failed"), 0);
    EXPECT_FALSE(browser->WritePresetToQuirvel(5, false));
    EXPECT_FALSE(browser->ReadAllSlots(true, {}));
    EXPECT_EQ(browser->GetLoadingState(), 0);
}

// A sample chosen in the plug-in goes to the unit with the preset that plays
// it: such a preset names its file only under the description's sample
// parameter, and its transfer carries the file and names it for the unit.
TEST_F(HardwarePresetUnitTest, ASampleChosenInThePluginTravelsWithItsPresetToTheUnit)
{
    using Quirvel::Hardware::ContentKind;
    ASSERT_TRUE(Sync());
    WrapperLib::SamplesManager* samples = controller->GetSlotSamplesManager(0);
    ASSERT_NE(samples, nullptr);
    const Quirvel::Hardware::LocalPath local(ContentKind::Sample, false, "Pluck");
    const std::filesystem::path file = std::filesystem::path(samples->GetRootFolder()) / local.GetPath();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(4096, '\x22');
    JuceKorvaneLib::PresetData preset = UnitPreset("Plucked");
    preset.mParameters["Osc1_Type"] = 16.5f / 24.0f;  // a sample engine
    JuceKorvaneLib::ISamplesManager::AudioSample record;
    record.SetPath(local.GetPath().generic_string());
    preset.mDataParameters["Osc1_Sample"] = JuceKorvaneLib::ISamplesManager::SerializeAudioSample(record);
    const Quirvel::Hardware::RemotePath remote(ContentKind::Sample, "Pluck");
    ASSERT_FALSE(OnQueue([&] { return controller->GetStorageController().ExistsOnRemote(remote); }));
    ASSERT_FALSE(OnQueue([&] { return browser->TransferPresetToHardwareAsync(5, preset); }));
    EXPECT_TRUE(OnQueue([&] { return controller->GetStorageController().ExistsOnRemote(remote); }));
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

// A name longer than the unit's 13 bytes reaches the unit cut to them, not
// replaced by "Error", and comes back into the plug-in as the unit holds it.
TEST_F(HardwarePresetUnitTest, ANameTooLongForTheUnitArrivesCutToThirteenBytes)
{
    ASSERT_TRUE(Sync());
    const std::string name = "Fifteen letter!";
    ASSERT_EQ(name.size(), 15u);
    constexpr uint16_t kSlot = 0x0102;
    ASSERT_FALSE(OnQueue([&] { return browser->TransferPresetToHardwareAsync(kSlot, UnitPreset(name)); }));
    // The unit keeps a slot's record under its index, low byte first.
    std::ifstream stored(std::filesystem::path(unit->GetOptions().storageFolder) / "resources" / "preset" /
                             std::string("\x02\x01"),
                         std::ios::binary);
    ASSERT_TRUE(stored.good());
    const std::string record((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    ASSERT_GE(record.size(), 22u);
    const std::string field = record.substr(8, 14);
    EXPECT_EQ(field.substr(0, field.find('\0')), name.substr(0, 13));
    EXPECT_EQ(browser->DownloadPresetToMirror(kSlot, false).preset.mId.mName, name.substr(0, 13));
}

TEST_F(HardwarePresetUnitTest, TheLinksStatesReadTheUnitsSlotsOrEmptyTheMirror)
{
    ASSERT_TRUE(Sync());
    ASSERT_FALSE(OnQueue([&] { return browser->TransferPresetToHardwareAsync(7, UnitPreset("Pad")); }));
    auto& model = browser->GetHardwarePresetsController();
    // The preset browser of an editor, to see it refreshed.
    std::unique_ptr<JuceKorvaneLib::PresetBrowser> presetBrowser;
    stubengine::OnMessageThread([&] {
        presetBrowser = std::make_unique<JuceKorvaneLib::PresetBrowser>("browser", *controller->GetPresetManager());
        browser->SetBrowserComponent(presetBrowser.get());
    });
    Quirvel::HardwarePresetSet bankSet;
    bankSet.Set(3, {UnitPreset("Bank Lead"), false});
    ASSERT_TRUE(browser->GetBankStore().SaveBank("Shown", bankSet));
    RecordingView view;

    const struct
    {
        const char* what;
        int32_t state;
        bool withView;
        bool bankShown;
        const char* slot7; // the mirror's slot 7 afterwards
        int32_t loadingState;
        int viewLoads;         // reads the view was asked for
        bool browserRefreshed; // the preset browser asked to refresh
        bool stillFromUnit;    // the marks of a preset from the unit kept
    } cases[] = {
        {"synchronised, no view: read here", 1, false, false, "Pad", 2, 0, false, true},
        {"connecting: emptied", 0, false, false, "Init", 0, 0, true, false},
        {"synchronised, a view: it reads", 1, true, false, "Init", 0, 1, false, true},
        {"lost with a bank shown: emptied, marks kept", 2, false, true, "Init", 0, 0, false, true},
        {"lost: emptied", 2, true, false, "Init", 0, 0, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        stubengine::OnMessageThread([&] {
            model.SetView(c.withView ? &view : nullptr);
            browser->SelectBank(c.bankShown ? "Shown" : "");
        });
        browser->MarkLoadedFromHardware(false);
        browser->SetLoadingState(0);
        browser->GetHardwarePresets().Set(7, {UnitPreset("Stale"), false});
        view.loads = 0;
        const int32_t refreshes = browser->GetRefreshRequestCount();

        browser->OnStateChanged(c.state);
        if (c.state == 1 && !c.withView)
        {
            ASSERT_TRUE(WaitFor([&] { return browser->GetLoadingState() == 2; }, 60000ms));
        }
        // What the change posted to the message thread has run.
        stubengine::OnMessageThread([] {});
        stubengine::OnMessageThread([] {});

        if (c.state == 1 && c.withView)
        {
            EXPECT_EQ(browser->GetHardwarePresets().Get(7).preset.mId.mName, "Stale");
        }
        else
        {
            EXPECT_EQ(browser->GetHardwarePresets().Get(7).preset.mId.mName, c.slot7);
            EXPECT_EQ(browser->GetHardwarePresets().Get(7).isInit, std::string(c.slot7) == "Init");
        }
        EXPECT_EQ(browser->GetLoadingState(), c.loadingState);
        EXPECT_EQ(view.loads.load(), c.viewLoads);
        EXPECT_EQ(browser->GetRefreshRequestCount() > refreshes, c.browserRefreshed);
        EXPECT_EQ(browser->IsLoadedFromHardware(), c.stillFromUnit);
        // The model shows the shown set: the bank's slot 3, else the mirror's slot 7.
        if (c.bankShown)
        {
            EXPECT_EQ(model.GetSummary(3).name, "Bank Lead");
        }
        else if (!(c.state == 1 && c.withView))
        {
            EXPECT_EQ(model.GetSummary(7).name, c.slot7);
        }
    }
    stubengine::OnMessageThread([&] {
        model.SetView(nullptr);
        browser->SelectBank("");
        browser->SetBrowserComponent(nullptr);
        presetBrowser.reset();
    });

    // The link lost while its read runs: the read stops and leaves the
    // mirror unread, so that the next synchronisation reads it again.
    browser->OnStateChanged(1);
    ASSERT_TRUE(WaitFor([&] { return browser->GetLoadingState() == 1; }, 10000ms));
    browser->OnStateChanged(2);
    auto ended = std::make_shared<std::promise<void>>();
    browser->QueueJob("Test", -100, [ended] { ended->set_value(); }); // after the read
    ASSERT_EQ(ended->get_future().wait_for(60s), std::future_status::ready);
    EXPECT_EQ(browser->GetLoadingState(), 0);
    EXPECT_TRUE(browser->GetHardwarePresets().IsInit(7));

    // Over the link itself: the unit gone, then back, is read again unasked.
    ASSERT_TRUE(unit->Restart());
    ASSERT_TRUE(WaitFor([&] { return Sync(); }, 60000ms));
    EXPECT_EQ(browser->GetHardwarePresets().Get(7).preset.mId.mName, "Pad");
    EXPECT_EQ(model.GetSummary(7).name, "Pad");
}

TEST_F(HardwarePresetUnitTest, AnUndoOrRedoOfALoadReachesTheUnitWhateverTheLoadMarksSay)
{
    ASSERT_TRUE(Sync());
    auto* manager = controller->GetPresetManager();
    ASSERT_NE(manager, nullptr);
    const auto editBuffer = [&] {
        return OnQueue([&] {
            JuceKorvaneLib::PresetData record;
            return controller->RetrievePreset(QuirvelController::kEditBufferIndex, record) ? record.mId.mName
                                                                                             : std::string("?");
        });
    };
    const auto settled = [&](uint64_t before) {
        return WaitFor([&] { return browser->GetTransfersDone() > before && !browser->IsHardwareTransfer(); },
                       20000ms);
    };
    for (const char* name : {"First", "Second"})
    {
        const uint64_t before = browser->GetTransfersDone();
        stubengine::OnMessageThread([&] {
            JuceKorvaneLib::PresetData preset = UnitPreset(name);
            JuceKorvaneLib::PresetLoadRequest request;
            request.setIndex = 1;
            manager->LoadPreset(preset, request, 0);
        });
        ASSERT_TRUE(settled(before)) << name;
        // Each load is its own step of the history.
        std::this_thread::sleep_for(300ms);
    }
    ASSERT_EQ(editBuffer(), "Second");
    auto& undo = controller->GetUndoSystem();
    ASSERT_GE(undo.GetTransactionCount(), 2);

    const struct
    {
        const char* what;
        bool undoStep;
        const char* sent;
    } cases[] = {{"undo", true, "First"}, {"redo", false, "Second"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The marks of a preset that came from the unit's edit buffer: a
        // load would neither go back to the unit nor drop them.
        browser->MarkLoadedFromHardware(false);
        const uint64_t before = browser->GetTransfersDone();
        stubengine::OnMessageThread([&] {
            if (c.undoStep)
                undo.Undo();
            else
                undo.Redo();
        });
        ASSERT_TRUE(settled(before));
        EXPECT_EQ(editBuffer(), c.sent);
        EXPECT_FALSE(browser->IsLoadedFromHardware());
    }
}

TEST_F(HardwarePresetUnitTest, SingleSlotsTravelBothWaysAndAnInitSlotIsErased)
{
    ASSERT_TRUE(Sync());
    // From the queue's worker it runs at once (false: not queued).
    EXPECT_FALSE(OnQueue([&] { return browser->TransferPresetToHardwareAsync(3, UnitPreset("Pad")); }));
    const HardwarePresetSlot read = browser->DownloadPresetToMirror(3, false);
    EXPECT_FALSE(read.isInit);
    EXPECT_EQ(read.preset.mId.mName, "Pad");
    EXPECT_EQ(browser->GetHardwarePresets().Get(3).preset.mId.mName, "Pad");
    // A slot the unit never held reads as the placeholder.
    EXPECT_TRUE(browser->DownloadPreset(4, false).isInit);

    // The mirror's slot becomes a placeholder: writing it erases the slot.
    browser->GetHardwarePresets().Set(3, Quirvel::MakeInitSlot());
    EXPECT_TRUE(OnQueue([&] { return browser->WritePresetToQuirvel(3, false); }));
    EXPECT_EQ(UnitParam("0x7017"), SlotValue(3));

    const struct
    {
        uint16_t slot;
    } loads[] = {{511}, {0}, {256}};
    for (const auto& c : loads)
    {
        browser->LoadPresetOnHardware(c.slot, false);
        EXPECT_TRUE(WaitFor([&] { return UnitParam("0x7014") == SlotValue(c.slot); }, 10000ms)) << c.slot;
    }
    EXPECT_EQ(SlotValue(511), "int 32767");
    // Asked with a refresh, the unit's edit buffer (now the slot's preset)
    // then comes into the instance.
    ASSERT_FALSE(OnQueue([&] { return browser->TransferPresetToHardwareAsync(2, UnitPreset("Lead")); }));
    ASSERT_NE(InstancePreset(), "Lead");
    browser->LoadPresetOnHardware(2, true);
    EXPECT_TRUE(WaitFor([&] { return InstancePreset() == "Lead"; }, 20000ms)) << InstancePreset();
    EXPECT_TRUE(controller->WaitForStateRequest(10000));
    browser->LoadPresetOnHardware(256, false);
    EXPECT_TRUE(WaitFor([&] { return UnitParam("0x7014") == SlotValue(256); }, 10000ms));
    // No slot (0xFFFF, the -1 of a slot number) asks the unit for nothing.
    browser->LoadPresetOnHardware(Quirvel::IHardwarePresetBrowser::kNoHardwareIndex, false);
    EXPECT_FALSE(browser->WritePresetToQuirvel(Quirvel::IHardwarePresetBrowser::kNoHardwareIndex, false));
    EXPECT_TRUE(browser->DownloadPreset(Quirvel::IHardwarePresetBrowser::kNoHardwareIndex, false).isInit);
    EXPECT_EQ(UnitParam("0x7014"), SlotValue(256));
}

TEST_F(HardwarePresetUnitTest, ANewerTransferOfASlotCancelsTheOlderOneStillWaiting)
{
    ASSERT_TRUE(Sync());
    stubengine::LogLines log({{"comm", kLogDebug}});
    // The queue is held by a command until both transfers are queued.
    std::promise<void> release;
    auto released = release.get_future().share();
    controller->GetCommandQueue().Add("Hold", [released](Quirvel::Hardware::CommandQueue&) { released.wait(); }, 100);
    EXPECT_TRUE(browser->TransferPresetToHardwareAsync(6, UnitPreset("Older")));
    EXPECT_TRUE(browser->TransferPresetToHardwareAsync(6, UnitPreset("Newer")));
    release.set_value();
    OnQueue([] { return true; });
    EXPECT_EQ(log.Count("Cancelled transfer of preset Older"), 1);
    EXPECT_EQ(log.Count("Cancelled transfer of preset Newer"), 0);
    EXPECT_EQ(browser->DownloadPreset(6, false).preset.mId.mName, "Newer");
}

// A slot written while the queue is busy waits for its turn: that is no
// failure. A write that cannot be done is one: without a link, and when the
// unit is gone by the time the queued write runs.
TEST_F(HardwarePresetUnitTest, AWriteWaitingInTheQueueIsNoFailureButAWriteThatCannotBeDoneIs)
{
    const std::string failed = "Writing preset to Quirvel failed";
    {
        stubengine::LogLines log({{"comm", kLogDebug}});
        browser->UpdatePreset(5, HardwarePresetSlot{UnitPreset("Nowhere"), false});
        EXPECT_FALSE(browser->WritePresetToQuirvel(5, false));
        EXPECT_EQ(log.Count(failed), 1);
    }
    ASSERT_TRUE(Sync());
    const auto holdQueue = [&] {
        auto release = std::make_shared<std::promise<void>>();
        auto released = release->get_future().share();
        controller->GetCommandQueue().Add("Hold", [released](Quirvel::Hardware::CommandQueue&) { released.wait(); },
                                          100);
        return release;
    };
    {
        stubengine::LogLines log({{"comm", kLogDebug}});
        auto release = holdQueue();
        browser->UpdatePreset(5, HardwarePresetSlot{UnitPreset("Queued"), false});
        EXPECT_EQ(log.Count(failed), 0);
        release->set_value();
        OnQueue([] { return true; });
        EXPECT_EQ(log.Count(failed), 0);
        EXPECT_EQ(log.Count("Cannot send preset"), 0);
        EXPECT_EQ(browser->DownloadPreset(5, false).preset.mId.mName, "Queued");
    }
    {
        stubengine::LogLines log({{"comm", kLogDebug}});
        auto release = holdQueue();
        browser->UpdatePreset(6, HardwarePresetSlot{UnitPreset("Too Late"), false});
        EXPECT_EQ(log.Count(failed), 0);
        unit->Stop();
        release->set_value();
        EXPECT_TRUE(WaitFor([&] { return log.Count(failed) == 1; }, 30000ms));
        EXPECT_EQ(log.Count("Cannot send preset"), 1);
    }
}

// The instance's preset sent to the unit's edit buffer takes part in the
// same cancelling: while the queue is busy, a newer send cancels an older
// send or an older slot transfer, and only the newest preset reaches the
// unit.
TEST_F(HardwarePresetUnitTest, ASendOfTheCurrentPresetCancelsTheOlderTransferStillWaiting)
{
    ASSERT_TRUE(Sync());
    const auto editBuffer = [&] {
        return OnQueue([&] {
            JuceKorvaneLib::PresetData record;
            return controller->RetrievePreset(QuirvelController::kEditBufferIndex, record) ? record.mId.mName
                                                                                             : std::string("?");
        });
    };
    const struct
    {
        const char* what;
        bool olderToSlot;
        const char* older;
        const char* newer;
    } cases[] = {{"send after send", false, "Older Send", "Newer Send"},
                 {"send after slot transfer", true, "Older Slot", "Newest Send"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        stubengine::LogLines log({{"comm", kLogDebug}});
        const uint64_t before = browser->GetTransfersDone();
        std::promise<void> release;
        auto released = release.get_future().share();
        controller->GetCommandQueue().Add("Hold", [released](Quirvel::Hardware::CommandQueue&) { released.wait(); },
                                          100);
        if (c.olderToSlot)
            EXPECT_TRUE(browser->TransferPresetToHardwareAsync(8, UnitPreset(c.older)));
        else
            browser->TransferPresetToHardware(UnitPreset(c.older));
        browser->TransferPresetToHardware(UnitPreset(c.newer));
        EXPECT_TRUE(browser->IsHardwareTransfer());
        release.set_value();
        ASSERT_TRUE(WaitFor([&] { return browser->GetTransfersDone() > before && !browser->IsHardwareTransfer(); },
                            20000ms));
        OnQueue([] { return true; });
        EXPECT_EQ(browser->GetTransfersDone(), before + 1);
        EXPECT_TRUE(browser->GetLastTransferResult());
        EXPECT_EQ(log.Count(std::string("Cancelled transfer of preset ") + c.older), 1);
        EXPECT_EQ(log.Count(std::string("Cancelled transfer of preset ") + c.newer), 0);
        EXPECT_EQ(editBuffer(), c.newer);
        if (c.olderToSlot)
        {
            EXPECT_NE(browser->DownloadPreset(8, false).preset.mId.mName, c.older);
        }
    }
}

// A background task that tells its outcome: its success or its failure
// continuation follows on the message thread, and none when it has none.
TEST_F(HardwarePresetUnitTest, ABackgroundTaskPostsTheContinuationOfItsOutcome)
{
    const struct
    {
        bool result;
        bool withFailure;
        const char* expected;
    } cases[] = {{true, true, "success"}, {false, true, "failure"}, {false, false, ""}};
    for (const auto& c : cases)
    {
        auto seen = std::make_shared<std::vector<std::string>>();
        auto ended = std::make_shared<std::atomic<bool>>(false);
        std::function<void()> onFailure;
        if (c.withFailure)
            onFailure = [seen] {
                seen->push_back(juce::MessageManager::existsAndIsCurrentThread() ? "failure" : "failure off thread");
            };
        browser->RunInBackground(
            [result = c.result, ended] {
                ended->store(true);
                return result;
            },
            [seen] {
                seen->push_back(juce::MessageManager::existsAndIsCurrentThread() ? "success" : "success off thread");
            },
            onFailure);
        ASSERT_TRUE(WaitFor([&] { return ended->load(); }, 10000ms));
        // The continuation, when there is one, is posted before the task's
        // thread ends: a round on the message thread after it has run.
        std::vector<std::string> got;
        ASSERT_TRUE(WaitFor(
            [&] {
                stubengine::OnMessageThread([&] { got = *seen; });
                return !got.empty() || std::string(c.expected).empty();
            },
            10000ms));
        stubengine::OnMessageThread([] {});
        stubengine::OnMessageThread([&] { got = *seen; });
        const std::vector<std::string> expected =
            std::string(c.expected).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected};
        EXPECT_EQ(got, expected) << c.result << c.withFailure;
    }
}

// The sample of the instance's preset sent to the edit buffer goes to the
// unit's temporary area; a slot's sample to the unit's own. A send cancelled
// by a newer transfer ends its mark, so a slot written next keeps its sample
// in the unit's own area, while a newer send keeps the mark for itself.
TEST_F(HardwarePresetUnitTest, ACancelledSendOfTheCurrentPresetLeavesTheNextSlotsSampleInTheUnitsOwnArea)
{
    using Quirvel::Hardware::ContentKind;
    ASSERT_TRUE(Sync());
    WrapperLib::SamplesManager* samples = controller->GetSlotSamplesManager(0);
    ASSERT_NE(samples, nullptr);
    std::vector<std::filesystem::path> files;
    const auto withSample = [&](const std::string& presetName, const std::string& sample) {
        const Quirvel::Hardware::LocalPath local(ContentKind::Sample, false, sample);
        const std::filesystem::path file = std::filesystem::path(samples->GetRootFolder()) / local.GetPath();
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << std::string(4096, '\x33');
        files.push_back(file);
        JuceKorvaneLib::PresetData preset = UnitPreset(presetName);
        preset.mParameters["Osc1_Type"] = 16.5f / 24.0f; // a sample engine
        JuceKorvaneLib::ISamplesManager::AudioSample record;
        record.SetPath(local.GetPath().generic_string());
        preset.mDataParameters["Osc1_Sample"] = JuceKorvaneLib::ISamplesManager::SerializeAudioSample(record);
        return preset;
    };
    const auto onUnit = [&](const Quirvel::Hardware::RemotePath& path) {
        return OnQueue([&] { return controller->GetStorageController().ExistsOnRemote(path); });
    };
    const struct
    {
        const char* what;
        bool newerToSlot;
        const char* sample;
        bool temporary;
    } cases[] = {{"slot write after a cancelled send", true, "Slot Pluck", false},
                 {"send after a cancelled send", false, "Sent Pluck", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        stubengine::LogLines log({{"comm", kLogDebug}});
        std::promise<void> release;
        auto released = release.get_future().share();
        controller->GetCommandQueue().Add("Hold", [released](Quirvel::Hardware::CommandQueue&) { released.wait(); },
                                          100);
        browser->TransferPresetToHardware(UnitPreset("Cancelled Send"));
        const JuceKorvaneLib::PresetData newer = withSample("Newer", c.sample);
        if (c.newerToSlot)
            EXPECT_TRUE(browser->TransferPresetToHardwareAsync(9, newer));
        else
            browser->TransferPresetToHardware(newer);
        release.set_value();
        ASSERT_TRUE(WaitFor([&] { return !browser->IsHardwareTransfer(); }, 20000ms));
        OnQueue([] { return true; });
        EXPECT_EQ(log.Count("Cancelled transfer of preset Cancelled Send"), 1);
        const Quirvel::Hardware::RemotePath own(ContentKind::Sample, c.sample);
        EXPECT_EQ(onUnit(own.Rebase(true)), c.temporary);
        EXPECT_EQ(onUnit(own), !c.temporary);
    }
    // With every send ended, a slot's sample goes to the unit's own area.
    const Quirvel::Hardware::RemotePath last(ContentKind::Sample, "Last Pluck");
    ASSERT_FALSE(OnQueue([&] { return browser->TransferPresetToHardwareAsync(10, withSample("Last", "Last Pluck")); }));
    EXPECT_TRUE(onUnit(last));
    EXPECT_FALSE(onUnit(last.Rebase(true)));
    for (const auto& file : files)
    {
        std::error_code ec;
        std::filesystem::remove(file, ec);
    }
}

// A transfer to the unit waits behind the commands that read or write whole
// banks and behind the loading of the unit's presets: the queue runs them in
// that order, whatever order they were asked in.
TEST_F(HardwarePresetUnitTest, TransfersWaitBehindTheBankJobsAndTheLoadingOfTheUnitsPresets)
{
    ASSERT_TRUE(Sync());
    StartedCommands started(controller->GetCommandQueue());
    std::promise<void> release = HoldQueue();

    const uint64_t before = browser->GetTransfersDone();
    browser->TransferPresetToHardware(UnitPreset("Behind"));
    controller->GetCommandQueue().Add(
        "Loading hardware presets", [](Quirvel::Hardware::CommandQueue&) {},
        QuirvelPresetBrowserController::kLoadingPriority);
    RecordingProgress* popup = nullptr;
    auto popups = RecordingPopups(popup);
    std::promise<void> backupEnded;
    browser->QueueBackupUnit(popups, [&](std::optional<std::string>) { backupEnded.set_value(); });
    // Cancelled before it starts: the backup ends at its first slot.
    ASSERT_TRUE(popup->open.load());
    ASSERT_TRUE(popup->cancel);
    popup->cancel();
    release.set_value();

    ASSERT_TRUE(WaitFor([&] { return browser->GetTransfersDone() > before && !browser->IsHardwareTransfer(); },
                        20000ms));
    EXPECT_EQ(backupEnded.get_future().wait_for(20s), std::future_status::ready);
    std::vector<std::string> order;
    for (const std::string& name : started.Names())
        if (name != "Hold" && name != "Test")
            order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"Downloading presets", "Loading hardware presets",
                                               QuirvelPresetBrowserController::kTransferCommandName}));
}

TEST_F(HardwarePresetUnitTest, ReadingAllSlotsReportsBelowOneAndStopsAtCancel)
{
    ASSERT_TRUE(Sync());
    ASSERT_FALSE(OnQueue([&] { return browser->TransferPresetToHardwareAsync(200, UnitPreset("Far")); }));

    int reports = 0;
    double highest = 0.0;
    SlotJobProgress progress{[&](double f) {
                                 ++reports;
                                 highest = std::max(highest, f);
                             },
                             [&] { return reports >= 100; }};
    EXPECT_FALSE(OnQueue([&] { return browser->ReadAllSlots(false, progress); }));
    EXPECT_EQ(reports, 100);
    EXPECT_EQ(browser->GetLoadingState(), 0);
    EXPECT_TRUE(browser->GetHardwarePresets().IsInit(200)); // never reached

    reports = 0;
    highest = 0.0;
    progress.cancelled = [] { return false; };
    EXPECT_TRUE(OnQueue([&] { return browser->ReadAllSlots(false, progress); }));
    EXPECT_EQ(reports, 512);
    EXPECT_LT(highest, 1.0);
    EXPECT_EQ(browser->GetLoadingState(), 2);
    EXPECT_TRUE(browser->HasHardwarePresets());
    EXPECT_EQ(browser->GetHardwarePresets().Get(200).preset.mId.mName, "Far");
}

TEST_F(HardwarePresetUnitTest, ABackupBankChangedAndWrittenBackUnderTheSynchronizationPopup)
{
    ASSERT_TRUE(Sync());
    ASSERT_FALSE(OnQueue([&] { return browser->TransferPresetToHardwareAsync(0, UnitPreset("Pad")); }));
    ASSERT_FALSE(OnQueue([&] { return browser->TransferPresetToHardwareAsync(9, UnitPreset("Bass")); }));
    // The rows learn of them (their names), as after the unit saved them; a
    // backup reads the slots that hold presets in full.
    (void)browser->DownloadPresetToMirror(0, true);
    (void)browser->DownloadPresetToMirror(9, true);

    RecordingProgress* popup = nullptr;
    auto popups = RecordingPopups(popup);

    const auto bank = BackUp(popups);
    ASSERT_TRUE(bank);
    EXPECT_EQ(bank->rfind("Backup ", 0), 0u);
    EXPECT_EQ(popup->message, "Reading presets from the Quirvel, please wait...");
    EXPECT_FALSE(popup->open.load());
    EXPECT_LT(popup->highest, 1.0f);

    // Slot 0 changes in the bank; slot 9 is emptied.
    browser->SelectBank(*bank);
    EXPECT_EQ(browser->GetSlot(9).preset.mId.mName, "Bass");
    browser->UpdatePreset(0, {UnitPreset("Lead"), false});
    browser->UpdatePreset(9, Quirvel::MakeInitSlot());

    std::promise<bool> written;
    browser->QueueWriteBank(*bank, popups, [&](bool ok) { written.set_value(ok); });
    auto writtenFuture = written.get_future();
    ASSERT_EQ(writtenFuture.wait_for(180s), std::future_status::ready);
    EXPECT_TRUE(writtenFuture.get());
    EXPECT_EQ(popup->message, "Writing presets to the Quirvel, please wait...");
    EXPECT_FALSE(popup->open.load());

    EXPECT_EQ(browser->DownloadPreset(0, false).preset.mId.mName, "Lead");
    // The emptied slot was erased on the unit (the last erase asked for is
    // the last slot's) and is a placeholder in the mirror.
    EXPECT_EQ(UnitParam("0x7017"), SlotValue(511));
    EXPECT_TRUE(browser->GetHardwarePresets().Get(9).isInit);
    EXPECT_EQ(browser->GetHardwarePresets().Get(0).preset.mId.mName, "Lead");
}

TEST_F(HardwarePresetUnitTest, CancelOfTheSynchronizationPopupStopsTheBankWriteBeforeTheNextSlot)
{
    ASSERT_TRUE(Sync());
    const std::string bank = SaveFullBank("Keys", "Keys");

    RecordingProgress* popup = nullptr;
    auto popups = RecordingPopups(popup);
    // Cancel once the unit holds slot 99.
    std::promise<bool> written;
    browser->QueueWriteBank(bank, popups, [&](bool ok) { written.set_value(ok); });
    ASSERT_TRUE(WaitFor(
        [&] {
            std::lock_guard<std::mutex> lock(popup->mutex);
            return popup->reports >= 100;
        },
        120000ms));
    {
        std::lock_guard<std::mutex> lock(popup->mutex);
        popup->cancel();
    }
    auto writtenFuture = written.get_future();
    ASSERT_EQ(writtenFuture.wait_for(60s), std::future_status::ready);
    EXPECT_FALSE(writtenFuture.get());
    EXPECT_FALSE(browser->DownloadPreset(99, false).isInit);
    EXPECT_TRUE(browser->DownloadPreset(511, false).isInit);
}

// A slot the unit refuses is one failure among the bank's slots: it is
// logged, the write goes on to the last slot and reports the failure.
TEST_F(HardwarePresetUnitTest, ABankWriteGoesPastASlotTheUnitRefusesAndLogsIt)
{
    ASSERT_TRUE(Sync());
    const std::string bank = SaveFullBank("Keys", "Keys");
    ASSERT_TRUE(unit->CommandOk("resource-refuse-preset 3"));
    RecordingProgress* popup = nullptr;
    auto popups = RecordingPopups(popup);
    stubengine::LogLines log({{"comm", kLogDebug}});
    std::promise<bool> written;
    browser->QueueWriteBank(bank, popups, [&](bool ok) { written.set_value(ok); });
    auto writtenFuture = written.get_future();
    ASSERT_EQ(writtenFuture.wait_for(240s), std::future_status::ready);
    EXPECT_FALSE(writtenFuture.get());
    EXPECT_EQ(log.Count("Writing preset to Quirvel failed"), 1);
    EXPECT_EQ(log.Count("Writing preset to Quirvel failed: slot 3 of bank Keys"), 1);
    EXPECT_FLOAT_EQ(popup->highest, 511.0f / 512.0f);
    EXPECT_FALSE(popup->open.load());
    ASSERT_TRUE(unit->CommandOk("resource-refuse-preset none"));
    EXPECT_TRUE(browser->DownloadPreset(3, false).isInit);
    EXPECT_EQ(browser->DownloadPreset(4, false).preset.mId.mName, "Keys");
    EXPECT_EQ(browser->DownloadPreset(511, false).preset.mId.mName, "Keys");
    // The mirror holds what the unit took.
    EXPECT_TRUE(browser->GetHardwarePresets().IsInit(3));
    EXPECT_EQ(browser->GetHardwarePresets().Get(511).preset.mId.mName, "Keys");
}

// A backup reads in full the slots that hold a preset and those not read
// yet; a slot read before and found empty is not read again. The load state
// of the mirror stays as it was.
TEST_F(HardwarePresetUnitTest, ABackupReadsEverySlotButThoseKnownToBeEmpty)
{
    ASSERT_TRUE(Sync());
    ASSERT_FALSE(OnQueue([&] { return browser->TransferPresetToHardwareAsync(5, UnitPreset("Pad")); }));
    ASSERT_FALSE(OnQueue([&] { return browser->TransferPresetToHardwareAsync(6, UnitPreset("Unseen")); }));
    // The mirror knows slot 5's name only, and slot 6 as the empty slot the
    // unit's read found.
    (void)browser->DownloadPresetToMirror(5, true);
    ASSERT_TRUE(browser->GetHardwarePresets().IsKnownInit(6));

    RecordingProgress* popup = nullptr;
    auto popups = RecordingPopups(popup);
    const auto backup = [&] {
        const auto name = BackUp(popups);
        EXPECT_TRUE(name);
        Quirvel::HardwarePresetSet saved;
        if (name)
            browser->GetBankStore().LoadBank(*name, saved, [](JuceKorvaneLib::PresetData&) {});
        return saved.Get(5).preset.mId.mName + "," + saved.Get(6).preset.mId.mName;
    };
    EXPECT_EQ(backup(), "Pad,Init");
    EXPECT_EQ(browser->GetLoadingState(), 2);
    EXPECT_FALSE(browser->GetHardwarePresets().Get(5).preset.mParameters.empty()); // read in full

    // The mirror emptied (not read): every slot is read.
    browser->ClearHardwarePresets();
    EXPECT_EQ(backup(), "Pad,Unseen");
    EXPECT_EQ(browser->GetLoadingState(), 0);
}

TEST_F(HardwarePresetUnitTest, AUnitRestartedDuringABankWriteReportsFailureAndKeepsTheSlotsWritten)
{
    ASSERT_TRUE(Sync());
    const std::string bank = SaveFullBank("Keys", "Keys");
    // The unit stops dead when the 20th stored chunk arrives.
    ASSERT_TRUE(unit->CommandOk("resource-restart-after store 20"));
    std::promise<bool> written;
    browser->QueueWriteBank(bank, {}, [&](bool ok) { written.set_value(ok); });
    auto writtenFuture = written.get_future();
    ASSERT_EQ(writtenFuture.wait_for(180s), std::future_status::ready);
    EXPECT_FALSE(writtenFuture.get());
    // The lost link clears the mirror of the unit.
    EXPECT_TRUE(WaitFor([&] { return browser->GetHardwarePresets().IsInit(0); }, 30000ms));
    EXPECT_EQ(browser->GetLoadingState(), 0);
    // The slots written before stay on the unit.
    ASSERT_TRUE(unit->Restart());
    ASSERT_TRUE(WaitFor([&] { return Sync(); }, 60000ms));
    EXPECT_EQ(browser->DownloadPreset(0, false).preset.mId.mName, "Keys");
}

TEST_F(HardwarePresetUnitTest, DroppedPresetsFillOnlyTheFreeSlotsInAscendingOrder)
{
    ASSERT_TRUE(Sync());
    auto& model = browser->GetHardwarePresetsController();
    RecordingView view;
    model.SetView(&view);
    // Only slots 5 and 300 are free.
    for (uint16_t slot = 0; slot < 512; ++slot)
        if (slot != 5 && slot != 300)
            browser->GetHardwarePresets().Set(slot, {UnitPreset("Taken"), false});
    model.RefreshSlots();

    model.AddDraggedPresets({UnitPreset("A"), UnitPreset("B"), UnitPreset("C")});
    ASSERT_TRUE(WaitFor([&] { return !view.Messages().empty(); }, 60000ms));
    EXPECT_EQ(view.Messages(), std::vector<std::string>{"Incomplete copy: There were not enough free slots to copy all the presets"});
    EXPECT_EQ(browser->DownloadPreset(5, false).preset.mId.mName, "A");
    EXPECT_EQ(browser->DownloadPreset(300, false).preset.mId.mName, "B");
    EXPECT_EQ(model.GetSummary(300).name, "B");
    EXPECT_FALSE(model.GetSummary(300).isInit);
    stubengine::OnMessageThread([&] { model.SetView(nullptr); });

    // A drop whose view has gone by the time it runs writes nothing.
    stubengine::LogLines log({{"gui", kLogDebug}});
    browser->GetHardwarePresets().Set(7, Quirvel::MakeInitSlot());
    model.RefreshSlots();
    model.AddDraggedPresets({UnitPreset("D")});
    OnQueue([] { return true; });
    EXPECT_EQ(log.Count("Hardware presets view disappeared !!"), 1);
    EXPECT_TRUE(model.GetSummary(7).isInit);
    EXPECT_TRUE(browser->DownloadPreset(7, false).isInit);
}

// The model's jobs are commands of the instance's command queue under the
// operation's name, and its browser guards them: counted while they wait,
// run while the browser lives, dropped unrun once it has gone.
TEST_F(HardwarePresetUnitTest, TheModelsJobsWaitOnTheCommandQueueAndGoWithTheirBrowser)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qv-modeljobs-" + std::to_string(::getpid()));
    for (const bool browserGone : {false, true})
    {
        stubengine::LogLines log({{"gui", kLogDebug}});
        StartedCommands started(controller->GetCommandQueue());
        std::promise<void> release = HoldQueue();

        std::unique_ptr<QuirvelPresetBrowserController> other;
        stubengine::OnMessageThread([&] {
            other = std::make_unique<QuirvelPresetBrowserController>(folder.string() + ".db3",
                                                                     controller->GetPresetManager(),
                                                                     std::vector<std::string>(), *controller);
        });
        const auto before = other->MarkJobs();
        // No view: the job, when it runs, logs that the view has gone.
        other->GetHardwarePresetsController().AddDraggedPresets({UnitPreset("A")});
        const auto waiting = other->MarkJobs();
        EXPECT_EQ(waiting.queued, before.queued + 1) << browserGone;
        EXPECT_EQ(waiting.ended, before.ended) << browserGone;
        if (browserGone)
            stubengine::OnMessageThread([&] { other.reset(); });
        release.set_value();
        OnQueue([] { return true; });
        if (!browserGone)
        {
            EXPECT_EQ(other->MarkJobs().ended, before.ended + 1);
            stubengine::OnMessageThread([&] { other.reset(); });
        }
        EXPECT_EQ(log.Count("Hardware presets view disappeared !!"), browserGone ? 0 : 1) << browserGone;
        const std::vector<std::string> names = started.Names();
        EXPECT_NE(std::find(names.begin(), names.end(), "Sending 1 presets"), names.end()) << browserGone;
    }
    std::error_code error;
    std::filesystem::remove_all(folder, error);
}

// "Init" over slots asks first; "Yes" puts the Init preset into each slot
// on the unit, in order, under the synchronization popup, and takes the
// view's current slot back into the instance. In a bank there is no popup.
TEST_F(HardwarePresetUnitTest, ResettingSlotsAsksThenReinitializesEachUnderTheSynchronizationPopup)
{
    ASSERT_TRUE(Sync());
    auto& model = browser->GetHardwarePresetsController();
    RecordingView view;
    for (const uint16_t slot : {3, 4, 5, 6, 8})
        browser->UpdatePreset(slot, {UnitPreset("Keys " + std::to_string(slot)), false});
    model.RefreshSlots();
    view.current = 8;
    stubengine::OnMessageThread([&] {
        model.SetView(&view);
        model.ResetSlots({});
    });
    EXPECT_TRUE(view.question.empty());

    const std::string tail = " with an init state. You will not be able to recover your preset. Do you want to continue?";
    stubengine::OnMessageThread([&] { model.ResetSlots({8}); });
    EXPECT_EQ(view.question, "Reset 1 preset: You will replace this preset" + tail);
    stubengine::OnMessageThread([&] { model.ResetSlots({3, 4, 5, 6}); });
    EXPECT_EQ(view.question, "Reset 4 presets: You will replace these presets" + tail);
    EXPECT_TRUE(view.transfers.empty()) << "the reset started before the answer";
    ASSERT_NE(InstancePreset(), "Keys 8");

    stubengine::OnMessageThread([&] { view.yes(); });
    ASSERT_TRUE(WaitFor([&] { return view.ends.load() == 1; }, 60000ms));
    EXPECT_EQ(view.transfers, std::vector<int>{1});
    EXPECT_EQ(view.Progress(), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    for (const uint16_t slot : {3, 4, 5, 6})
    {
        EXPECT_TRUE(model.GetSummary(slot).isInit) << slot;
        EXPECT_TRUE(browser->DownloadPreset(slot, false).isInit) << slot;
    }
    EXPECT_EQ(browser->DownloadPreset(8, false).preset.mId.mName, "Keys 8");
    EXPECT_TRUE(WaitFor([&] { return InstancePreset() == "Keys 8"; }, 20000ms)) << InstancePreset();

    // A bank's slot is reset in its file, without the popup.
    auto& store = browser->GetBankStore();
    Quirvel::HardwarePresetSet set;
    set.Set(2, {UnitPreset("Pad"), false});
    ASSERT_TRUE(store.SaveBank("Live", set));
    view.current = -1;
    stubengine::OnMessageThread([&] {
        model.LoadBank("Live");
        model.ReinitializeSlots({2});
    });
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(store.BankFolder("Live") / "3_Init.qrvx"); }, 60000ms));
    EXPECT_EQ(view.transfers, std::vector<int>{1});
    EXPECT_TRUE(WaitFor([&] { return view.ends.load() == 2; }, 60000ms));
    stubengine::OnMessageThread([&] {
        model.LoadBank("");
        model.SetView(nullptr);
    });
}

TEST_F(HardwarePresetUnitTest, ADropWritesTheDraggedSlotsAndNeverTheClipboard)
{
    ASSERT_TRUE(Sync());
    auto& model = browser->GetHardwarePresetsController();
    RecordingView view;
    model.SetView(&view);
    browser->GetHardwarePresets().Set(2, {UnitPreset("Keys"), false});
    model.RefreshSlots();
    model.SetClipboard({UnitPreset("Wrong")});

    // Nothing dragged out of the view: refused.
    EXPECT_FALSE(model.AddDraggedPresetsFromHW());
    ASSERT_EQ(view.Messages().size(), 1u);

    model.SetDraggedSlots({2}, true);
    ASSERT_TRUE(model.AddDraggedPresetsFromHW());
    // The first free slot is 0.
    EXPECT_TRUE(WaitFor([&] { return browser->DownloadPreset(0, false).preset.mId.mName == "Keys"; }, 60000ms));
    EXPECT_EQ(model.GetSummary(0).name, "Keys");
    EXPECT_EQ(view.Messages().size(), 1u);
    stubengine::OnMessageThread([&] { model.SetView(nullptr); });
}

TEST_F(HardwarePresetUnitTest, BankNamesFilesAndTheShownBank)
{
    auto& model = browser->GetHardwarePresetsController();
    auto& store = browser->GetBankStore();
    ASSERT_TRUE(store.CreateBank("My Backup"));
    ASSERT_TRUE(store.CreateBank("My Backup (1)"));
    model.RefreshBankNames();
    std::string name = "My Backup";
    model.MakeUniqueBankName(name);
    EXPECT_EQ(name, "My Backup (2)");

    // A bank shown: its slots are the summaries, a slot reset there is its file.
    Quirvel::HardwarePresetSet set;
    set.Set(4, {UnitPreset("Pad"), false});
    ASSERT_TRUE(store.SaveBank("Live", set));
    browser->SetCurrentHardwareIndex(7);
    model.LoadBank("Live");
    EXPECT_EQ(browser->GetCurrentHardwareIndex(), 0xFFFF);
    EXPECT_EQ(model.GetSummary(4).name, "Pad");
    EXPECT_EQ(browser->GetSelectedBank(), "Live");
    // Reading the shown bank again gives back its files over the bank set.
    browser->GetBankPresets().Set(4, Quirvel::MakeInitSlot());
    browser->LoadHWPresetsFromBank("Live");
    EXPECT_EQ(browser->GetBankPresets().Get(4).preset.mId.mName, "Pad");
    // The preset index walks the unit's mirror; a slot asked by number is
    // the shown bank's.
    const Quirvel::Hardware::IPresetBank& presetBank = controller->GetHardwarePresetState();
    EXPECT_EQ(presetBank.GetPreset(4).mId.mName, "Pad");
    EXPECT_EQ(browser->GetPreset(4).mId.mName, "Pad");
    EXPECT_EQ(presetBank.GetPresets().presets[4].mId.mName, "Init");
    // The browser is that bank too: the same records, the same lock.
    const Quirvel::Hardware::IPresetBank& browserBank = *browser;
    EXPECT_EQ(browserBank.GetPresets().count, 512u);
    EXPECT_EQ(browserBank.GetPresets().presets, presetBank.GetPresets().presets);
    EXPECT_EQ(&browserBank.GetPreset(4), &presetBank.GetPreset(4));
    {
        auto held = browserBank.LockPresets();
        ASSERT_TRUE(held.owns_lock());
        std::mutex* lock = held.mutex();
        held.unlock();
        EXPECT_EQ(presetBank.LockPresets().mutex(), lock);
    }
    // A slot of the bank loaded into the instance becomes the current slot,
    // selected in the view; the toolbar's steps select rows there too.
    RecordingView view;
    stubengine::OnMessageThread([&] {
        model.SetView(&view);
        browser->LoadHardwareSlotInPlugin(4);
    });
    EXPECT_EQ(browser->GetCurrentHardwareIndex(), 4);
    EXPECT_EQ(view.selected, 4);
    EXPECT_TRUE(WaitFor([&] { return InstancePreset() == "Pad"; }, 10000ms)) << InstancePreset();
    Quirvel::IHardwarePresetBrowser& toolbarView = *browser;
    stubengine::OnMessageThread([&] {
        toolbarView.SelectHardwareRow(9);
        EXPECT_EQ(view.selected, 9);
        model.SetView(nullptr);
    });
    model.InitSlot(4);
    EXPECT_TRUE(model.GetSummary(4).isInit);
    EXPECT_TRUE(std::filesystem::exists(store.BankFolder("Live") / "5_Init.qrvx"));
    EXPECT_FALSE(std::filesystem::exists(store.BankFolder("Live") / "5_Pad.qrvx"));
    browser->ClearLoadedFromHardware();
    model.LoadBank("");
    EXPECT_TRUE(browser->GetSelectedBank().empty());
    // With the unit shown, no bank is read into the bank set.
    browser->GetBankPresets().Set(4, Quirvel::MakeInitSlot());
    browser->LoadHWPresetsFromBank("Live");
    EXPECT_TRUE(browser->GetBankPresets().Get(4).isInit);
    // The unit selected is the source of the instance's preset too.
    EXPECT_TRUE(controller->GetHardwarePresetState().mLoadedFromHardwareSlot.load());

    // The toolbar's import of a backup archive makes a bank of it.
    const auto archive = store.GetBanksFolder().parent_path() / "live-backup.zip";
    ASSERT_TRUE(browser->ExportBackup(archive, "Live"));
    EXPECT_TRUE(toolbarView.ImportBackup(archive));
    EXPECT_EQ(store.ReadBankJson("Live (1)")->presets.size(), 512u);
    const auto listed = [&](const std::string& name) {
        const auto& names = model.GetBankNames();
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    EXPECT_FALSE(listed("Live (1)"));
    stubengine::OnMessageThread([&] { toolbarView.ReloadBackups(); });
    EXPECT_TRUE(listed("Live (1)"));
    EXPECT_FALSE(toolbarView.ImportBackup(store.BankJson("Live")));

    // Imported files by extension, in any case.
    const auto folder = store.GetBanksFolder() / "import";
    const struct
    {
        const char* file;
        bool read;
    } cases[] = {{"a.qrvx", true}, {"b.QRVX", true}, {"c.qrvx2", false}, {"d.txt", false}};
    for (const auto& c : cases)
    {
        ASSERT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(folder / c.file, UnitPreset("File")));
        JuceKorvaneLib::PresetData read;
        EXPECT_EQ(model.ReadHardwarePresetFile(folder / c.file, read), c.read) << c.file;
        if (c.read)
        {
            EXPECT_EQ(read.mId.mName, "File");
        }
    }
}

// The bank operations the views reach through the browser: a save takes the
// set that is shown, and the banks stay listed without regard to case.
TEST_F(HardwarePresetUnitTest, TheBrowsersBankOperationsSaveTheShownSetAndKeepTheListInOrder)
{
    auto& model = browser->GetHardwarePresetsController();
    const auto folder = [&](const std::string& bank) { return browser->GetBankStore().BankFolder(bank); };
    // The unit's mirror is shown: a save without a name is a new dated bank of it.
    browser->SetPreset(3, UnitPreset("Lead"));
    ASSERT_TRUE(browser->SaveBank(""));
    std::vector<std::string> banks = browser->ListBanks();
    ASSERT_EQ(banks.size(), 1u);
    EXPECT_EQ(banks[0].rfind("Backup ", 0), 0u) << banks[0];
    EXPECT_TRUE(std::filesystem::exists(folder(banks[0]) / "4_Lead.qrvx"));

    // A bank shown: a save of its name writes the bank set, not the mirror.
    ASSERT_TRUE(browser->CreateBank("beta"));
    model.LoadBank("beta");
    ASSERT_EQ(browser->GetSelectedBank(), "beta");
    browser->GetBankPresets().Set(4, {UnitPreset("Bass"), false});
    ASSERT_TRUE(browser->SaveBank("beta"));
    EXPECT_TRUE(std::filesystem::exists(folder("beta") / "5_Bass.qrvx"));
    EXPECT_FALSE(std::filesystem::exists(folder("beta") / "5_Init.qrvx"));
    EXPECT_TRUE(std::filesystem::exists(folder("beta") / "4_Init.qrvx"));
    model.LoadBank("");

    ASSERT_TRUE(browser->CreateBank("Gamma"));
    browser->RenameBank("Gamma", "alpha");
    EXPECT_TRUE(browser->DuplicateBankDirectory("alpha", "Delta"));
    EXPECT_FALSE(browser->DuplicateBankDirectory("alpha", "Delta"));
    EXPECT_TRUE(std::filesystem::is_directory(browser->MakeBankFolder("No JSON")));
    banks = browser->ListBanks();
    // The folder without its JSON is no bank.
    ASSERT_EQ(banks.size(), 4u);
    EXPECT_EQ(banks[0], "alpha");
    EXPECT_EQ(banks[1].rfind("Backup ", 0), 0u) << banks[1];
    EXPECT_EQ(std::vector<std::string>(banks.begin() + 2, banks.end()), (std::vector<std::string>{"beta", "Delta"}));
    EXPECT_TRUE(QuirvelPresetBrowserController::CompareBankNames("alpha", "Beta"));
    EXPECT_FALSE(QuirvelPresetBrowserController::CompareBankNames("Beta", "alpha"));
}

// A slot's value on the unit's slot commands: the step 1/511 as a 32-bit
// float times the slot, so the last slot is exactly 1.
TEST(HardwareSlotParamValue, TheLastSlotIsOneAndEachSlotIsItsStepsProduct)
{
    EXPECT_EQ(Quirvel::QuirvelController::SlotParamValue(0), 0.0f);
    EXPECT_EQ(Quirvel::QuirvelController::SlotParamValue(511), 1.0f);
    for (uint16_t slot = 0; slot < 512; ++slot)
        EXPECT_EQ(Quirvel::QuirvelController::SlotParamValue(slot), static_cast<float>(slot) * 0.0019569471f) << slot;
}
