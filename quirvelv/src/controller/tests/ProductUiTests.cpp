// The product's editor parts with real components: the device selector over
// a table of units, the firmware update panel's required children, and the
// toolbar stepping through the unit's preset slots on a driven clock.
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeUpdateController.h"
#include "ToolbarTestSupport.h"
#include "basictools/CException.h"
#include "ui/DeviceSelectorComponent.h"
#include "ui/QuirvelToolbar.h"
#include "ui/QuirvelUIBuilder.h"
#include "ui/UpdateComponent.h"

namespace {

using namespace Korvane;
using HwVstTools::ConnectionTable;
using HwVstTools::DeviceSelectorComponent;
using Pansync::ConnectionId;
using Pansync::ConnectionType;

struct Toolkit : ::testing::Test
{
    void SetUp() override { (void)juce::MessageManager::getInstance(); }
    juce::ScopedJuceInitialiser_GUI gui;
};

using Quirvel::TestSupport::FakeUpdateController;

class FakeInstance : public HwVstTools::IDeviceSelectorHost
{
public:
    ConnectionTable GetConnections() override { return table; }
    Brindle::IUpdateController* GetUpdateController() override { return &update; }
    void SetCurrentConnection(const ConnectionId& id) override { chosen.push_back(id); }
    void ReleaseLink() override { ++releases; }

    void Add(uint16_t pid, const std::string& serial, ConnectionType type, const std::string& product = "Quirvel")
    {
        auto connection = std::make_shared<Pansync::Connection>();
        connection->name = product;
        connection->serialNumber = serial;
        connection->type = type;
        table.emplace(ConnectionId{pid, serial, type}, connection);
    }

    ConnectionTable table{HwVstTools::ConnectionIdLess};
    FakeUpdateController update;
    std::vector<ConnectionId> chosen;
    int releases = 0;
};

// Records the menu a selector shows and answers it when the test says so.
struct MenuProbe
{
    struct Item
    {
        int id;
        std::string text;
        bool enabled;
        bool ticked;
    };
    std::vector<Item> items;
    std::function<void(int)> done;

    DeviceSelectorComponent::MenuRunner Runner()
    {
        return [this](juce::PopupMenu& menu, juce::Component*, std::function<void(int)> answer) {
            items.clear();
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            {
                const auto& item = it.getItem();
                if (item.isSectionHeader)
                    continue;
                items.push_back({item.itemID, item.text.toStdString(), item.isEnabled, item.isTicked});
            }
            done = std::move(answer);
        };
    }
};

struct DeviceSelectorTest : Toolkit
{
    DeviceSelectorTest()
    {
        selector = std::make_unique<DeviceSelectorComponent>("Device Selector", instance);
        selector->SetMenuRunner(probe.Runner());
    }
    FakeInstance instance;
    MenuProbe probe;
    std::unique_ptr<DeviceSelectorComponent> selector;
};

TEST_F(DeviceSelectorTest, ListsUsbUnitsBeforeNetworkUnitsInTableOrder)
{
    // The table orders the network unit first (its key sorts lowest).
    instance.Add(0x0602, "AAAA1111", ConnectionType::Wifi);
    instance.Add(0x0602, "BBBB2222", ConnectionType::USB);
    instance.Add(0x0605, "CCCC3333", ConnectionType::USB, "Quirvel 49");
    selector->InitAfterAllGUILoaded();

    std::vector<std::string> labels;
    for (uint32_t i = 0; i < selector->GetEntries().size(); ++i)
        labels.push_back(selector->GetEntryLabel(i));
    EXPECT_EQ(labels, (std::vector<std::string>{"Quirvel-2222 (USB)", "Quirvel 49-3333 (USB)", "Quirvel-1111 (Wifi)"}));
    EXPECT_EQ(selector->GetDisplayedText(), "Quirvel-2222 (USB)");
}

TEST_F(DeviceSelectorTest, SuffixesFollowTheSerialNumber)
{
    struct Case
    {
        std::string serial;
        std::string suffix;
    };
    const std::vector<Case> cases = {
        {"Zorvik61_RECOVERY", "LOADER"}, {"Zorvik61_recovery", "very"}, {"4F2", "4F2"},
        {"12344F2A", "4F2A"},            {"ABCD", "ABCD"},               {"", ""},
    };
    for (const auto& c : cases)
    {
        instance.table.clear();
        instance.Add(0x0602, c.serial, ConnectionType::USB);
        selector->SetConnections(instance.table);
        EXPECT_EQ(selector->GetEntrySuffix(0), c.suffix) << c.serial;
    }
    EXPECT_EQ(selector->GetEntrySuffix(5), "No Device");
}

TEST_F(DeviceSelectorTest, NoUnitShowsNoDeviceAndAMenuWithoutItems)
{
    selector->SetConnections(instance.table);
    selector->ShowConnection({0x0602, "X", ConnectionType::USB});
    EXPECT_EQ(selector->GetDisplayedText(), "No Device");
    selector->ShowDropDown();
    EXPECT_TRUE(probe.items.empty());
}

TEST_F(DeviceSelectorTest, ItemsAreDisabledWhileAnUpdateRuns)
{
    instance.Add(0x0602, "AAAA1111", ConnectionType::USB);
    instance.Add(0x0602, "BBBB2222", ConnectionType::USB);
    selector->SetConnections(instance.table);

    // Another instance updates the second unit: only that one is disabled.
    selector->SetConnectionUpdating({0x0602, "bbbb2222", ConnectionType::USB}, true);
    selector->ShowDropDown();
    ASSERT_EQ(probe.items.size(), 2u);
    EXPECT_TRUE(probe.items[0].enabled);
    EXPECT_TRUE(probe.items[0].ticked);
    EXPECT_FALSE(probe.items[1].enabled);

    // This instance's update runs: every item is disabled.
    instance.update.mode = Brindle::IUpdateController::kModeUpdating;
    selector->ShowDropDown();
    for (const auto& item : probe.items)
        EXPECT_FALSE(item.enabled) << item.text;
}

TEST_F(DeviceSelectorTest, ChoosingAnotherUnitReleasesTheLinkAndSignalsTheSelection)
{
    instance.Add(0x0602, "AAAA1111", ConnectionType::USB);
    instance.Add(0x0605, "BBBB2222", ConnectionType::USB);
    selector->SetConnections(instance.table);
    std::vector<int> clicks;
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(selector->GetSignal(DeviceSelectorComponent::kClickOnItemSignal, entry));
    auto* signal = boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue);
    signal->connect([&](int i) { clicks.push_back(i); });

