// The hardware presets view built by the product's UI builder from a page of
// the editor, over the product's browser of a controller built in this
// program: its 512 rows, the arrow keys and clicks, the slot menu's rules,
// paste, import, rename on a bank saved on disk, and the rows after a read of
// the simulated unit on the virtual USB link, a slot loaded from the unit's
// panel coming in unmarked.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HardwarePresetsTestGui.h"
#include "InProcessTestSupport.h"
#include "LogCapture.h"
#include "MultiInstanceManagerImpl.h"
#include "QuirvelController.h"
#include "QuirvelPresetBrowserController.h"
#include "ToolbarTestSupport.h"
#include "browser/QuirvelHardwarePresetsController.h"
#include "browser/QuirvelHardwareBackupsList.h"
#include "browser/QuirvelHardwarePresetsView.h"
#include "jucekorvanelib/widgets/layout/Flex.h"
#include "jucekorvanelib/widgets/presetbrowser/IPresetDragSource.h"
#include "hwstorage/CommandQueue.h"
#include "stubengine/ControllerRig.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/TestEnv.h"
#include "testsupport/Artefacts.h"
#include "testsupport/WaitFor.h"
#include "ui/QuirvelHardwareDragAndDropTarget.h"
#include "ui/QuirvelHardwareStorageView.h"
#include "ui/QuirvelPresetComponent.h"
#include "unitsim/testsupport/UnitSimProcess.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/dialogs/ProgressBarPopup.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "jucekorvanelib/Preset/PresetExchange.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "jucekorvanelib/Preset/ProductTable.h"

using namespace Korvane;
using Korvane::HwVstTools::MultiInstanceManagerImpl;
using Korvane::Quirvel::HardwarePresetSlot;
using Korvane::Quirvel::QuirvelController;
using Korvane::Quirvel::QuirvelHardwarePresetsView;
using Korvane::Quirvel::QuirvelPresetBrowserController;
using Korvane::TestSupport::WaitFor;
using Korvane::UnitSim::Testing::UnitSimProcess;
using namespace std::chrono_literals;

namespace {

constexpr uint16_t kViewUnitProductId = 0x0602;
constexpr uint32_t kUnitColour = 0xFFFF8A3Cu;
constexpr uint32_t kBankColour = 0xFF3CB4FFu;
constexpr int32_t kAfterEveryJob = -1000000;

// The view in its zoomable, with the editor's popups it requires.
const std::string kPage = R"(<?xml version="1.0" encoding="UTF-8"?>
<rootnode syntax_version="2">
  <resolutions><resolution name="100%" w="600" h="400"/></resolutions>
  <components x="0" y="0" w="600" h="400">)" +
                          HwPresetsTest::InZoomable(R"(x="0" y="0" w="600" h="400")", R"(
    <hardwarepresetscomponent title="HW Presets" x="0" y="0" w="600" h="400" item-h="24"
      quirvel-text-color="FFFF8A3C" backups-text-color="FF3CB4FF" text-color="FFD8D8E0"/>)") + R"(
    <qv_hw_storage_view title="Storage" x="0" y="0" w="100" h="200">
      <label title="Storage Samples Label" x="0" y="0" w="100" h="20" text="Samples"/>
      <label title="Storage Samples Bar" x="0" y="20" w="100" h="20"/>
      <label title="Storage Wavetables Label" x="0" y="40" w="100" h="20" text="Wavetables"/>
      <label title="Storage Wavetables Bar" x="0" y="60" w="100" h="20"/>
      <label title="Storage Temporary Label" x="0" y="80" w="100" h="20"/>
      <label title="Storage Temporary Bar" x="0" y="100" w="100" h="20"/>
    </qv_hw_storage_view>
    <qv-hw-dnd-target title="Drop Zone" x="0" y="0" w="100" h="40"/>
    <hardwarebanksmenu title="Backups" x="0" y="0" w="200" h="100" item-h="20"/>
    <quirvel-button title="Unit Button" x="0" y="0" w="100" h="20" text="QUIRVEL"/>)" +
                          HwPresetsTest::kPopups + R"(
  </components>
</rootnode>
)";

JuceKorvaneLib::PresetData NamedPreset(const std::string& name)
{
    JuceKorvaneLib::PresetData preset = Quirvel::MakeInitPreset();
    preset.mId.mName = name;
    preset.mId.mPack = "Unit";
    preset.mId.mType = "Lead";
    preset.mId.mSoundDesigner = "Ada";
    preset.mParameters["Osc1_Type"] = 0.1f;
    return preset;
}

// A slot as the unit's one-sided 16-bit value (slot / 511 of 32767).
std::string UnitSlotValue(int slot)
{
    return std::to_string(std::lround(slot / 511.0 * 32767.0));
}

class HardwarePresetsViewTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Quirvel::Testing::UseInProcessEnvironment(); }

    // The simulated unit runs before the controller starts.
    virtual bool WithUnit() const { return false; }

    void SetUp() override
    {
        if (WithUnit())
        {
            UnitSimProcess::Options options;
            options.productId = kViewUnitProductId;
            options.serialNumber = "QVHWVIEW" + std::to_string(::getpid());
            options.extraArguments = {"--firmware", "5.0.7"};
            unit = std::make_unique<UnitSimProcess>(options);
            ASSERT_TRUE(unit->Start());
            unitId = {kViewUnitProductId, options.serialNumber, Pansync::ConnectionType::USB};
        }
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
        if (builder)
            stubengine::OnMessageThread([&] {
                builder.reset();
                root.reset();
            });
        rig.reset();
        if (unit)
            unit->Stop();
        unit.reset();
    }

    // The fixture page, built on the message thread; the build's error.
    std::string BuildPage(const std::string& page = kPage)
    {
        const auto path = std::filesystem::path(testhost::MakeTempFolder("hwpresets-view")) / "page_gui.xml";
        std::ofstream(path) << page;
        std::string error;
        stubengine::OnMessageThread([&] {
            root = std::make_unique<WrapperLib::GuiViewComp>("Root");
            builder = controller->CreateUIBuilder(0, root.get());
            builder->SetGuiFile(path.string());
            if (!builder->BuildUI())
                error = builder->GetErrorText().empty() ? "build failed" : builder->GetErrorText();
            view = dynamic_cast<QuirvelHardwarePresetsView*>(root->GetChild("HW Presets", true));
            backups = dynamic_cast<Quirvel::QuirvelHardwareBackupsList*>(root->GetChild("Backups", true));
            if (backups != nullptr)
                backups->SetMessageSink([this](const std::string& title, const std::string& text) {
                    std::lock_guard<std::mutex> lock(mutex);
                    messages.push_back(title + ": " + text);
                });
            if (view != nullptr)
                view->SetMessageSink([this](const std::string& title, const std::string& text) {
                    std::lock_guard<std::mutex> lock(mutex);
                    messages.push_back(title + ": " + text);
                });
        });
        return error;
    }

    std::vector<std::string> Messages()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

    // A bank on disk, shown in the view; `taken` slots hold presets "P<slot>".
    void ShowBank(const std::string& name, const std::vector<uint16_t>& taken)
    {
        Quirvel::HardwarePresetSet set;
        for (const uint16_t slot : taken)
            set.Set(slot, {NamedPreset("P" + std::to_string(slot)), false});
        ASSERT_TRUE(browser->GetBankStore().SaveBank(name, set));
        stubengine::OnMessageThread([&] { browser->GetHardwarePresetsController().LoadBank(name); });
        Settle();
    }

    // Waits until the queue's commands so far and the messages they posted
    // have run: the queue runs larger priorities first, so the marker comes
    // after every job of the view.
    void Settle()
    {
        for (int round = 0; round < 2; ++round)
        {
            auto done = std::make_shared<std::promise<void>>();
            auto future = done->get_future();
            controller->GetCommandQueue().Add(
                "Test", [done](Quirvel::Hardware::CommandQueue&) { done->set_value(); }, kAfterEveryJob);
            ASSERT_EQ(future.wait_for(120s), std::future_status::ready);
            stubengine::OnMessageThread([] {});
        }
    }

    std::string ItemName(uint16_t slot)
    {
        std::string name;
        stubengine::OnMessageThread([&] { name = view->GetItem(slot)->GetPresetName(); });
        return name;
    }

    void Click(uint16_t slot, int modifiers)
    {
        stubengine::OnMessageThread([&] {
            Quirvel::QuirvelPresetComponent* item = view->GetItem(slot);
            JuceKorvaneLib::SimulatedMouseParams p;
            p.x = 5.0f;
            p.y = 5.0f;
            p.mouseDownX = 5.0f;
            p.mouseDownY = 5.0f;
            p.eventComponent = item;
            p.modifiers = modifiers;
            view->onSmartComponentClicked(item, JuceKorvaneLib::MakeSimulatedMouseEvent(p));
        });
    }

    // The name of the instance's current preset.
    std::string InstancePreset()
    {
        std::string name;
        stubengine::OnMessageThread([&] { name = controller->GetCurrentPresetData().mId.mName; });
        return name;
    }

    // The preset stored into the unit's slot (-1: its edit buffer), from the
    // queue's worker.
    bool StoreOnUnit(int32_t slot, const std::string& name)
    {
        auto done = std::make_shared<std::promise<bool>>();
        auto future = done->get_future();
        controller->GetCommandQueue().Add(
            "Test",
            [this, done, slot, name](Quirvel::Hardware::CommandQueue&) {
                done->set_value(controller->StorePreset(static_cast<uint16_t>(slot), NamedPreset(name)));
            },
            -100);
        return future.wait_for(60s) == std::future_status::ready && future.get();
    }

    // Waits until the unit was told to load the slot (its LoadPresetAt
    // parameter holds the slot's value).
    bool UnitLoadsSlot(uint16_t slot, std::chrono::milliseconds deadline)
    {
        const std::string expected = "int " + UnitSlotValue(slot);
        return WaitFor(
            [&] {
                const auto lines = unit->Command("param-get 0x7014");
                return !lines.empty() && lines.front() == expected;
            },
            deadline);
    }

    bool Sync()
    {
        auto& manager = MultiInstanceManagerImpl::GetInstance();
        if (!WaitFor([&] { return manager.GetConnections().count(unitId) != 0; }, 10000ms))
            return false;
        controller->SetCurrentConnection(unitId);
        if (manager.RequestConnection(controller, unitId).expired())
            return false;
        if (!WaitFor([&] { return browser->IsHardwareSynchronised(); }, 20000ms))
            return false;
        // The link's synchronisation reads the unit's slots into the mirror.
        return WaitFor([&] { return browser->GetLoadingState() == 2; }, 60000ms);
    }

    std::unique_ptr<UnitSimProcess> unit;
    Pansync::ConnectionId unitId;
    QuirvelController* controller = nullptr;
    QuirvelPresetBrowserController* browser = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
    std::unique_ptr<WrapperLib::GuiViewComp> root;
    std::unique_ptr<WrapperLib::GuiBuilder> builder;
    QuirvelHardwarePresetsView* view = nullptr;
    Quirvel::QuirvelHardwareBackupsList* backups = nullptr;
    std::mutex mutex;
    std::vector<std::string> messages;
};

// "Text+" for an enabled entry, "Text-" for a disabled one.
std::string MenuEntries(const juce::PopupMenu& menu)
{
    std::string text;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            continue;
        if (!text.empty())
            text += ",";
        text += item.text.toStdString() + (item.isEnabled ? "+" : "-");
    }
    return text;
}

class HardwarePresetsViewUnitTest : public HardwarePresetsViewTest
{
protected:
    bool WithUnit() const override { return true; }
};

} // namespace

