// The command queue's indicator over the queue of a product controller built
// in this program and synchronised with the simulated unit on the virtual
// USB link: samples sent to the unit are shown by name while the queue runs
// them, with the count of those still waiting, and the indicator hides once
// the last one is done.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "InProcessTestSupport.h"
#include "MultiInstanceManagerImpl.h"
#include "QuirvelController.h"
#include "basictools/Resources.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/StandardPaths.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testsupport/WaitFor.h"
#include "ui/CommandQueueSpinner.h"
#include "unitsim/testsupport/UnitSimProcess.h"

namespace SpinnerUnitTest {

using namespace Korvane;
using Korvane::HwVstTools::MultiInstanceManagerImpl;
using Korvane::Quirvel::CommandQueueSpinner;
using Korvane::Quirvel::QuirvelController;
using Korvane::Quirvel::Hardware::CommandQueue;
using Korvane::TestSupport::WaitFor;
using Korvane::UnitSim::Testing::UnitSimProcess;
using namespace std::chrono_literals;

namespace {

// Given to the simulated unit and also used in the connection id the fixture looks for; the two
// must agree or Sync never finds the unit.
constexpr uint16_t kSpinnerUnitProductId = 0x0602;

class SpinnerUnitTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Quirvel::Testing::UseInProcessEnvironment(); }

    // The unit runs before the controller is made. The serial number carries the process id, so
    // test programs running side by side get different units: process 4321 looks for
    // QVSPINNER4321.
    void SetUp() override
    {
        UnitSimProcess::Options options;
        options.productId = kSpinnerUnitProductId;
        options.serialNumber = "QVSPINNER" + std::to_string(::getpid());
        options.extraArguments = {"--firmware", "5.0.7"};
        unit = std::make_unique<UnitSimProcess>(options);
        ASSERT_TRUE(unit->Start());
        unitId = {kSpinnerUnitProductId, options.serialNumber, Pansync::ConnectionType::USB};
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512));
    }
    void TearDown() override
    {
        // Comes first because a test that failed early may have left the queue's worker waiting on
        // the gate, and the controller should not be taken down with a command still blocked. The
        // indicator goes next, since its getter reaches into the controller, and the unit is
        // stopped last.
        Release();
        if (spinner)
            stubengine::OnMessageThread([&] { spinner.reset(); });
        rig.reset();
        if (unit)
            unit->Stop();
        unit.reset();
    }

    static MultiInstanceManagerImpl& Manager() { return MultiInstanceManagerImpl::GetInstance(); }

    // Waits up to ten seconds for the unit to appear among the connections before asking for it.
    // An expired result means that no live connection was obtained, and is reported as false.
    bool Sync()
    {
        if (!WaitFor([&] { return Manager().GetConnections().count(unitId) != 0; }, 10000ms))
            return false;
        controller->SetCurrentConnection(unitId);
        return !Manager().RequestConnection(controller, unitId).expired();
    }
    // Matches the key together with the space after it, so a longer key with the same beginning is
    // not taken. A line "global-gets 112" gives 112; no matching line gives -1, which lets a
    // polling caller simply try again.
    int64_t Stat(const std::string& command, const std::string& key) const
    {
        for (const auto& line : unit->Command(command))
            if (line.rfind(key + " ", 0) == 0)
                return std::stoll(line.substr(key.size() + 1));
        return -1;
    }
    void Release()
    {
        // A promise can be set only once and a second set_value throws. The flag lets TearDown
        // call this again after the test has already opened the gate.
        if (!released) {
            released = true;
            opener.set_value();
        }
    }
    // Returns a copy made under the lock, because the signal's handler may be appending while the
    // test reads.
    std::vector<std::string> Journal()
    {
        std::lock_guard<std::mutex> lock(journalLock);
        return journal;
    }

    std::unique_ptr<UnitSimProcess> unit;
    Pansync::ConnectionId unitId;
    QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
    std::unique_ptr<CommandQueueSpinner> spinner;
    std::promise<void> opener;
    // Must stay below the promise: members are initialised in the order of their declaration, and
    // this one takes its future from it.
    std::shared_future<void> gate = opener.get_future().share();
    bool released = false;
    std::atomic<bool> held{false};
    std::mutex journalLock;
    std::vector<std::string> journal;
};

} // namespace

