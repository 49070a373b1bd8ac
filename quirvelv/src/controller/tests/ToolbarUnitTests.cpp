// The product toolbar stepping through the unit's preset slots with the
// product's browser controller of a controller built in this program,
// synchronised with the simulated unit on the virtual USB link: quick
// presses move the selection only, and the unit is asked to load the last
// slot once the selection has settled.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <memory>
#include <string>

#include "MultiInstanceManagerImpl.h"
#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "InProcessTestSupport.h"
#include "ToolbarTestSupport.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testsupport/WaitFor.h"
#include "ui/QuirvelToolbar.h"
#include "unitsim/testsupport/UnitSimProcess.h"

using namespace Korvane;
using Korvane::HwVstTools::MultiInstanceManagerImpl;
using Korvane::Quirvel::QuirvelController;
using Korvane::Quirvel::QuirvelToolbar;
using Korvane::Quirvel::Testing::ClockTimers;
using Korvane::TestSupport::WaitFor;
using Korvane::UnitSim::Testing::UnitSimProcess;
using namespace std::chrono_literals;

namespace {

constexpr const char* kLoadPresetAt = "0x7014";
// The keyboard model.
constexpr uint16_t kProductId = 0x0602;

class ToolbarUnitTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Quirvel::Testing::UseInProcessEnvironment(); }

    void SetUp() override
    {
        UnitSimProcess::Options options;
        options.productId = kProductId;
        options.serialNumber = "QVTOOLBAR" + std::to_string(::getpid());
        options.extraArguments = {"--firmware", "5.0.7"};
        unit = std::make_unique<UnitSimProcess>(options);
        ASSERT_TRUE(unit->Start());
        unitId = {kProductId, options.serialNumber, Pansync::ConnectionType::USB};
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512));
    }
    void TearDown() override
    {
        if (toolbar)
            stubengine::OnMessageThread([&] { toolbar.reset(); });
        rig.reset();
        if (unit)
            unit->Stop();
        unit.reset();
    }

    static MultiInstanceManagerImpl& Manager() { return MultiInstanceManagerImpl::GetInstance(); }

    // Chooses the unit as the device selector does and synchronises.
    bool Sync()
    {
        if (!WaitFor([&] { return Manager().GetConnections().count(unitId) != 0; }, 10000ms))
            return false;
        controller->SetCurrentConnection(unitId);
        return !Manager().RequestConnection(controller, unitId).expired();
    }

    // The "KEY value" figure of a control reply; -1 when absent.
    int64_t Stat(const std::string& command, const std::string& key) const
    {
        for (const auto& line : unit->Command(command))
            if (line.rfind(key + " ", 0) == 0)
                return std::stoll(line.substr(key.size() + 1));
        return -1;
    }
    // The unit's LoadPresetAt value.
    std::string LoadPresetAtValue() const
    {
        const auto lines = unit->Command(std::string("param-get ") + kLoadPresetAt);
        return lines.empty() ? std::string() : lines.front();
    }
    // The text the unit holds once asked to load a slot: the slot over 511
    // on the positive 15-bit scale.
    static std::string LoadValueOf(int slot)
    {
        return "int " + std::to_string(std::lround(slot / 511.0 * 32767.0));
    }

    std::unique_ptr<UnitSimProcess> unit;
    Pansync::ConnectionId unitId;
    QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
    std::unique_ptr<QuirvelToolbar> toolbar;
    ClockTimers* timers = nullptr;
};

} // namespace

TEST_F(ToolbarUnitTest, QuickPressesLoadOnlyTheLastSlotOnTheUnit)
{
    ASSERT_TRUE(Sync());
    // The synchronisation has ended once the unit's global settings are read.
    ASSERT_TRUE(WaitFor([&] { return Stat("product-stats", "global-gets") == 112; }, 20000ms));
    Quirvel::QuirvelPresetBrowserController* browser = controller->FindPresetBrowserController();
    ASSERT_NE(browser, nullptr);
    // Browsing the unit's own slots (no bank shown): the unit loads the
    // chosen slot itself.
    ASSERT_FALSE(browser->IsShowingBank());
    browser->SetHardwareBrowsing(true);
    browser->SetCurrentHardwareIndex(10);
    stubengine::OnMessageThread([&] {
        auto owned = std::make_unique<ClockTimers>();
        timers = owned.get();
        toolbar = std::make_unique<QuirvelToolbar>("Toolbar", controller->GetPresetManager(), false, 0, 0,
                                                   std::move(owned));
    });
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(LoadPresetAtValue(), "int 0");
    const int64_t setsBefore = Stat("product-stats", "sets");

    stubengine::OnMessageThread([&] {
        for (int press = 0; press < 3; ++press)
        {
            ASSERT_TRUE(toolbar->NextOverride());
            timers->Advance(150, *toolbar);
        }
        timers->Advance(249, *toolbar);
    });
    EXPECT_EQ(browser->GetCurrentHardwareIndex(), 13);
    // Nothing reached the unit while the selection moved.
    EXPECT_EQ(LoadPresetAtValue(), "int 0");
    EXPECT_EQ(Stat("product-stats", "sets"), setsBefore);

    stubengine::OnMessageThread([&] { timers->Advance(1, *toolbar); });
    EXPECT_FALSE(timers->IsRunning(QuirvelToolbar::kHardwareStepTimer));
    EXPECT_TRUE(WaitFor([&] { return LoadPresetAtValue() == LoadValueOf(13); }, 10000ms)) << LoadPresetAtValue();
    // One request: for slot 13, none for 11 or 12.
    EXPECT_EQ(Stat("product-stats", "sets"), setsBefore + 1);

    // A step back from there asks for slot 12.
    stubengine::OnMessageThread([&] {
        ASSERT_TRUE(toolbar->PreviousOverride());
        timers->Advance(400, *toolbar);
    });
    EXPECT_TRUE(WaitFor([&] { return LoadPresetAtValue() == LoadValueOf(12); }, 10000ms)) << LoadPresetAtValue();
    EXPECT_EQ(Stat("product-stats", "sets"), setsBefore + 2);
}

// Once the unit's preset list has been read, a step still asks the unit to
// load the slot: the list holds the slots' names, not their presets.
TEST_F(ToolbarUnitTest, AfterTheUnitsListIsReadTheUnitStillLoadsTheSlot)
{
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(WaitFor([&] { return Stat("product-stats", "global-gets") == 112; }, 20000ms));
    Quirvel::QuirvelPresetBrowserController* browser = controller->FindPresetBrowserController();
    ASSERT_NE(browser, nullptr);
    ASSERT_TRUE(WaitFor([&] { return browser->IsHardwareSynchronised(); }, 20000ms));
    if (!browser->HasHardwarePresets())
    {
        ASSERT_TRUE(browser->ReadAllSlots(true, {}));
    }
    ASSERT_TRUE(browser->HasHardwarePresets());
    ASSERT_FALSE(browser->IsShowingBank());
    browser->SetHardwareBrowsing(true);
    browser->SetCurrentHardwareIndex(20);
    stubengine::OnMessageThread([&] {
        auto owned = std::make_unique<ClockTimers>();
        timers = owned.get();
        toolbar = std::make_unique<QuirvelToolbar>("Toolbar", controller->GetPresetManager(), false, 0, 0,
                                                   std::move(owned));
        ASSERT_TRUE(toolbar->NextOverride());
        timers->Advance(400, *toolbar);
    });
    EXPECT_TRUE(WaitFor([&] { return LoadPresetAtValue() == LoadValueOf(21); }, 10000ms)) << LoadPresetAtValue();
}