TEST_F(HardwarePresetsViewTest, TheElementBuildsTheRealViewOfFiveHundredTwelveRows)
{
    stubengine::LogLines log({{"gui", kLogInfo}});
    ASSERT_EQ(BuildPage(), "");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetPresetManager(), static_cast<JuceKorvaneLib::IPresetManager*>(controller->GetPresetManager()))
        << "the view keeps the preset manager it was made with";
    EXPECT_EQ(log.Count("is shown as a plain component"), 0);
    stubengine::OnMessageThread([&] {
        auto* storage = dynamic_cast<Quirvel::QuirvelHardwareStorageView*>(root->GetChild("Storage", true));
        ASSERT_NE(storage, nullptr);
        EXPECT_TRUE(storage->AreChildrenLoaded());
        EXPECT_NE(dynamic_cast<Quirvel::QuirvelHardwareDragAndDropTarget*>(root->GetChild("Drop Zone", true)), nullptr);
        EXPECT_NE(backups, nullptr);
        EXPECT_NE(dynamic_cast<Quirvel::QuirvelButton*>(root->GetChild("Unit Button", true)), nullptr);
        // Without a synchronised unit a recompute asks nothing: the texts stay.
        storage->RecomputeData();
        EXPECT_EQ(storage->GetLabel(Quirvel::QuirvelHardwareStorageView::kSamples)->GetText(), "Samples");
        // A computation that starts shows the label the page declares again.
        storage->OnEndRecompute(Quirvel::Hardware::ContentKind::Wavetable, 100, 50, 3);
        EXPECT_EQ(storage->GetLabel(Quirvel::QuirvelHardwareStorageView::kWavetables)->GetText(), "Wavetables (3)");
        storage->OnBeginRecompute(Quirvel::Hardware::ContentKind::Wavetable);
        EXPECT_EQ(storage->GetLabel(Quirvel::QuirvelHardwareStorageView::kWavetables)->GetText(), "Wavetables");
    });
    ShowBank("Live", {0, 1, 2, 3});
    stubengine::OnMessageThread([&] {
        ASSERT_EQ(view->GetRowCount(), 512);
        EXPECT_EQ(view->GetItem(0)->GetName(), "HW Presets_Item_0");
        EXPECT_EQ(view->GetItem(511)->GetName(), "HW Presets_Item_511");
        EXPECT_EQ(view->GetItem(511)->GetSlot(), 511);
        // One row under the other, the list as tall as its rows.
        EXPECT_EQ(view->GetItem(1)->getY(), 24);
        EXPECT_EQ(view->getHeight(), 512 * 24);
        EXPECT_EQ(view->GetHighlightColour(), kBankColour);
        EXPECT_EQ(view->GetItem(2)->GetPresetName(), "P2");
        EXPECT_TRUE(view->GetItem(4)->IsInit());
        view->SelectSlot(1);
        juce::Image image(juce::Image::ARGB, 600, 24 * 6, true);
        {
            juce::Graphics g(image);
            g.fillAll(juce::Colour(0xFF202024));
            for (uint16_t slot = 0; slot < 6; ++slot)
            {
                juce::Graphics::ScopedSaveState state(g);
                g.setOrigin(0, slot * 24);
                view->GetItem(slot)->paintEntireComponent(g, false);
            }
        }
        TestSupport::SaveArtefactPng(image, "widgets/hardware-presets-bank.png");
    });
}

// A gauge inside a flex container keeps the height it was given when the
// container lays its children out again.
TEST_F(HardwarePresetsViewTest, AGaugeInAFlexContainerKeepsItsHeightThroughTheLayout)
{
    std::string page = kPage;
    const std::string open = R"(<qv_hw_storage_view title="Storage" x="0" y="0" w="100" h="200">)";
    const std::string close = "</qv_hw_storage_view>";
    page.replace(page.find(open), open.size(), open + R"(<flex-vertical title="Storage Column" x="0" y="0" w="100" h="200">)");
    page.replace(page.find(close), close.size(), "</flex-vertical>" + close);
    ASSERT_EQ(BuildPage(page), "");
    stubengine::OnMessageThread([&] {
        auto* storage = dynamic_cast<Quirvel::QuirvelHardwareStorageView*>(root->GetChild("Storage", true));
        ASSERT_NE(storage, nullptr);
        auto* column = dynamic_cast<JuceKorvaneLib::DeclarativeUI::Flex*>(root->GetChild("Storage Column", true));
        ASSERT_NE(column, nullptr);
        JuceKorvaneLib::DeclarativeUI::SmartComponent* bar = root->GetChild("Storage Wavetables Bar", true);
        ASSERT_NE(bar, nullptr);
        storage->OnEndRecompute(Quirvel::Hardware::ContentKind::Wavetable, 100, 25, 3);
        const int expected = static_cast<int>(0.25f * static_cast<float>(storage->getHeight()));
        EXPECT_EQ(bar->getHeight(), expected);
        column->PerformLayout();
        EXPECT_EQ(bar->getHeight(), expected) << "the container's layout took the gauge's height back";
    });
}

// The unit's button shows the unit once its slots are read or being read;
// before that a click only starts reading them and the bank stays shown.
TEST_F(HardwarePresetsViewTest, TheUnitButtonReadsTheUnitFirstAndShowsItOnceRead)
{
    ASSERT_EQ(BuildPage(), "");
    ShowBank("Live", {0, 1});
    Quirvel::QuirvelHardwarePresetsController& model = browser->GetHardwarePresetsController();
    auto reads = std::make_shared<std::atomic<int>>(0);
    boost::signals2::scoped_connection watch = controller->GetCommandQueue().CommandStarted.connect(
        [reads](std::string_view name, uint64_t) {
            if (name == "Loading hardware presets")
                ++*reads;
        });
    browser->SetLoadingState(0);
    const auto click = [&] {
        stubengine::OnMessageThread([&] {
            auto* unit = dynamic_cast<Quirvel::QuirvelButton*>(root->GetChild("Unit Button", true));
            ASSERT_NE(unit, nullptr);
            unit->ShowUnit();
        });
    };
    click();
    EXPECT_TRUE(WaitFor([&] { return browser->GetLoadingState() == 2; }, 60000ms)) << browser->GetLoadingState();
    Settle();
    EXPECT_EQ(*reads, 1);
    EXPECT_EQ(model.GetBankName(), "Live") << "the bank stays shown while the unit is read";
    click();
    Settle();
    EXPECT_EQ(model.GetBankName(), "");
    EXPECT_EQ(*reads, 1) << "read once";
}

// After a click the unit's button is lit exactly while the unit's slots are
// shown: a click that only starts the read leaves the slots, and the light,
// as they were.
TEST_F(HardwarePresetsViewTest, AfterAClickTheUnitButtonIsLitExactlyWhileTheUnitIsShown)
{
    ASSERT_EQ(BuildPage(), "");
    ShowBank("Live", {0});
    Quirvel::QuirvelHardwarePresetsController& model = browser->GetHardwarePresetsController();
    const struct
    {
        std::string shown;
        int loadingState;
        std::string shownAfter;
    } cases[] = {
        {"Live", 0, "Live"},
        {"", 0, ""},
        {"Live", 2, ""},
        {"", 2, ""},
    };
    for (const auto& c : cases)
    {
        browser->SetLoadingState(c.loadingState);
        stubengine::OnMessageThread([&] {
            auto* unit = dynamic_cast<Quirvel::QuirvelButton*>(root->GetChild("Unit Button", true));
            ASSERT_NE(unit, nullptr);
            model.LoadBank(c.shown);
            // Lit as the editor lights it for the slots shown.
            unit->SetToggleState(c.shown.empty());
            (void)Quirvel::Testing::ClickAndCaptureMenu(*unit);
            EXPECT_EQ(model.GetBankName(), c.shownAfter) << "'" << c.shown << "' " << c.loadingState;
            EXPECT_EQ(unit->GetToggleState(), c.shownAfter.empty()) << "'" << c.shown << "' " << c.loadingState;
        });
        // A read the click started ends before the next case.
        Settle();
    }
}

TEST_F(HardwarePresetsViewTest, ArrowKeysWrapAroundTheSlots)
{
    ASSERT_EQ(BuildPage(), "");
    const struct
    {
        uint16_t from;
        int key;
        uint16_t to;
    } cases[] = {
        {511, juce::KeyPress::downKey, 0},
        {0, juce::KeyPress::upKey, 511},
        {0xFFFF, juce::KeyPress::upKey, 511},
        {0xFFFF, juce::KeyPress::downKey, 0},
        {10, juce::KeyPress::downKey, 11},
        {10, juce::KeyPress::upKey, 9},
    };
    for (const auto& c : cases)
    {
        stubengine::OnMessageThread([&] {
            browser->SetCurrentHardwareIndex(c.from);
            EXPECT_TRUE(view->keyPressed(juce::KeyPress(c.key)));
            EXPECT_EQ(browser->GetCurrentHardwareIndex(), c.to) << c.from;
            EXPECT_EQ(view->GetAnchorRow(), c.to) << c.from;
            EXPECT_EQ(view->GetSelection(), std::set<int32_t>{c.to}) << c.from;
        });
    }
    stubengine::OnMessageThread([&] { EXPECT_FALSE(view->keyPressed(juce::KeyPress('a'))); });
}

// Leaving the hardware view shows the unit again and the instance's preset
// no longer counts as one from the unit or a bank.
TEST_F(HardwarePresetsViewTest, LeavingTheViewDropsTheMarkOfAPresetFromTheUnit)
{
    ASSERT_EQ(BuildPage(), "");
    ShowBank("Live", {3});
    stubengine::OnMessageThread([&] {
        EXPECT_TRUE(browser->IsLoadedFromHardware()) << "a bank shown is the source of the preset";
        browser->MarkLoadedFromHardware(true);
        ASSERT_TRUE(browser->IsLoadedFromHardware());
        JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(view->GetSlot("HardwareViewIsInactive", entry));
        boost::any_cast<std::function<void()>>(entry.mValue)();
        EXPECT_FALSE(browser->IsLoadedFromHardware());
        EXPECT_EQ(browser->GetHardwarePresetsController().GetBankName(), "");
    });
}

TEST_F(HardwarePresetsViewTest, ClicksSelectRangesAndToggleSlots)
{
    ASSERT_EQ(BuildPage(), "");
    ShowBank("Live", {5, 6, 7, 8, 9, 10});
    Click(10, 0);
    stubengine::OnMessageThread([&] {
        EXPECT_EQ(view->GetSelection(), std::set<int32_t>{10});
        EXPECT_EQ(browser->GetCurrentHardwareIndex(), 10);
    });
    Click(5, juce::ModifierKeys::shiftModifier);
    stubengine::OnMessageThread([&] {
        EXPECT_EQ(view->GetSelection(), (std::set<int32_t>{5, 6, 7, 8, 9, 10}));
        EXPECT_EQ(view->ActedSlots(), (std::set<uint16_t>{5, 6, 7, 8, 9, 10}));
    });
    Click(7, juce::ModifierKeys::ctrlModifier);
    stubengine::OnMessageThread([&] {
        EXPECT_EQ(view->GetSelection(), (std::set<int32_t>{5, 6, 8, 9, 10}));
        EXPECT_EQ(view->GetAnchorRow(), -1);
        // The highlighted rows are the selected ones.
        EXPECT_TRUE(view->GetItem(6)->GetToggleState());
        EXPECT_FALSE(view->GetItem(7)->GetToggleState());
    });
}