TEST_F(SpinnerUnitTest, ShowsTheSamplesSentToTheUnitThenHides)
{
    ASSERT_TRUE(Sync());
    // A connection alone is not enough: the unit itself must have counted 112 global gets before
    // the test goes on.
    ASSERT_TRUE(WaitFor([&] { return Stat("product-stats", "global-gets") == 112; }, 20000ms));
    // Four samples of the user's in the local mirror.
    const auto samples = Resources::GetInstance().FindSamplesFolder(Quirvel::Hardware::kSamplesProductName);
    const std::filesystem::path folder =
        samples ? std::filesystem::path(*samples)
                : std::filesystem::path(Resources::GetInstance().GetProgramDataPath()) / "Korvane" / "Samples" /
                      Quirvel::Hardware::kSamplesProductName;
    const char* const names[] = {"Kick", "Snare", "Hat", "Tom"};
    for (const char* name : names) {
        const Quirvel::Hardware::LocalPath local(Quirvel::Hardware::ContentKind::Sample, false, name);
        // Opening a file for writing does not create its folders. The temporary stream closes at
        // the end of its statement, so each sample is complete on disk before it is queued.
        std::filesystem::create_directories((folder / local.GetPath()).parent_path());
        std::ofstream(folder / local.GetPath(), std::ios::binary) << std::string(4096, '\x11');
    }

    stubengine::OnMessageThread([&] {
        spinner = std::make_unique<CommandQueueSpinner>(
            "Busy", [this]() -> CommandQueue& { return controller->GetCommandQueue(); });
        spinner->setSize(240, 24);
        Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(spinner->GetSignal("NbItemsChanged", entry));
        // Connected before InitAfterAllGUILoaded, so signals sent during that call are recorded
        // too. Each entry joins the text shown at that moment with the count, as in "Waiting
        // (+1)|2".
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([this](int count) {
            std::lock_guard<std::mutex> lock(journalLock);
            journal.push_back(spinner->GetText() + "|" + std::to_string(count));
        });
        spinner->InitAfterAllGUILoaded();
    });
    // The ASSERT inside the lambda leaves only the lambda, so the test checks for the indicator
    // again here.
    ASSERT_NE(spinner, nullptr);

    // The worker held by a command of the test's while the four are queued.
    CommandQueue& queue = controller->GetCommandQueue();
    queue.Add("Waiting", [this](CommandQueue&) {
        held = true;
        gate.wait();
    }, 1);
    // Waits for the worker to be inside the held command and for both earlier entries to have
    // arrived. Clearing sooner could let a late one slip in among the four expected from the
    // samples.
    ASSERT_TRUE(WaitFor([&] { return held.load() && Journal().size() == 2; }, 10000ms));
    {
        std::lock_guard<std::mutex> lock(journalLock);
        journal.clear();
    }
    for (const char* name : names)
        controller->LoadAudioInHw(16, Quirvel::Hardware::LocalPath(Quirvel::Hardware::ContentKind::Sample, false, name));
    ASSERT_TRUE(WaitFor([&] { return Journal().size() == 4; }, 10000ms));
    // The held command gives the text but is not counted: one sample behind it reads 1, four read
    // 4. The number in brackets is one less than the count and is left out when the count is 1.
    const std::vector<std::string> added = {"Waiting|1", "Waiting (+1)|2", "Waiting (+2)|3", "Waiting (+3)|4"};
    EXPECT_EQ(Journal(), added);

    Release();
    ASSERT_TRUE(WaitFor([&] { return !Journal().empty() && Journal().back().find("|0") != std::string::npos; }, 30000ms));
    const std::vector<std::string> ran = Journal();
    // Four entries from the adding, one from the end of the held command, and a start and an end
    // for each of four samples: 4 + 1 + 8 = 13.
    ASSERT_EQ(ran.size(), 13u);
    // Each sample's start and end, with one fewer waiting each time.
    const std::regex sending(R"re(Sending "(Kick|Snare|Hat|Tom)"( \(\+[0-9]\))?\|[0-9])re");
    // The first count belongs to ran[4], hence the index i - 4: ran[5] starts a sample at 4,
    // ran[6] ends it at 3, and ran[12] ends the last at 0.
    const char* const counts[] = {"|4", "|4", "|3", "|3", "|2", "|2", "|1", "|1", "|0"};
    EXPECT_EQ(ran[4], "Waiting (+3)|4");
    for (std::size_t i = 5; i < ran.size(); ++i) {
        SCOPED_TRACE(ran[i]);
        EXPECT_TRUE(std::regex_match(ran[i], sending));
        EXPECT_NE(ran[i].find(counts[i - 4]), std::string::npos);
    }
    EXPECT_NE(ran[5].find(" (+3)|4"), std::string::npos);
    // The last sample starts with a count of 1, so its text has no number in brackets.
    EXPECT_EQ(ran[11].find(" (+"), std::string::npos);
    // Starts as true, so the check below cannot pass unless the message thread really read the
    // state.
    bool visible = true;
    stubengine::OnMessageThread([&] { visible = spinner->isVisible(); });
    EXPECT_FALSE(visible);
    // The last one asked for reached the unit; the three before it were
    // called off.
    EXPECT_TRUE(controller->GetStorageController().ExistsOnRemote(
        Quirvel::Hardware::RemotePath(Quirvel::Hardware::ContentKind::Sample, "Tom").Rebase(true)));
}

} // namespace SpinnerUnitTest