    // The entry already selected changes nothing.
    selector->ShowDropDown();
    probe.done(1);
    EXPECT_TRUE(instance.chosen.empty());
    EXPECT_EQ(instance.releases, 0);

    selector->ShowDropDown();
    probe.done(2);
    ASSERT_EQ(instance.chosen.size(), 1u);
    EXPECT_EQ(instance.chosen[0].serialNumber, "BBBB2222");
    EXPECT_EQ(instance.releases, 1);
    EXPECT_EQ(selector->GetSelection(), 1u);
    EXPECT_EQ(clicks, std::vector<int>{1});
    EXPECT_EQ(selector->GetDisplayedText(), "Quirvel-2222 (USB)");

    // ShowConnection moves the selection without a signal; an unknown id
    // shows the first entry.
    selector->ShowConnection({0x0777, "none", ConnectionType::Wifi});
    EXPECT_EQ(selector->GetSelection(), 0u);
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(DeviceSelectorTest, AChoiceMadeWhileTheListChangedIsDropped)
{
    instance.Add(0x0602, "AAAA1111", ConnectionType::USB);
    instance.Add(0x0602, "BBBB2222", ConnectionType::USB);
    selector->SetConnections(instance.table);
    selector->ShowDropDown();
    // The second unit goes away while the menu is open.
    instance.table.erase(ConnectionId{0x0602, "BBBB2222", ConnectionType::USB});
    selector->RefreshFromNotification(instance.table, {0x0602, "AAAA1111", ConnectionType::USB});
    probe.done(2);
    EXPECT_TRUE(instance.chosen.empty());
    EXPECT_EQ(instance.releases, 0);
    EXPECT_EQ(selector->GetDisplayedText(), "Quirvel-1111 (USB)");
}

// ---------------------------------------------------------------- update panel

struct UpdatePanelTest : Toolkit
{
    UpdatePanelTest()
    {
        popup.setSize(400, 200);
        panel = new HwVstTools::UpdateComponent("Updater", nullptr, &update);
        panel->setSize(400, 200);
        popup.AddSmartChild(panel);
        popup.addChildComponent(panel);
    }
    void AddChild(JuceKorvaneLib::DeclarativeUI::SmartComponent* child)
    {
        child->setSize(100, 20);
        panel->AddSmartChild(child);
    }
    std::string InitError()
    {
        try
        {
            panel->InitChildren();
        }
        catch (const CException& e)
        {
            return e.what();
        }
        return "no error";
    }
    FakeUpdateController update;
    JuceKorvaneLib::ATopLevelComponent popup{"Popup"};
    HwVstTools::UpdateComponent* panel = nullptr;
};

TEST_F(UpdatePanelTest, MissingOrWrongChildrenFailWithTheirMessages)
{
    const std::string statusBarMissing =
        "Component \"Upgrade Status Bar\" must be child of FirmwareUpdaterComponent"
        "(hwvsttools/src/UpdateComponent:85)";
    EXPECT_EQ(InitError(), statusBarMissing);
    // A child of that name that is not a status bar.
    AddChild(new JuceKorvaneLib::DeclarativeUI::SmartComponent("Upgrade Status Bar"));
    EXPECT_EQ(InitError(), statusBarMissing);
}

TEST_F(UpdatePanelTest, MissingInfoMessageFailsAfterTheStatusBar)
{
    AddChild(new JuceKorvaneLib::StatusBar("Upgrade Status Bar"));
    EXPECT_EQ(InitError(), "Component \"Info Message\" must be child of FirmwareUpdaterComponent"
                           "(hwvsttools/src/UpdateComponent:88)");
}

TEST_F(UpdatePanelTest, ChildrenDriveProgressMessageAndPopup)
{
    auto* bar = new JuceKorvaneLib::StatusBar("Upgrade Status Bar");
    AddChild(bar);
    AddChild(new JuceKorvaneLib::DeclarativeUI::SmartComponent("Info Message"));
    bar->SetProgress(0.7, false);
    ASSERT_EQ(InitError(), "no error");
    // InitChildren resets the message of an idle controller.
    EXPECT_DOUBLE_EQ(bar->GetProgress(), 0.0);
    EXPECT_TRUE(bar->GetShownFlag());
    EXPECT_EQ(update.view, panel);

    panel->SetControlsEnabled(false);
    EXPECT_FALSE(popup.IsCloseOnClick());
    panel->SetControlsEnabled(true);
    EXPECT_TRUE(popup.IsCloseOnClick());

    panel->SetProgressValue(0.25f, 1);
    EXPECT_DOUBLE_EQ(bar->GetProgress(), 0.25);
    EXPECT_TRUE(bar->GetShownFlag());
    panel->OnProgress(0.5f, "Installing");
    EXPECT_DOUBLE_EQ(bar->GetProgress(), 0.5);
    EXPECT_EQ(bar->GetShownText(), "Installing");

    // The slot on a busy controller leaves the progress; on an idle one it
    // goes back to 0.
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(panel->GetSlot("ResetMessage", slot));
    auto reset = boost::any_cast<std::function<void()>>(slot.mValue);
    update.step = 3;
    reset();
    EXPECT_DOUBLE_EQ(bar->GetProgress(), 0.5);
    update.step = 0;
    reset();
    EXPECT_DOUBLE_EQ(bar->GetProgress(), 0.0);
    // The view's refresh does the same.
    panel->OnProgress(0.5f, "Installing");
    panel->Refresh();
    EXPECT_DOUBLE_EQ(bar->GetProgress(), 0.0);

    // The message reset and the state text are the panel base's own
    // operations, beside those of the view the update controller holds.
    HwVstTools::UpdateComponent& view = *panel;
    view.OnProgress(0.5f, "Installing");
    update.step = 3;
    view.ResetMessage();
    EXPECT_DOUBLE_EQ(bar->GetProgress(), 0.5);
    update.step = 0;
    view.ResetMessage();
    EXPECT_DOUBLE_EQ(bar->GetProgress(), 0.0);
    EXPECT_EQ(view.GetStateText(4), "");
}

// ------------------------------------------------------------------- toolbar

class FakeBrowser : public Quirvel::IHardwarePresetBrowser
{
public:
    bool IsHardwareBrowsing() const override { return browsing; }
    uint16_t GetCurrentHardwareIndex() const override { return index; }
    void SetCurrentHardwareIndex(uint16_t i) override { index = i; }
    void SelectHardwareRow(uint16_t i) override { rows.push_back(i); }
    bool IsShowingBank() const override { return showingBank; }
    void LoadHardwareSlotInPlugin(uint16_t i) override { loaded.push_back(i); }
    void LoadPresetOnHardware(uint16_t i, bool refreshAfterwards) override
    {
        unitLoads.push_back(i);
        refreshes.push_back(refreshAfterwards);
    }
    bool ImportBackup(const std::filesystem::path&) override { return importOk; }
    void ReloadBackups() override { ++reloads; }