TEST_F(HardwarePresetsViewTest, ASelectedRowKeepsItsHighlightUnderThePointerAndAcrossClicks)
{
    ASSERT_EQ(BuildPage(), "");
    ShowBank("Live", {4, 5});
    // A row's own press and release, as the pointer gives them.
    const auto press = [&](uint16_t slot) {
        stubengine::OnMessageThread([&] {
            Quirvel::QuirvelPresetComponent* item = view->GetItem(slot);
            JuceKorvaneLib::SimulatedMouseParams p;
            p.x = p.mouseDownX = 5.0f;
            p.y = p.mouseDownY = 5.0f;
            p.eventComponent = item;
            const juce::MouseEvent e = JuceKorvaneLib::MakeSimulatedMouseEvent(p);
            item->mouseDown(e);
            item->mouseUp(e);
        });
    };
    // The alpha of a row's background at its right edge, where no text is.
    const auto backgroundAlpha = [&](uint16_t slot, bool hovered) {
        int alpha = -1;
        stubengine::OnMessageThread([&] {
            Quirvel::QuirvelPresetComponent* item = view->GetItem(slot);
            item->SetHoverState(hovered);
            juce::Image image(juce::Image::ARGB, std::max(1, item->getWidth()), std::max(1, item->getHeight()), true);
            {
                juce::Graphics g(image);
                item->paintEntireComponent(g, false);
            }
            alpha = image.getPixelAt(image.getWidth() - 2, image.getHeight() / 2).getAlpha();
            item->SetHoverState(false);
        });
        return alpha;
    };
    stubengine::OnMessageThread([&] { EXPECT_TRUE(view->GetItem(4)->IsToggleMode()); });
    ASSERT_EQ(backgroundAlpha(4, false), 0);
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // A second click on the selected row leaves it selected and lit.
        press(4);
        stubengine::OnMessageThread([&] {
            EXPECT_EQ(view->GetSelection(), std::set<int32_t>{4});
            EXPECT_TRUE(view->GetItem(4)->GetToggleState());
            EXPECT_FALSE(view->GetItem(5)->GetToggleState());
        });
        EXPECT_GT(backgroundAlpha(4, false), 0);
        EXPECT_GT(backgroundAlpha(4, true), 0);
    }
}

TEST_F(HardwarePresetsViewTest, TheSlotMenuFollowsTheBankTheSlotAndTheClipboard)
{
    ASSERT_EQ(BuildPage(), "");
    const struct
    {
        const char* bank;
        uint16_t slot;
        bool clipboard;
        const char* entries;
    } cases[] = {
        {"Factory", 0, true,
         "Init-,Copy+,Paste-,Add To Bank+,Save To Library+,Import here-"},
        {"Factory", 3, true,
         "Init-,Copy+,Paste-,Add To Bank+,Save To Library-,Import here-"},
        {"Live", 0, false,
         "Init+,Copy+,Paste-,Add To Bank+,Save To Library+,Import here-,Rename+"},
        {"Live", 3, true,
         "Init+,Copy+,Paste+,Add To Bank+,Save To Library-,Import here+"},
    };
    for (const auto& c : cases)
    {
        ShowBank(c.bank, {0});
        stubengine::OnMessageThread([&] {
            browser->GetHardwarePresetsController().SetClipboard(
                c.clipboard ? std::vector<JuceKorvaneLib::PresetData>{NamedPreset("C")}
                            : std::vector<JuceKorvaneLib::PresetData>{});
            view->SelectSlot(c.slot);
            EXPECT_EQ(MenuEntries(view->BuildMenu(c.slot)), c.entries) << c.bank << " " << c.slot;
        });
    }
}

TEST_F(HardwarePresetsViewTest, PasteAtSlot510WritesTheLastTwoSlotsOnly)
{
    ASSERT_EQ(BuildPage(), "");
    ShowBank("Live", {});
    stubengine::OnMessageThread([&] {
        browser->GetHardwarePresetsController().SetClipboard(
            {NamedPreset("A"), NamedPreset("B"), NamedPreset("C"), NamedPreset("D")});
        view->Paste(510);
    });
    Settle();
    EXPECT_TRUE(ItemName(509).empty() || browser->GetBankPresets().IsInit(509));
    EXPECT_EQ(ItemName(510), "A");
    EXPECT_EQ(ItemName(511), "B");
    EXPECT_TRUE(browser->GetHardwarePresetsController().GetClipboard().empty());
    // Written into the bank's files.
    const auto folder = browser->GetBankStore().BankFolder("Live");
    EXPECT_TRUE(std::filesystem::exists(folder / "511_A.qrvx"));
    EXPECT_TRUE(std::filesystem::exists(folder / "512_B.qrvx"));
}

// A paste writes the clipboard as it stands when its command runs and empties
// it: a second paste queued behind the first finds nothing to write.
TEST_F(HardwarePresetsViewTest, ASecondPasteQueuedBehindTheFirstWritesNothing)
{
    ASSERT_EQ(BuildPage(), "");
    ShowBank("Live", {});
    stubengine::OnMessageThread([&] {
        browser->GetHardwarePresetsController().SetClipboard({NamedPreset("A"), NamedPreset("B")});
        view->RunMenuChoice(5, Quirvel::QuirvelHardwarePresetsView::kMenuPaste);
        view->RunMenuChoice(20, Quirvel::QuirvelHardwarePresetsView::kMenuPaste);
    });
    Settle();
    EXPECT_EQ(ItemName(5), "A");
    EXPECT_EQ(ItemName(6), "B");
    for (const uint16_t slot : {20, 21})
        EXPECT_TRUE(ItemName(slot).empty() || browser->GetBankPresets().IsInit(slot)) << slot << " " << ItemName(slot);
    EXPECT_TRUE(browser->GetHardwarePresetsController().GetClipboard().empty());
}

TEST_F(HardwarePresetsViewTest, ImportFillsTheFreeSlotsFromTheFirstOnAndReportsTheRest)
{
    ASSERT_EQ(BuildPage(), "");
    std::vector<uint16_t> taken;
    for (uint16_t slot = 0; slot < 512; ++slot)
        if (slot != 5 && slot != 300)
            taken.push_back(slot);
    ShowBank("Full", taken);
    const auto folder = std::filesystem::path(testhost::MakeTempFolder("hwpresets-import"));
    std::vector<std::filesystem::path> files;
    for (const char* name : {"One", "Two", "Three"})
    {
        files.push_back(folder / (std::string(name) + ".qrvx"));
        ASSERT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(files.back(), NamedPreset(name)));
    }
    stubengine::OnMessageThread([&] { view->ImportFiles(0, files); });
    ASSERT_TRUE(WaitFor([&] { return !Messages().empty(); }, 30000ms));
    EXPECT_EQ(ItemName(5), "One");
    EXPECT_EQ(ItemName(300), "Two");
    EXPECT_EQ(ItemName(4), "P4");
    EXPECT_EQ(Messages(),
              std::vector<std::string>{"Incomplete copy: There were not enough free slots to copy all the presets"});
    EXPECT_EQ(browser->GetHardwarePresetsController().GetLastImportFolder(), folder);
}

TEST_F(HardwarePresetsViewTest, ImportReadsArchivesWithTheirSamplesAndFallsBackToTheHardwareReader)
{
    ASSERT_EQ(BuildPage(), "");
    std::vector<uint16_t> taken;
    for (uint16_t slot = 0; slot < 512; ++slot)
        if (slot < 10 || slot > 13)
            taken.push_back(slot);
    ShowBank("Imports", taken);
    const auto folder = std::filesystem::path(testhost::MakeTempFolder("hwpresets-import-archive"));

    // A preset archive of the library carrying the preset's sample.
    WrapperLib::SamplesManager* samples = controller->GetSlotSamplesManager(0);
    ASSERT_NE(samples, nullptr);
    const std::string samplePath = "HwImport/Hit.wav";
    const std::filesystem::path sampleFile = std::filesystem::path(samples->GetRootFolder()) / samplePath;
    std::filesystem::create_directories(sampleFile.parent_path());
    std::ofstream(sampleFile, std::ios::binary) << std::string(2048, '\x11');
    JuceKorvaneLib::PresetData withSample = NamedPreset("Hit");
    JuceKorvaneLib::ISamplesManager::AudioSample record;
    record.SetPath(samplePath);
    withSample.mDataParameters["Osc1_Sample"] = JuceKorvaneLib::ISamplesManager::SerializeAudioSample(record);
    const auto archive = folder / "pack.qrvx";
    std::vector<JuceKorvaneLib::PresetData> exported{withSample};
    std::size_t carried = 0;
    ASSERT_TRUE(JuceKorvaneLib::Export(archive, exported,
                                       [&](JuceKorvaneLib::PresetData& preset,
                                           std::vector<JuceKorvaneLib::FileToExport>& files) {
                                           controller->PrepareSampleExport(preset, files, false);
                                           carried += files.size();
                                       })
                    .mSuccess);
    ASSERT_EQ(carried, 1u);
    std::filesystem::remove(sampleFile);

    // A plain preset file: the library's importer trims its name.
    const auto plain = folder / "plain.qrvx";
    ASSERT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(plain, NamedPreset("  Pad  ")));
    // A name the library refuses as a file name: only the hardware reader
    // takes it.
    const auto unsafe = folder / "unsafe.QRVX";
    ASSERT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(unsafe, NamedPreset("Sub/Bass")));
    // Neither reader knows it.
    const auto other = folder / "notes.txt";
    std::ofstream(other) << "not a preset";

    stubengine::OnMessageThread([&] { view->ImportFiles(10, {archive, plain, other, unsafe}); });
    ASSERT_TRUE(WaitFor([&] { return ItemName(12) == "Sub/Bass"; }, 30000ms)) << ItemName(12);
    EXPECT_EQ(ItemName(10), "Hit");
    EXPECT_EQ(ItemName(11), "Pad");
    EXPECT_EQ(ItemName(12), "Sub/Bass");
    EXPECT_TRUE(browser->GetSlot(13).isInit);
    EXPECT_TRUE(Messages().empty());
    // The archive's sample came into the samples folder, where the slot's
    // preset now refers to it.
    const JuceKorvaneLib::PresetData imported = browser->GetSlot(10).preset;
    const auto sample = imported.mDataParameters.find("Osc1_Sample");
    ASSERT_NE(sample, imported.mDataParameters.end());
    const std::filesystem::path placed =
        std::filesystem::path(samples->GetRootFolder()) /
        JuceKorvaneLib::ISamplesManager::DeserializeAudioSample(sample->second).GetPath();
    ASSERT_TRUE(std::filesystem::is_regular_file(placed)) << placed;
    EXPECT_EQ(std::filesystem::file_size(placed), 2048u);
    std::error_code ec;
    std::filesystem::remove(placed, ec);
    std::filesystem::remove_all(sampleFile.parent_path(), ec);
}

TEST_F(HardwarePresetsViewTest, RenameKeepsThirteenBytesAndRefusesEmptyNamesAndFreeSlots)
{
    ASSERT_EQ(BuildPage(), "");
    ShowBank("Live", {1, 2, 3});
    const struct
    {
        uint16_t slot;
        const char* name;
        const char* shown;
        bool refused;
    } cases[] = {
        {1, "Warm Strings Pad", "Warm Strings ", false},
        {2, "Bass", "Bass", false},
        {3, "", "P3", true},
        {7, "Lead", "Init", true},
    };
    for (const auto& c : cases)
    {
        messages.clear();
        stubengine::OnMessageThread([&] { view->RenameSlot(c.slot, c.name); });
        Settle();
        EXPECT_EQ(ItemName(c.slot), c.shown) << c.name;
        EXPECT_EQ(Messages().size(), c.refused ? 1u : 0u) << c.name;
        if (c.refused && !Messages().empty())
        {
            EXPECT_EQ(Messages().front(), "Error: Failed to rename this preset");
        }
    }
    EXPECT_EQ(browser->GetBankPresets().Get(1).preset.mId.mName, "Warm Strings ");
}

TEST_F(HardwarePresetsViewUnitTest, TheRowsFollowTheUnitAfterAReadAndAClickLoadsTheSlotOnTheUnit)
{
    ASSERT_TRUE(Sync());
    ASSERT_EQ(BuildPage(), "");
    {
        auto done = std::make_shared<std::promise<bool>>();
        auto future = done->get_future();
        controller->GetCommandQueue().Add(
            "Test",
            [this, done](Quirvel::Hardware::CommandQueue&) {
                done->set_value(browser->TransferPresetToHardwareAsync(3, NamedPreset("Pad")));
            },
            -100);
        ASSERT_EQ(future.wait_for(120s), std::future_status::ready);
        // On the queue's worker the transfer ran at once: not queued.
        ASSERT_FALSE(future.get());
    }
    // The read of the link's synchronisation forgotten, the view reads again.
    browser->ClearHardwarePresets();
    EXPECT_EQ(browser->GetLoadingState(), 0);
    stubengine::OnMessageThread([&] { view->LoadHardwarePresets(); });
    ASSERT_TRUE(WaitFor([&] { return browser->GetLoadingState() == 2; }, 120000ms));
    Settle();
    EXPECT_EQ(ItemName(3), "Pad");
    stubengine::OnMessageThread([&] {
        EXPECT_FALSE(view->GetItem(3)->IsInit());
        EXPECT_TRUE(view->GetItem(4)->IsInit());
        EXPECT_EQ(view->GetHighlightColour(), kUnitColour);
    });
    // A second read waits for the first to be forgotten.
    stubengine::OnMessageThread([&] { view->LoadHardwarePresets(); });
    EXPECT_EQ(browser->GetLoadingState(), 2);

    // The unit's slot 3 changed since the read: a click reads the row again,
    // the unit loads the slot and its edit buffer comes into the instance.
    ASSERT_TRUE(StoreOnUnit(3, "Bright"));
    Click(3, 0);
    EXPECT_TRUE(UnitLoadsSlot(3, 10000ms));
    EXPECT_TRUE(WaitFor([&] { return ItemName(3) == "Bright"; }, 10000ms)) << ItemName(3);
    EXPECT_TRUE(WaitFor([&] { return InstancePreset() == "Bright"; }, 20000ms)) << InstancePreset();
    EXPECT_TRUE(controller->WaitForStateRequest(10000));
}

// The names of the backups list's rows, "*" before the highlighted one.
static std::string Rows(Quirvel::QuirvelHardwareBackupsList& list)
{
    std::string text;
    for (int32_t row = 0; row < list.GetRowCount(); ++row)
        text += std::string(row ? "," : "") + (list.IsItemHighlighted(row) ? "*" : "") + list.GetBankRow(row)->GetBank();
    return text;
}

TEST_F(HardwarePresetsViewTest, BackupRowsFollowTheBanksAndTheirNamesAreChecked)
{
    auto& store = browser->GetBankStore();
    Quirvel::HardwarePresetSet set;
    set.Set(0, {NamedPreset("Keys"), false});
    ASSERT_TRUE(store.SaveBank("Live", set));
    ASSERT_TRUE(store.SaveBank("Factory", set));
    ASSERT_TRUE(store.SaveBank("Studio", set));
    ASSERT_EQ(BuildPage(), "");
    ASSERT_NE(backups, nullptr);
    stubengine::OnMessageThread([&] {
        ASSERT_EQ(backups->GetRowCount(), 3);
        EXPECT_EQ(backups->GetRow(1)->getY(), 20);
        // A click shows the bank in the presets view.
        backups->ActivateItem(1);
        EXPECT_EQ(browser->GetHardwarePresetsController().GetBankName(), backups->GetBankRow(1)->GetBank());
    });
    EXPECT_EQ(ItemName(0), "Keys");
    stubengine::OnMessageThread([&] {
        // Without the unit "Factory" offers no menu entry but the import.
        EXPECT_EQ(MenuEntries(backups->BuildMenu("Factory")), "Import Presets from files+");
        EXPECT_EQ(MenuEntries(backups->BuildMenu("Live")),
                  "Rename+,Duplicate+,Delete+,Export Backup+,Import Presets from files+");

        const struct
        {
            bool duplicate;
            const char* name;
            bool accepted;
            const char* error;
        } cases[] = {
            {false, "Live", true, ""},
            {false, "", false, "Error: The backup name cannot be empty."},
            {false, "Studio", false, "Error: This backup already exists."},
            {true, "Live", false, "Error: The new backup cannot have the same name as the old one."},
            {true, "Studio", false, "Error: This backup already exists."},
            {true, "Live (1)", true, ""},
            // A name the file system refuses leaves the backup as it is.
            {false, "..", false, "Error: Could not rename Live."},
            {false, "Stage", true, ""},
        };
        for (const auto& c : cases)
        {
            messages.clear();
            const bool accepted =
                c.duplicate ? backups->ValidateDuplicate("Live", c.name) : backups->ValidateRename("Live", c.name);
            EXPECT_EQ(accepted, c.accepted) << c.name;
            EXPECT_EQ(messages, c.error[0] ? std::vector<std::string>{c.error} : std::vector<std::string>{})
                << c.name;
        }
        // Renamed and shown; the duplicate beside it.
        EXPECT_EQ(Rows(*backups), "Factory,Live (1),*Stage,Studio");
        EXPECT_TRUE(std::filesystem::exists(store.BankJson("Live (1)")));
        EXPECT_FALSE(std::filesystem::exists(store.BankJson("Live")));

        // Deleting another bank keeps the highlight; the shown one leaves
        // none and has the preset browser refresh.
        JuceKorvaneLib::PresetBrowser presetBrowser("browser", *controller->GetPresetManager());
        browser->SetBrowserComponent(&presetBrowser);
        const int32_t refreshes = browser->GetRefreshRequestCount();
        backups->DeleteBackup("Studio");
        EXPECT_EQ(Rows(*backups), "Factory,Live (1),*Stage");
        EXPECT_EQ(browser->GetRefreshRequestCount(), refreshes);
        backups->DeleteBackup("Stage");
        EXPECT_EQ(Rows(*backups), "Factory,Live (1)");
        EXPECT_EQ(browser->GetRefreshRequestCount(), refreshes + 1);
        browser->SetBrowserComponent(nullptr);
        EXPECT_FALSE(std::filesystem::exists(store.BankFolder("Stage")));
    });

    std::tm at{};
    at.tm_year = 2024 - 1900;
    at.tm_mon = 2;
    at.tm_mday = 2;
    at.tm_hour = 9;
    at.tm_min = 5;
    EXPECT_EQ(Quirvel::QuirvelHardwareBackupsList::ProposedExportName("Live", at, "x"),
              "Quirvel V_Backup_Live_20240302_09h05.x");
}

// A drag source of presets, as the preset browser's result rows are.
class PresetRows : public juce::Component, public JuceKorvaneLib::IPresetDragSource
{
public:
    std::string GetFirstPresetPath() override { return {}; }
    std::vector<std::pair<JuceKorvaneLib::PresetData, std::string>> GetDraggedPresets() override
    {
        std::vector<std::pair<JuceKorvaneLib::PresetData, std::string>> out;
        for (const auto& name : names)
            out.emplace_back(NamedPreset(name), "/presets/" + name + ".qvpreset");
        return out;
    }
    int GetDraggedPresetCount() override { return static_cast<int>(names.size()); }
    std::vector<std::string> names;
};

TEST_F(HardwarePresetsViewTest, ABackupRowTakesOnlyPresetsItCanReadFromTheDrop)
{
    Quirvel::HardwarePresetSet set;
    set.Set(0, {NamedPreset("Keys"), false});
    ASSERT_TRUE(browser->GetBankStore().SaveBank("Live", set));
    ASSERT_EQ(BuildPage(), "");
    PresetRows rows;
    rows.names = {"Dropped A", "Dropped B"};
    const struct
    {
        const char* description;
        bool written;
    } cases[] = {
        // Another description and nothing dragged out of the slot list: refused.
        {"DRAG_PRESETS_FROM_PLAYLISTS", false},
        {"ROW_PRESET_DRAG", true},
    };
    for (const auto& c : cases)
    {
        messages.clear();
        stubengine::OnMessageThread([&] {
            const juce::DragAndDropTarget::SourceDetails details(juce::var(c.description), &rows,
                                                                 backups->GetRow(0)->getBounds().getCentre());
            ASSERT_TRUE(backups->isInterestedInDragSource(details));
            backups->itemDragEnter(details);
            backups->itemDragMove(details);
            EXPECT_EQ(Rows(*backups), "*Live") << c.description;
            backups->itemDropped(details);
        });
        Settle();
        EXPECT_EQ(ItemName(1), c.written ? "Dropped A" : "Init") << c.description;
        EXPECT_EQ(ItemName(2), c.written ? "Dropped B" : "Init") << c.description;
        EXPECT_EQ(ItemName(0), "Keys") << c.description;
        EXPECT_EQ(Messages(), c.written ? std::vector<std::string>{}
                                        : std::vector<std::string>{"Incomplete copy: Only presets can be dropped here"})
            << c.description;
    }
    EXPECT_TRUE(std::filesystem::exists(browser->GetBankStore().BankFolder("Live") / "2_Dropped A.qrvx"));

    // A list an earlier target prepared is taken over instead of reading the
    // source's presets again, and the source no longer holds it.
    rows.mDraggedPresets = {{NamedPreset("Prepared"), "/presets/Prepared.qvpreset"}};
    rows.mDraggedPresetsReady = true;
    stubengine::OnMessageThread([&] {
        const juce::DragAndDropTarget::SourceDetails details(juce::var("ROW_PRESET_DRAG"), &rows,
                                                             backups->GetRow(0)->getBounds().getCentre());
        backups->itemDragEnter(details);
        backups->itemDragMove(details);
        backups->itemDropped(details);
    });
    Settle();
    EXPECT_EQ(ItemName(3), "Prepared");
    EXPECT_EQ(ItemName(4), "Init");
    EXPECT_FALSE(rows.mDraggedPresetsReady);
    EXPECT_TRUE(rows.mDraggedPresets.empty());
}

TEST_F(HardwarePresetsViewTest, ANewBackupIsNamedUniquelyAndAnEmptyNameIsRefused)
{
    ASSERT_TRUE(browser->GetBankStore().CreateBank("My Backup"));
    ASSERT_EQ(BuildPage(), "");
    stubengine::OnMessageThread([&] {
        EXPECT_TRUE(view->InitBackup("My Backup"));
        EXPECT_TRUE(view->InitBackup("My Backup"));
        EXPECT_FALSE(view->InitBackup(""));
        EXPECT_EQ(Rows(*backups), "My Backup,My Backup (1),My Backup (2)");
    });
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error: Failed to initialize a Quirvel backup"});
}

// A backup of the unit asked while it is not synchronised fails at once (no
// 512 empty slots are saved) and says why, so that the musician knows what
// to do.
TEST_F(HardwarePresetsViewTest, ABackupWithoutASynchronisedUnitSaysWhyItFailed)
{
    ASSERT_EQ(BuildPage(), "");
    const std::size_t banks = browser->GetBankStore().ListBanks().size();
    // The Unit page's backup button, through the view's slot.
    stubengine::OnMessageThread([&] {
        JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
        ASSERT_TRUE(view->GetSlot("BackupHardware", entry));
        boost::any_cast<std::function<void()>>(entry.mValue)();
    });
    ASSERT_TRUE(WaitFor([&] { return !Messages().empty(); }, 20000ms));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Error: Failed to backup the Quirvel bank: your Quirvel is not "
                                                   "synchronized with this instance. Connect it, let it synchronize, "
                                                   "then try again."});
    EXPECT_EQ(browser->GetBankStore().ListBanks().size(), banks);
}