    bool browsing = true;
    uint16_t index = 0;
    bool showingBank = true;
    bool importOk = true;
    int reloads = 0;
    std::vector<uint16_t> rows, loaded, unitLoads;
    std::vector<bool> refreshes;
};

using Quirvel::Testing::ClockTimers;

// The toolbar's slot steps, backup import and "Mode" menu over a fake
// browser, on a clock the test drives.
struct ToolbarTest : Toolkit
{
    bool Next() { return Quirvel::HardwareSlotSteps::Next(&browser, timers); }
    bool Previous() { return Quirvel::HardwareSlotSteps::Previous(&browser, timers); }
    void Advance(int ms)
    {
        timers.Advance(ms, [this](int id) {
            if (id == Quirvel::HardwareSlotSteps::kTimer)
                Quirvel::HardwareSlotSteps::Settled(&browser, timers);
        });
    }
    void Import(const std::string& path)
    {
        Quirvel::ImportPresetsBackup(&browser, path,
                                     [this](const std::string& t, const std::string& m) { messages.push_back(t + "|" + m); });
    }
    FakeBrowser browser;
    ClockTimers timers;
    std::vector<std::string> messages;
    std::vector<int32_t> models;
};

TEST_F(ToolbarTest, StepsStayInsideTheUnitsSlots)
{
    struct Case
    {
        bool next;
        uint16_t from;
        uint16_t to;
        bool timer;
    };
    const std::vector<Case> cases = {
        {true, 511, 511, false}, {true, 0xFFFF, 0, true},   {true, 10, 11, true},  {true, 600, 600, false},
        {false, 0, 0, false},    {false, 511, 510, true},   {false, 1, 0, true},   {false, 0xFFFF, 0xFFFF, false},
    };
    for (const auto& c : cases)
    {
        browser.index = c.from;
        timers.deadlines.clear();
        EXPECT_TRUE(c.next ? Next() : Previous());
        EXPECT_EQ(browser.index, c.to) << (c.next ? "next from " : "previous from ") << c.from;
        EXPECT_EQ(timers.IsRunning(1), c.timer) << c.from;
    }
    // Not browsing the unit: the base's stepping applies.
    browser.browsing = false;
    EXPECT_FALSE(Next());
    EXPECT_FALSE(Previous());
}

TEST_F(ToolbarTest, QuickPressesLoadOnlyTheLastSlot)
{
    browser.index = 10;
    for (int press = 0; press < 3; ++press)
    {
        ASSERT_TRUE(Next());
        Advance(150);
    }
    EXPECT_TRUE(browser.loaded.empty());
    EXPECT_EQ(browser.rows, (std::vector<uint16_t>{11, 12, 13}));
    Advance(249);
    EXPECT_TRUE(browser.loaded.empty());
    Advance(1);
    EXPECT_EQ(browser.loaded, std::vector<uint16_t>{13});
    EXPECT_FALSE(timers.IsRunning(1));

    // The unit shown (no bank): the unit is asked to load the slot.
    browser.showingBank = false;
    ASSERT_TRUE(Previous());
    Advance(400);
    EXPECT_EQ(browser.unitLoads, std::vector<uint16_t>{12});
    EXPECT_EQ(browser.refreshes, std::vector<bool>{true});
    EXPECT_EQ(browser.loaded.size(), 1u);
}

TEST_F(ToolbarTest, ImportTellsTheUserAndModeMenuSwitchesModels)
{
    Import("/backups/set.qrvdump");
    browser.importOk = false;
    Import("/backups/old/broken.qrvdump");
    // The message names the file without its folders and its last extension.
    Import("/backups/notes.old.bak");
    EXPECT_EQ(messages, (std::vector<std::string>{"Import|Presets backup imported successfully.",
                                                  "Import|Could not import file broken.",
                                                  "Import|Could not import file notes.old."}));
    EXPECT_EQ(browser.reloads, 1);

    juce::PopupMenu menu;
    Quirvel::HardwareSlotSteps::AddModeMenu(menu, [this](int32_t model) { models.push_back(model); });
    juce::PopupMenu::MenuItemIterator it(menu);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getItem().text, "Mode");
    ASSERT_NE(it.getItem().subMenu, nullptr);
    std::vector<std::string> names;
    for (juce::PopupMenu::MenuItemIterator sub(*it.getItem().subMenu); sub.next();)
    {
        names.push_back(sub.getItem().text.toStdString());
        sub.getItem().action();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Quirvel", "Quirvel 49"}));
    EXPECT_EQ(models, (std::vector<int32_t>{0, 1}));
}

TEST(ProductBuilderHash, Djb2OfElementNames)
{
    EXPECT_EQ(Quirvel::Djb2Hash(""), 5381u);
    EXPECT_EQ(Quirvel::Djb2Hash("a"), 5381u * 33u + 97u);
    // Bytes above 127 count as negative values.
    EXPECT_EQ(Quirvel::Djb2Hash("\xE9"), 5381u * 33u - 23u);
}

} // namespace