// ---------------------------------------------------------------- the bound slot parameters

namespace {

// The view bound, as on the Unit page, to the instrument's three parameters
// that carry the slots the unit reports.
std::string PageWithSlotParams(const std::string& loadTitle)
{
    std::string page = kPage;
    const std::string element = R"(text-color="FFD8D8E0"/>)";
    const std::size_t at = page.find(element);
    page.replace(at, element.size(),
                 R"(text-color="FFD8D8E0">
      <multiple_params param="NotifyPresetLoadIndex" title=")" + loadTitle + R"("/>
      <multiple_params param="NotifyPresetBrowseIndex" title="highlight-preset-index"/>
      <multiple_params param="NotifyPresetSaveIndex" title="notify-preset-save-index"/>
    </hardwarepresetscomponent>)");
    return page;
}

} // namespace

TEST_F(HardwarePresetsViewTest, ASlotParameterCarriesItsSlotAsANormalizedValue)
{
    const struct
    {
        float value;
        uint16_t slot;
    } cases[] = {{1.0f, 511}, {0.5f, 256}, {0.0f, 0}, {-0.25f, 0}, {511.5f / 512.0f, 511}, {1.5f, 511}};
    for (const auto& c : cases)
        EXPECT_EQ(QuirvelHardwarePresetsView::SlotOfValue(c.value), c.slot) << c.value;

    ASSERT_EQ(BuildPage(PageWithSlotParams("load-preset-index")), "");
    const auto id = [&](const std::string& name) {
        return WrapperLib::InstrumentParamDescArray::Get()
            .GetParamIdFromName(controller->GetSlotInstrumentId(0), name)
            .value_or(0);
    };
    stubengine::OnMessageThread([&] {
        EXPECT_EQ(view->GetOrderedId(QuirvelHardwarePresetsView::kLoadPresetIndex),
                  static_cast<int>(id("NotifyPresetLoadIndex")));
        EXPECT_EQ(view->GetOrderedId(QuirvelHardwarePresetsView::kHighlightPresetIndex),
                  static_cast<int>(id("NotifyPresetBrowseIndex")));
        EXPECT_EQ(view->GetOrderedId(QuirvelHardwarePresetsView::kNotifyPresetSaveIndex),
                  static_cast<int>(id("NotifyPresetSaveIndex")));
    });
    // The unit shown: the slot the unit highlights becomes the selected one.
    // The parameters hold the unit's 512 slots, slot / 511 each.
    const struct
    {
        const char* param;
        double value;
        int32_t slot;
    } moves[] = {{"NotifyPresetBrowseIndex", 1.0, 511},
                 {"NotifyPresetBrowseIndex", 256.0 / 511, 256},
                 {"NotifyPresetBrowseIndex", 510.0 / 511, 510},
                 {"NotifyPresetLoadIndex", 10.0 / 511, 10}};
    for (const auto& m : moves)
    {
        stubengine::OnMessageThread([&] {
            WrapperLib::ParamValue value(static_cast<float>(m.value));
            controller->SetParamValue(HwVstTools::kSourceMidiCC, id(m.param), value);
        });
        EXPECT_TRUE(WaitFor(
            [&] {
                int32_t current = -1;
                stubengine::OnMessageThread([&] { current = view->GetAnchorRow(); });
                return current == m.slot;
            },
            5000ms))
            << m.param << " " << m.value;
    }
    // The load settles after 200 ms: the slot becomes the browser's current one.
    EXPECT_TRUE(WaitFor([&] { return browser->GetCurrentHardwareIndex() == 10; }, 5000ms));

    // A bank shown: the unit's highlight moves nothing.
    ShowBank("Live", {1});
    stubengine::OnMessageThread([&] {
        WrapperLib::ParamValue value(0.25f);
        controller->SetParamValue(HwVstTools::kSourceMidiCC, id("NotifyPresetBrowseIndex"), value);
    });
    Settle();
    stubengine::OnMessageThread([&] { EXPECT_EQ(view->GetAnchorRow(), -1); });
}

// The slots the unit reports over the link move the rows and bring the
// unit's presets into the instance: the slot its browser shows is selected;
// a slot it loaded, on its own or because a row was clicked, brings its
// edit buffer (then that slot's preset) into the instance; a slot it saved
// into is read again and loaded.
TEST_F(HardwarePresetsViewUnitTest, TheSlotsTheUnitReportsMoveTheRowsAndBringItsPresetsIn)
{
    ASSERT_TRUE(Sync());
    ASSERT_EQ(BuildPage(PageWithSlotParams("load-preset-index")), "");
    const auto current = [&] {
        int32_t item = -1;
        stubengine::OnMessageThread([&] { item = view->GetAnchorRow(); });
        return item;
    };
    ASSERT_TRUE(StoreOnUnit(3, "Lead"));
    ASSERT_TRUE(StoreOnUnit(9, "Pad"));
    ASSERT_TRUE(StoreOnUnit(QuirvelController::kEditBufferIndex, "Buffer"));

    // Browsing on the unit selects the row and loads nothing.
    for (const int slot : {200, 511, 0})
    {
        const auto answer = unit->Command("param-set 0x7013 " + UnitSlotValue(slot));
        ASSERT_FALSE(answer.empty());
        EXPECT_EQ(answer.front(), "notified 1");
        EXPECT_TRUE(WaitFor([&] { return current() == slot; }, 10000ms)) << slot << ": " << current();
    }
    EXPECT_NE(InstancePreset(), "Buffer");

    // The unit loaded slot 9 from its own panel: the row follows and the
    // unit's edit buffer, now slot 9's preset, comes into the instance.
    ASSERT_TRUE(unit->CommandOk("product-load-slot 9"));
    EXPECT_TRUE(WaitFor([&] { return current() == 9; }, 10000ms)) << current();
    EXPECT_TRUE(WaitFor([&] { return InstancePreset() == "Pad"; }, 20000ms)) << InstancePreset();
    EXPECT_TRUE(controller->WaitForStateRequest(10000));

    // A click on row 3: the unit loads the slot and the instance gets its preset.
    Click(3, 0);
    EXPECT_TRUE(WaitFor([&] { return InstancePreset() == "Lead"; }, 20000ms)) << InstancePreset();
    EXPECT_EQ(current(), 3);

    // The unit saved into slot 7: the row reads the slot again and the unit
    // is asked to load it.
    EXPECT_EQ(ItemName(7), "Init");
    ASSERT_TRUE(StoreOnUnit(7, "Saved"));
    ASSERT_TRUE(unit->CommandOk("param-set 0x7016 " + UnitSlotValue(7)));
    EXPECT_TRUE(WaitFor([&] { return ItemName(7) == "Saved"; }, 20000ms));
    EXPECT_TRUE(UnitLoadsSlot(7, 10000ms));
    EXPECT_TRUE(WaitFor([&] { return InstancePreset() == "Saved"; }, 20000ms)) << InstancePreset();
}

// A slot loaded from the unit's own panel comes into the instance as the
// unit's preset, unmarked; a setting the unit reports afterwards (its own,
// such as its MIDI channel) leaves it unmarked too.
TEST_F(HardwarePresetsViewUnitTest, ASlotLoadedFromTheUnitsPanelComesInUnmarked)
{
    ASSERT_TRUE(Sync());
    ASSERT_EQ(BuildPage(PageWithSlotParams("load-preset-index")), "");
    ASSERT_TRUE(StoreOnUnit(9, "Moss Hall"));
    auto* manager = controller->GetPresetManager();
    ASSERT_NE(manager, nullptr);

    ASSERT_TRUE(unit->CommandOk("product-load-slot 9"));
    EXPECT_TRUE(WaitFor([&] { return InstancePreset() == "Moss Hall"; }, 20000ms)) << InstancePreset();
    EXPECT_TRUE(controller->WaitForStateRequest(10000));
    stubengine::OnMessageThread([&] { EXPECT_FALSE(manager->IsModified()); });

    const auto channel = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(
        controller->GetSlotInstrumentId(0), "Midi_Chan_In");
    ASSERT_TRUE(channel.has_value());
    const auto answer = unit->Command("param-set 0x9000 5");
    ASSERT_FALSE(answer.empty());
    EXPECT_EQ(answer.front(), "notified 1");
    EXPECT_TRUE(WaitFor([&] { return std::abs(controller->GetFloatParamValue(*channel) - 5.0f / 32767.0f) < 1e-6f; },
                        10000ms))
        << controller->GetFloatParamValue(*channel);
    stubengine::OnMessageThread([&] {
        EXPECT_FALSE(manager->IsModified());
        EXPECT_EQ(manager->GetCurrentPreset().mId.mName, "Moss Hall");
    });
}

// The main GUI's connections of the Unit page's tab to the slot list, with
// the tab: opening the page reads the unit's slots again once they are no
// longer read (as after a bank was written to the unit), and does nothing
// while they are.
TEST_F(HardwarePresetsViewUnitTest, OpeningTheUnitPageReadsTheUnitsSlotsWhenTheyAreNotRead)
{
    std::ifstream in(QV_MAIN_GUI_FILE);
    std::string connects, line;
    while (std::getline(in, line))
        if (line.find(R"(<connect src="Tab Hardware")") != std::string::npos &&
            line.find(R"(dest="HW Presets")") != std::string::npos)
            connects += line;
    ASSERT_FALSE(connects.empty()) << QV_MAIN_GUI_FILE;
    std::string page = kPage;
    page.replace(page.find("</components>"), std::string("</components>").size(),
                 R"(<button title="Tab Hardware" x="0" y="0" w="10" h="10"/></components><actions>)" + connects +
                     "</actions>");
    ASSERT_TRUE(Sync());
    ASSERT_EQ(BuildPage(page), "");
    auto reads = std::make_shared<std::atomic<int>>(0);
    boost::signals2::scoped_connection watch = controller->GetCommandQueue().CommandStarted.connect(
        [reads](std::string_view name, uint64_t) {
            if (name == "Loading hardware presets")
                ++*reads;
        });
    const auto openPage = [&](bool on) {
        stubengine::OnMessageThread([&] {
            auto* tab = dynamic_cast<JuceKorvaneLib::Button*>(root->GetChild("Tab Hardware", true));
            ASSERT_NE(tab, nullptr);
            tab->SetToggleState(on);
        });
    };
    openPage(true);
    Settle();
    EXPECT_EQ(*reads, 0);
    EXPECT_EQ(browser->GetLoadingState(), 2);

    openPage(false);
    browser->SetLoadingState(0);
    openPage(true);
    EXPECT_TRUE(WaitFor([&] { return browser->GetLoadingState() == 2; }, 60000ms)) << browser->GetLoadingState();
    EXPECT_EQ(*reads, 1);
}

namespace {

// The fixture page with `part` of it given as `instead`.
std::string PageWith(const std::string& part, const std::string& instead)
{
    std::string page = kPage;
    const std::size_t at = page.find(part);
    if (at != std::string::npos)
        page.replace(at, part.size(), instead);
    return page;
}

} // namespace

TEST_F(HardwarePresetsViewTest, ABadDescriptionFailsTheBuild)
{
    const struct
    {
        std::string page;
        const char* error;
    } cases[] = {
        {PageWithSlotParams("load-index"), "unsupported parameter load-index"},
        {PageWith(HwPresetsTest::kBankChooserPopup, ""),
         ": Mandatory component BrowserComboboxMessagePopup not found."},
        {PageWith(HwPresetsTest::kBankChooserPopup,
                  R"(<smartcomponent title="BrowserComboboxMessagePopup" x="0" y="0" w="1" h="1"/>)"),
         ": Mandatory component BrowserComboboxMessagePopup not found."},
        {PageWith(R"(title="Hardware Presets Zoomable")", R"(title="Presets Scroller")"),
         "[HW Presets] Mandatory component Hardware Presets Zoomable not found. QuirvelHardwarePresetsView"},
        {PageWith(HwPresetsTest::kSavePopup, ""),
         "[HW Presets] Mandatory component PresetSavePopup not found. QuirvelHardwarePresetsView"},
        // The storage gauges' suffixes begin with a blank.
        {PageWith(R"(title="Storage Samples Label")", R"(title="Elsewhere")"),
         "Cannot get label component (suffix  Samples Label)"},
        {PageWith(R"(title="Storage Temporary Bar")", R"(title="Elsewhere")"),
         "Cannot get bar component (suffix  Temporary Bar)"},
    };
    for (const auto& c : cases)
    {
        if (builder)
            stubengine::OnMessageThread([&] {
                builder.reset();
                root.reset();
            });
        const std::string error = BuildPage(c.page);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// ---------------------------------------------------------------- Add To Bank and Save To Library

namespace {

// The library bank's folder, and its preset files by name.
std::filesystem::path LibraryBankFolder(JuceKorvaneLib::IPresetManager& manager, const std::string& bank)
{
    JuceKorvaneLib::PresetDataId id;
    id.mPack = bank;
    id.mName = "x";
    id.mInstrumentId = Quirvel::MakeInitPreset().mId.mInstrumentId;
    return JuceKorvaneLib::GetPresetFilePath(id,
                                             manager.GetSaveRoot() / JuceKorvaneLib::GetProductDisplayName(
                                                                         static_cast<uint32_t>(id.mInstrumentId), true),
                                             manager.IsSoundDesignMode())
        .parent_path();
}

std::set<std::string> LibraryBank(JuceKorvaneLib::IPresetManager& manager, const std::string& bank)
{
    const auto folder = LibraryBankFolder(manager, bank);
    std::set<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.insert(it->path().filename().string());
    return names;
}

} // namespace

TEST_F(HardwarePresetsViewTest, AddToBankAsksAboutPresetsTheBankHasAndKeepsOrReplacesThem)
{
    ASSERT_EQ(BuildPage(), "");
    JuceKorvaneLib::IPresetManager* manager = browser->GetLibraryManager();
    ASSERT_NE(manager, nullptr);
    ShowBank("Live", {1, 2, 3});
    std::string question;
    std::vector<QuirvelHardwarePresetsView::Choice> choices;
    stubengine::OnMessageThread([&] {
        view->SetQuestionSink([&](const std::string& title, const std::string& message,
                                  std::vector<QuirvelHardwarePresetsView::Choice> given) {
            question = title + ": " + message;
            choices = std::move(given);
        });
    });
    Click(1, 0);
    Click(3, juce::ModifierKeys::shiftModifier);

    const struct
    {
        const char* bank;
        const char* choice;
        std::set<std::string> files;
        // The new copy of P2 under a name of its own ("P2_<n>", the first
        // that the library does not know).
        bool keptCopy;
        // The sound of the file P2: the library's (0.9) or the slot's (0.1).
        float p2Type;
    } cases[] = {
        {"Keys", "Keep All", {"P1", "P2", "P3"}, true, 0.9f},
        {"Pads", "Replace", {"P1", "P2", "P3"}, false, 0.1f},
        {"Leads", "Stop", {"P2"}, false, 0.9f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bank);
        std::error_code error;
        std::filesystem::remove_all(LibraryBankFolder(*manager, c.bank), error);
        JuceKorvaneLib::PresetData there = NamedPreset("P2");
        there.mId.mPack = c.bank;
        there.mParameters["Osc1_Type"] = 0.9f;
        stubengine::OnMessageThread([&] {
            ASSERT_TRUE(manager->SavePresetFileAndUpdatePresetList(there, 0, false, 1).ok);
            // The slot whose preset the bank has goes with that preset's name.
            std::set<uint16_t> fresh;
            std::map<uint16_t, std::string> existing;
            browser->GetHardwarePresetsController().SplitByExistence({1, 2, 3}, c.bank, fresh, existing);
            EXPECT_EQ(fresh, (std::set<uint16_t>{1, 3}));
            EXPECT_EQ(existing, (std::map<uint16_t, std::string>{{2, "P2"}}));
            question.clear();
            choices.clear();
            view->ImplAddToBank(c.bank);
        });
        EXPECT_EQ(question, std::string("Add to bank: Adding 3 presets to bank : ") + c.bank +
                                ". 1 preset already exist in bank.");
        ASSERT_EQ(choices.size(), 3u);
        EXPECT_EQ(choices[0].first, "Keep All");
        EXPECT_EQ(choices[1].first, "Replace");
        EXPECT_EQ(choices[2].first, "Stop");
        stubengine::OnMessageThread([&] {
            for (auto& choice : choices)
                if (choice.first == c.choice && choice.second)
                    choice.second();
        });
        Settle();
        std::set<std::string> files = LibraryBank(*manager, c.bank);
        std::size_t copies = 0;
        for (auto it = files.begin(); it != files.end();)
        {
            if (it->rfind("P2_", 0) == 0)
            {
                ++copies;
                it = files.erase(it);
            }
            else
            {
                ++it;
            }
        }
        EXPECT_EQ(files, c.files);
        EXPECT_EQ(copies, c.keptCopy ? 1u : 0u);
        JuceKorvaneLib::PresetData p2;
        ASSERT_TRUE(JuceKorvaneLib::PresetData::ReadPresetFile(LibraryBankFolder(*manager, c.bank) / "P2", p2, 0));
        EXPECT_NEAR(p2.mParameters["Osc1_Type"], c.p2Type, 1e-4);
    }

    // No bank, or the factory bank: refused.
    messages.clear();
    stubengine::OnMessageThread([&] {
        view->ImplAddToBank("");
        view->ImplAddToBank("Factory");
    });
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error: You have to select a bank name. Abort.",
                                                    "Error: You can not add presets to factory bank. Abort."}));
}

TEST_F(HardwarePresetsViewTest, AddToBankLogsASaveThatFailsWithWhereItFailed)
{
    ASSERT_EQ(BuildPage(), "");
    JuceKorvaneLib::IPresetManager* manager = browser->GetLibraryManager();
    ASSERT_NE(manager, nullptr);
    ShowBank("Live", {1, 2, 3});
    std::vector<QuirvelHardwarePresetsView::Choice> choices;
    stubengine::OnMessageThread([&] {
        view->SetQuestionSink([&](const std::string&, const std::string&,
                                  std::vector<QuirvelHardwarePresetsView::Choice> given) { choices = std::move(given); });
    });
    Click(1, 0);
    Click(3, juce::ModifierKeys::shiftModifier);
    // P2 is in the bank already; P1 cannot be written (a folder holds its place).
    const std::filesystem::path bank = LibraryBankFolder(*manager, "Cellar");
    std::error_code error;
    std::filesystem::remove_all(bank, error);
    JuceKorvaneLib::PresetData there = NamedPreset("P2");
    there.mId.mPack = "Cellar";
    Korvane::WrapperLib::Testing::LogCapture log;
    stubengine::OnMessageThread([&] {
        ASSERT_TRUE(manager->SavePresetFileAndUpdatePresetList(there, 0, false, 1).ok);
        std::filesystem::create_directories(bank / "P1" / "taken");
        view->ImplAddToBank("Cellar");
        ASSERT_EQ(choices.size(), 3u);
        ASSERT_EQ(choices[1].first, "Replace");
        choices[1].second();
    });
    Settle();
    const std::string told = "Could not save preset : P1 into bank : Cellar";
    ASSERT_EQ(log.Count(told), 1) << log.All();
    for (const std::string& line : log.lines)
    {
        if (line.find(told) != std::string::npos)
        {
            EXPECT_NE(line.find("QuirvelHardwarePresetsView.cpp:"), std::string::npos) << line;
        }
    }
    std::filesystem::remove_all(bank, error);
}

TEST_F(HardwarePresetsViewTest, SaveToLibraryOpensTheSaveFormOnTheSlotAndSavesWhatItGives)
{
    ASSERT_EQ(BuildPage(), "");
    JuceKorvaneLib::IPresetManager* manager = browser->GetLibraryManager();
    ASSERT_NE(manager, nullptr);
    ShowBank("Live", {4});
    std::error_code error;
    std::filesystem::remove_all(LibraryBankFolder(*manager, "Mine"), error);
    std::optional<JuceKorvaneLib::PresetDataId> opened;
    stubengine::OnMessageThread([&] {
        view->SetSaveForm([&](const JuceKorvaneLib::PresetDataId& identity, bool) { opened = identity; });
        view->SelectSlot(4);
        view->RunMenuChoice(4, QuirvelHardwarePresetsView::kMenuSaveToLibrary);
    });
    Settle();
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->mName, "P4");
    JuceKorvaneLib::PresetDataId edited = *opened;
    edited.mName = "Saved Slot";
    edited.mPack = "Mine";
    stubengine::OnMessageThread([&] { view->PopupSaveOk(edited, true); });
    EXPECT_EQ(LibraryBank(*manager, "Mine"), std::set<std::string>{"Saved Slot"});

    // A type given as its own subtype opens with the type's first subtype;
    // a preset of the library host in single mode opens on its first part.
    JuceKorvaneLib::PresetData same = NamedPreset("Same");
    same.mId.mType = "Bass";
    same.mId.mSubtype = "Bass";
    const auto [sameIdentity, sameOnePart] = QuirvelHardwarePresetsView::SaveIdentityOf(same);
    EXPECT_EQ(sameIdentity.mSubtype, JuceKorvaneLib::GetDefaultSubtype("Bass"));
    EXPECT_FALSE(sameOnePart);
    JuceKorvaneLib::PresetData host = NamedPreset("Host");
    host.mId.mInstrumentId = 60;
    JuceKorvaneLib::PresetDataId part;
    part.mName = "Part One";
    host.mChildren.push_back(part);
    const auto [hostIdentity, hostOnePart] = QuirvelHardwarePresetsView::SaveIdentityOf(host);
    EXPECT_EQ(hostIdentity.mName, "Part One");
    EXPECT_TRUE(hostOnePart);
}

// ---------------------------------------------------------------- dragging presets out and in

TEST_F(HardwarePresetsViewTest, DraggedSlotsLeaveWithTheirPresetsAndLandFromTheDropSlotOn)
{
    ASSERT_EQ(BuildPage(), "");
    ShowBank("Live", {2, 3, 9});
    const auto drag = [&](uint16_t slot, float distance, int modifiers) {
        stubengine::OnMessageThread([&] {
            Quirvel::QuirvelPresetComponent* item = view->GetItem(slot);
            JuceKorvaneLib::SimulatedMouseParams p;
            p.x = 5.0f + distance;
            p.y = 5.0f;
            p.mouseDownX = 5.0f;
            p.mouseDownY = 5.0f;
            p.eventComponent = item;
            p.modifiers = modifiers;
            view->onSmartComponentMouseDrag(item, JuceKorvaneLib::MakeSimulatedMouseEvent(p));
        });
    };
    Click(2, 0);
    Click(3, juce::ModifierKeys::ctrlModifier);
    // Six pixels are a click that wobbled; seven start the drag, and with
    // Ctrl held the pressed slot joins the selection.
    drag(9, 6.0f, juce::ModifierKeys::ctrlModifier);
    stubengine::OnMessageThread(
        [&] { EXPECT_TRUE(browser->GetHardwarePresetsController().GetDraggedSlots().empty()); });
    drag(9, 7.0f, juce::ModifierKeys::ctrlModifier);
    stubengine::OnMessageThread([&] {
        // The selection went into the clipboard at once (a bank's slots).
        EXPECT_EQ(view->GetSelection(), (std::set<int32_t>{2, 3, 9}));
        EXPECT_EQ(browser->GetHardwarePresetsController().GetDraggedSlots(), (std::set<uint16_t>{2, 3, 9}));
        EXPECT_FALSE(browser->GetHardwarePresetsController().IsDragFromHardware());
        EXPECT_EQ(browser->GetHardwarePresetsController().GetClipboard().size(), 3u);
        const auto dragged = view->GetDraggedPresets();
        ASSERT_EQ(dragged.size(), 3u);
        EXPECT_EQ(dragged[0].first.mId.mName, "P2");
        EXPECT_EQ(dragged[2].first.mId.mName, "P9");
        EXPECT_TRUE(dragged[0].second.empty());
        EXPECT_EQ(view->GetDraggedPresetCount(), 3);
    });
    // Each dragged preset tells whether its slot is a free one.
    Click(4, juce::ModifierKeys::ctrlModifier);
    stubengine::OnMessageThread([&] {
        std::string flags;
        for (const auto& [preset, path] : view->GetDraggedPresets())
            flags += std::to_string(preset.mId.mIsInitPreset) + " ";
        EXPECT_EQ(flags, "0 0 1 0 ");
    });

    // Who may drop here.
    PresetRows rows;
    rows.names = {"Row A", "Row B"};
    juce::Component plain;
    const struct
    {
        juce::Component* source;
        const char* description;
        bool interested;
    } sources[] = {
        {nullptr, QuirvelHardwarePresetsView::kDragDescription, true},
        {&rows, "ROW_PRESET_DRAG", true},
        {&rows, QuirvelHardwarePresetsView::kDragDescription, false},
        {&plain, "ROW_PRESET_DRAG", false},
    };
    stubengine::OnMessageThread([&] {
        for (const auto& c : sources)
        {
            juce::Component* source = c.source != nullptr ? c.source : view;
            const juce::DragAndDropTarget::SourceDetails details(juce::var(c.description), source, {});
            EXPECT_EQ(view->isInterestedInDragSource(details), c.interested) << c.description;
        }
    });

    // The view's own slots land from the drop slot on; another source's
    // presets too; on "Factory" nothing lands.
    const auto dropAt = [&](juce::Component* source, const char* description, uint16_t slot) {
        stubengine::OnMessageThread([&] {
            const juce::Point<int> at(5, view->GetItem(slot)->getY() + 5);
            const juce::DragAndDropTarget::SourceDetails details(juce::var(description), source, at);
            view->itemDragEnter(details);
            EXPECT_EQ(view->GetDropSlots().count(slot), 1u);
            view->itemDropped(details);
            EXPECT_TRUE(view->GetDropSlots().empty());
        });
        Settle();
    };
    dropAt(view, QuirvelHardwarePresetsView::kDragDescription, 100);
    EXPECT_EQ(ItemName(100), "P2");
    EXPECT_EQ(ItemName(101), "P3");
    EXPECT_EQ(ItemName(102), "P9");
    dropAt(&rows, "ROW_PRESET_DRAG", 200);
    EXPECT_EQ(ItemName(200), "Row A");
    EXPECT_EQ(ItemName(201), "Row B");
    ShowBank("Factory", {});
    dropAt(&rows, "ROW_PRESET_DRAG", 5);
    EXPECT_EQ(ItemName(5), "Init");
}

// The fixture page with the synchronization progress popup and the message
// popup that asks before a reset.
static std::string PageWithPopups()
{
    std::string page = kPage;
    page.insert(page.rfind("</components>"),
                R"(<progressbar-popup title="Quirvel ProgressBarPopup" x="0" y="0" w="360" h="170" hide="1">)"
                R"(<smartcomponent title="Quirvel ProgressBarPopup Title" x="12" y="8" w="336" h="28"/>)"
                R"(<progressbar title="Quirvel ProgressBarPopup ProgressBar" x="12" y="44" w="336" h="18"/>)"
                R"(<smartcomponent title="Quirvel ProgressBarPopup Message" x="12" y="70" w="336" h="44"/>)"
                R"(<ibutton title="Quirvel ProgressBarPopup Buttons 1" x="130" y="124" w="100" h="32"/>)"
                R"(</progressbar-popup>)"
                R"(<message-popup title="MessagePopup" x="0" y="0" w="300" h="200" hide="1">)"
                R"(<smartcomponent title="MessagePopup Title" x="10" y="5" w="280" h="30"/>)"
                R"(<smartcomponent title="MessagePopup Message" x="10" y="50" w="280" h="50"/>)"
                R"(<ibutton title="MessagePopup Buttons 1" x="20" y="150" w="80" h="30"/>)"
                R"(<ibutton title="MessagePopup Buttons 2" x="120" y="150" w="80" h="30"/></message-popup>)");
    return page;
}

// "Init" on the selected slots asks first; after "Yes", a reset cancelled
// from the synchronization popup ends as a whole one does: the rows of the
// slots reset before the cancel show them reset, and the slots after it keep
// their presets.
TEST_F(HardwarePresetsViewUnitTest, ACancelledResetShowsTheSlotsItResetBeforeTheCancel)
{
    ASSERT_TRUE(Sync());
    ASSERT_EQ(BuildPage(PageWithPopups()), "");
    ASSERT_TRUE(StoreOnUnit(1, "First"));
    ASSERT_TRUE(StoreOnUnit(511, "Last"));
    browser->ClearHardwarePresets();
    stubengine::OnMessageThread([&] { view->LoadHardwarePresets(); });
    ASSERT_TRUE(WaitFor([&] { return browser->GetLoadingState() == 2; }, 120000ms));
    Settle();
    ASSERT_EQ(ItemName(1), "First");
    ASSERT_EQ(ItemName(511), "Last");

    Click(1, 0);
    // The click reads its row again on a thread of its own and the unit loads
    // the slot into the instance: the menu's reset comes after that read, as
    // a user's choice of a menu entry and its answer would.
    ASSERT_TRUE(WaitFor([&] { return InstancePreset() == "First"; }, 20000ms)) << InstancePreset();
    Click(511, juce::ModifierKeys::shiftModifier);
    stubengine::OnMessageThread([&] {
        view->RunMenuChoice(1, QuirvelHardwarePresetsView::kMenuInit);
        auto* question = dynamic_cast<JuceKorvaneLib::MessagePopup*>(root->GetChild("MessagePopup", true));
        ASSERT_NE(question, nullptr);
        ASSERT_TRUE(question->isVisible());
        EXPECT_EQ(question->GetPopupTitle(), "Reset 511 presets");
        EXPECT_EQ(question->GetPopupButtonText(1), "Yes");
        EXPECT_EQ(question->GetPopupButtonText(2), "Cancel");
        EXPECT_FALSE(browser->GetSlot(1).isInit) << "reset before the answer";
        question->ClickPopupButton(1);
    });
    ASSERT_TRUE(WaitFor([&] { return browser->GetSlot(1).isInit; }, 60000ms));
    stubengine::OnMessageThread([&] {
        auto* popup = dynamic_cast<JuceKorvaneLib::ProgressBarPopup*>(root->GetChild("Quirvel ProgressBarPopup", true));
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->isVisible());
        JuceKorvaneLib::DeclarativeUI::SmartComponent& cancel = *popup->mButtons[0].button;
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::Point<float> at(2.0f, 2.0f);
        const juce::MouseEvent e(source, at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &cancel, &cancel, now, at, now, 1,
                                 false);
        cancel.mouseDown(e);
        cancel.mouseUp(e);
        EXPECT_TRUE(popup->IsCancelled());
    });
    Settle();
    EXPECT_FALSE(browser->GetSlot(511).isInit) << "the reset went on after the cancel";
    EXPECT_EQ(ItemName(511), "Last");
    EXPECT_EQ(ItemName(1), "Init");
}

// A click reads its row again on a thread of its own. A reset of the slot
// confirmed while the unit has not yet answered that read leaves the slot
// reset: the late answer, the slot's old preset, is not written back into
// the mirror nor shown in the row.
TEST_F(HardwarePresetsViewUnitTest, AResetDuringAClicksReadLeavesTheRowAndTheMirrorAtInit)
{
    ASSERT_TRUE(Sync());
    ASSERT_EQ(BuildPage(PageWithPopups()), "");
    ASSERT_TRUE(StoreOnUnit(7, "Keep"));
    browser->ClearHardwarePresets();
    stubengine::OnMessageThread([&] { view->LoadHardwarePresets(); });
    ASSERT_TRUE(WaitFor([&] { return browser->GetLoadingState() == 2; }, 120000ms));
    Settle();
    ASSERT_EQ(ItemName(7), "Keep");

    const auto heldReads = [&] {
        const auto lines = unit->Command("resource-held");
        return lines.empty() ? std::string() : lines.front();
    };
    ASSERT_TRUE(unit->CommandOk("resource-hold-read 7"));
    Click(7, 0);
    ASSERT_TRUE(WaitFor([&] { return heldReads() == "held 1"; }, 20000ms)) << heldReads();
    stubengine::OnMessageThread([&] {
        view->RunMenuChoice(7, QuirvelHardwarePresetsView::kMenuInit);
        auto* question = dynamic_cast<JuceKorvaneLib::MessagePopup*>(root->GetChild("MessagePopup", true));
        ASSERT_NE(question, nullptr);
        ASSERT_TRUE(question->isVisible());
        EXPECT_EQ(question->GetPopupTitle(), "Reset 1 preset");
        question->ClickPopupButton(1);
    });
    ASSERT_TRUE(WaitFor([&] { return browser->GetSlot(7).isInit; }, 20000ms));
    ASSERT_TRUE(unit->CommandOk("resource-release"));

    // The read's answer came: the unit loads the slot the click chose.
    EXPECT_TRUE(UnitLoadsSlot(7, 20000ms));
    Settle();
    EXPECT_TRUE(browser->GetHardwarePresets().Get(7).isInit) << browser->GetHardwarePresets().Get(7).preset.mId.mName;
    EXPECT_TRUE(browser->GetHardwarePresetsController().GetSummary(7).isInit);
    EXPECT_EQ(ItemName(7), "Init");
    stubengine::OnMessageThread([&] { EXPECT_TRUE(view->GetItem(7)->IsInit()); });
    EXPECT_TRUE(controller->WaitForStateRequest(10000));
}

namespace {
// A long command that holds the command queue's worker until the test
// releases it, or leaves by any road, and the names of the commands that
// started meanwhile.
class HeldQueue
{
public:
    explicit HeldQueue(Quirvel::Hardware::CommandQueue& queue)
        : mStarted(std::make_shared<Started>()),
          mWatch(queue.CommandStarted.connect([started = mStarted](std::string_view name, uint64_t) {
              std::lock_guard<std::mutex> lock(started->lock);
              started->names.emplace_back(name);
          }))
    {
        auto released = mRelease.get_future().share();
        queue.Add("Hold", [released](Quirvel::Hardware::CommandQueue&) { released.wait(); }, 100);
    }
    ~HeldQueue() { Release(); }
    std::vector<std::string> StartedNames() const
    {
        std::lock_guard<std::mutex> lock(mStarted->lock);
        return mStarted->names;
    }
    void Release()
    {
        if (!std::exchange(mDone, true))
            mRelease.set_value();
    }

private:
    struct Started
    {
        std::mutex lock;
        std::vector<std::string> names;
    };
    std::shared_ptr<Started> mStarted;
    boost::signals2::scoped_connection mWatch;
    std::promise<void> mRelease;
    bool mDone = false;
};
}  // namespace

// The copy, the read of slots dragged inside the unit's bank and the import
// run on threads of their own: a long command on the queue's worker holds
// none of them. The imported presets each reach the unit, none cancelled by
// the next; the paste that follows the drag's read waits for the queue.
TEST_F(HardwarePresetsViewUnitTest, CopyDragReadAndImportEndWhileALongCommandHoldsTheQueue)
{
    ASSERT_TRUE(Sync());
    ASSERT_EQ(BuildPage(PageWithPopups()), "");
    ASSERT_TRUE(StoreOnUnit(2, "Two"));
    ASSERT_TRUE(StoreOnUnit(3, "Three"));
    browser->GetHardwarePresets().Set(2, {NamedPreset("Two"), false});
    browser->GetHardwarePresets().Set(3, {NamedPreset("Three"), false});
    auto& model = browser->GetHardwarePresetsController();
    const auto clipboardNames = [&] {
        std::string names;
        for (const HardwarePresetSlot& entry : model.GetClipboard())
            names += entry.preset.mId.mName + ",";
        return names;
    };
    const auto onUnit = [&](uint16_t slot) { return browser->DownloadPreset(slot, false).preset.mId.mName; };

    auto waiting = std::make_shared<std::atomic<uint64_t>>(0);
    boost::signals2::scoped_connection queueWatch = controller->GetCommandQueue().QueueChanged.connect(
        [waiting](std::string_view, uint64_t count) { *waiting = count; });
    HeldQueue hold(controller->GetCommandQueue());
    ASSERT_TRUE(WaitFor([&] { return hold.StartedNames() == std::vector<std::string>{"Hold"}; }, 20000ms));

    stubengine::OnMessageThread([&] { view->Copy({2, 3}); });
    EXPECT_TRUE(WaitFor([&] { return clipboardNames() == "Two,Three,"; }, 30000ms)) << clipboardNames();

    const auto folder = std::filesystem::path(testhost::MakeTempFolder("hwpresets-import-unit"));
    std::vector<std::filesystem::path> files;
    for (const char* name : {"Alpha", "Beta", "Gamma"})
    {
        files.push_back(folder / (std::string(name) + ".qrvx"));
        ASSERT_TRUE(JuceKorvaneLib::PresetData::WritePresetFile(files.back(), NamedPreset(name)));
    }
    stubengine::OnMessageThread([&] { view->ImportFiles(0, files); });
    EXPECT_TRUE(WaitFor([&] { return ItemName(4) == "Gamma"; }, 60000ms)) << ItemName(4);
    EXPECT_EQ(onUnit(0), "Alpha");
    EXPECT_EQ(onUnit(1), "Beta");
    EXPECT_EQ(onUnit(4), "Gamma");
    EXPECT_EQ(ItemName(0), "Alpha");
    EXPECT_TRUE(Messages().empty());

    model.SetClipboard({});
    model.SetDraggedSlots({2, 3}, true);
    stubengine::OnMessageThread([&] {
        const juce::Point<int> at(5, view->GetItem(100)->getY() + 5);
        const juce::DragAndDropTarget::SourceDetails details(juce::var(QuirvelHardwarePresetsView::kDragDescription),
                                                             view, at);
        view->itemDragEnter(details);
        view->itemDropped(details);
    });
    EXPECT_TRUE(WaitFor([&] { return clipboardNames() == "Two,Three,"; }, 30000ms)) << clipboardNames();
    // Only the paste is a command: it waits behind the long one.
    EXPECT_TRUE(WaitFor([&] { return waiting->load() > 0; }, 10000ms));
    EXPECT_EQ(hold.StartedNames(), std::vector<std::string>{"Hold"});
    EXPECT_TRUE(browser->DownloadPreset(100, false).isInit) << onUnit(100);

    hold.Release();
    Settle();
    EXPECT_EQ(onUnit(100), "Two");
    EXPECT_EQ(onUnit(101), "Three");
    EXPECT_EQ(ItemName(101), "Three");
    const std::vector<std::string> ran = hold.StartedNames();
    EXPECT_NE(std::find(ran.begin(), ran.end(), "Uploading presets"), ran.end());
}

// The synchronization popup of the fixture page with popups.
static JuceKorvaneLib::ProgressBarPopup* ProgressPopupOf(JuceKorvaneLib::DeclarativeUI::SmartComponent& root)
{
    return dynamic_cast<JuceKorvaneLib::ProgressBarPopup*>(root.GetChild("Quirvel ProgressBarPopup", true));
}

// A press and release of the popup's Cancel button, on the message thread.
static void PressCancel(JuceKorvaneLib::ProgressBarPopup& popup)
{
    JuceKorvaneLib::DeclarativeUI::SmartComponent& cancel = *popup.mButtons[0].button;
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> at(2.0f, 2.0f);
    const juce::MouseEvent e(source, at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &cancel, &cancel, now, at, now, 1, false);
    cancel.mouseDown(e);
    cancel.mouseUp(e);
}

// "Send to Quirvel" writes the selected slots on a thread of its own: a long
// command on the queue's worker does not hold it, and no command is queued
// behind it. Each slot reaches the unit, none cancelled by the next; the slots
// between stay as they were. The bar's last report is the share of the slots
// written before the last one, then the popup closes.
TEST_F(HardwarePresetsViewUnitTest, SendToQuirvelWritesTheSelectedSlotsWhileALongCommandHoldsTheQueue)
{
    ASSERT_TRUE(Sync());
    ASSERT_EQ(BuildPage(PageWithPopups()), "");
    for (const auto& [slot, name] : std::map<uint16_t, std::string>{{2, "Two"}, {3, "Three"}, {7, "Seven"}})
        browser->GetHardwarePresets().Set(slot, {NamedPreset(name), false});
    browser->GetHardwarePresets().Set(5, {NamedPreset("Not sent"), false});
    const auto onUnit = [&](uint16_t slot) { return browser->DownloadPreset(slot, false); };
    ASSERT_TRUE(onUnit(2).isInit);

    HeldQueue hold(controller->GetCommandQueue());
    ASSERT_TRUE(WaitFor([&] { return hold.StartedNames() == std::vector<std::string>{"Hold"}; }, 20000ms));

    stubengine::OnMessageThread([&] {
        // Slots 2 and 3 selected, 7 added with Ctrl: the acted slots are
        // the selection, 7 the current row. The instance's preset is as
        // loaded: the current row sends its own preset.
        controller->GetPresetManager()->SetModified(false);
        view->SelectSlot(2);
    });
    Click(3, juce::ModifierKeys::shiftModifier);
    Click(7, juce::ModifierKeys::ctrlModifier);
    stubengine::OnMessageThread([&] {
        ASSERT_EQ(view->ActedSlots(), (std::set<uint16_t>{2, 3, 7}));
        view->RunMenuChoice(7, QuirvelHardwarePresetsView::kMenuSendToQuirvel);
        JuceKorvaneLib::ProgressBarPopup* popup = ProgressPopupOf(*root);
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_EQ(popup->mTitle->GetText(), "Synchronization");
        EXPECT_EQ(popup->mMessage->GetText(), "Writing presets to the Quirvel, please wait...");
    });
    const auto popupOpen = [&] {
        bool open = true;
        stubengine::OnMessageThread([&] { open = ProgressPopupOf(*root)->isVisible(); });
        return open;
    };
    EXPECT_TRUE(WaitFor([&] { return !popupOpen(); }, 60000ms));
    EXPECT_EQ(onUnit(2).preset.mId.mName, "Two");
    EXPECT_EQ(onUnit(3).preset.mId.mName, "Three");
    EXPECT_EQ(onUnit(7).preset.mId.mName, "Seven");
    EXPECT_TRUE(onUnit(5).isInit) << onUnit(5).preset.mId.mName;
    stubengine::OnMessageThread([&] {
        EXPECT_FLOAT_EQ(static_cast<float>(ProgressPopupOf(*root)->GetProgressBar()->GetProgress()), 2.0f / 3.0f);
    });
    EXPECT_EQ(hold.StartedNames(), std::vector<std::string>{"Hold"});

    // With the instance's preset changed, the current row sends the
    // instance's preset in place of its own.
    stubengine::OnMessageThread([&] {
        controller->GetPresetManager()->SetModified(true);
        view->RunMenuChoice(7, QuirvelHardwarePresetsView::kMenuSendToQuirvel);
    });
    EXPECT_TRUE(WaitFor([&] { return !popupOpen(); }, 60000ms));
    EXPECT_NE(onUnit(7).preset.mId.mName, "Seven");
    EXPECT_EQ(onUnit(7).preset.mId.mName, InstancePreset());
    EXPECT_EQ(onUnit(2).preset.mId.mName, "Two");
    hold.Release();
    Settle();
}

// Cancel in the popup of "Send to Quirvel" stops the send before its next
// slot: the slots before the cancel are on the unit, one after the other,
// the later ones are not, and the popup closes.
TEST_F(HardwarePresetsViewUnitTest, CancelStopsSendToQuirvelBeforeItsNextSlot)
{
    ASSERT_TRUE(Sync());
    ASSERT_EQ(BuildPage(PageWithPopups()), "");
    constexpr uint16_t kSent = 120;
    std::set<uint16_t> slots;
    for (uint16_t slot = 0; slot < kSent; ++slot)
    {
        browser->GetHardwarePresets().Set(slot, {NamedPreset("S" + std::to_string(slot)), false});
        slots.insert(slot);
    }
    const auto onUnit = [&](uint16_t slot) { return browser->DownloadPreset(slot, false); };
    ASSERT_TRUE(onUnit(kSent - 1).isInit);

    stubengine::OnMessageThread([&] { view->SendToHardware(slots); });
    const auto progress = [&] {
        double value = 0.0;
        stubengine::OnMessageThread([&] { value = ProgressPopupOf(*root)->GetProgressBar()->GetProgress(); });
        return value;
    };
    // Three slots written: the bar tells 2 of 120.
    ASSERT_TRUE(WaitFor([&] { return progress() >= 2.0 / kSent; }, 60000ms)) << progress();
    stubengine::OnMessageThread([&] {
        JuceKorvaneLib::ProgressBarPopup& popup = *ProgressPopupOf(*root);
        PressCancel(popup);
        EXPECT_TRUE(popup.IsCancelled());
        EXPECT_FALSE(popup.isVisible());
        // Shown again, the popup is closed by the send's continuation, which
        // comes once its task has ended.
        view->ShowTransfer(1, {});
    });
    const auto popupOpen = [&] {
        bool open = true;
        stubengine::OnMessageThread([&] { open = ProgressPopupOf(*root)->isVisible(); });
        return open;
    };
    ASSERT_TRUE(WaitFor([&] { return !popupOpen(); }, 60000ms));

    uint16_t written = 0;
    while (written < kSent && !onUnit(written).isInit)
        ++written;
    EXPECT_GE(written, 3);
    EXPECT_LT(written, kSent);
    for (uint16_t slot = written; slot < kSent; ++slot)
        EXPECT_TRUE(onUnit(slot).isInit) << "slot " << slot << " written after a gap";
    EXPECT_EQ(onUnit(2).preset.mId.mName, "S2");
}
