// A further slot whose editor is a separate view: opened in the main
// editor's instrument container, the view lives in the slot view handler's
// native window on a real X11 display; the main editor's removal and
// return take it out and put it back, and closing the slot's editor lets it
// go.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/VST3/InstrumentSlot.h"
#include "wrapperlib/VST3/MultiSlotController.h"
#include "wrapperlib/VST3/SlotViewHandler.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "wrapperlib/VST3/VuvivBaseView.h"
#include "wrapperlib/VST3/VuvivViewComp.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Resources.h"
#include "testsupport/TempFolder.h"

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace Korvane::WrapperLib {
namespace {

namespace fs = std::filesystem;

// A multi-slot controller with one further slot of the hosted-view kind,
// whose main editor shows instrument editors in `container`.
class HostedSlotController : public MultiSlotController
{
public:
    HostedSlotController()
    {
        mSlotEntries.push_back(std::make_unique<SlotEntry>());
        mShadowSlotEntries.push_back(std::make_unique<SlotEntry>());
        mSlotCount = 2;
        mHostedViewSlots = true;
    }
    juce::Component* GetInstrumentViewContainer(uint32_t) override { return &container; }

    JuceKorvaneLib::DeclarativeUI::SmartComponent container{"instruments"};
};

class HostedSlotViewTest : public ::testing::Test
{
protected:
    // Each test has an instrument of its own: the process keeps the
    // descriptions it read.
    static constexpr uint32_t kShownInstrument = 74;
    static constexpr uint32_t kOffScreenInstrument = 73;

    void SetUp() override
    {
        mRoot = TestSupport::MakeTempFolder("qv-hostedslotview");
        mPreviousResources = Resources::GetInstance().GetResourcesFolder();
        Resources::GetInstance().SetResourcesFolder(mRoot);
        if (ProcessorDescriptors::Get().GetDescriptorByName("hostedinst").mIndex < 0)
            ProcessorDescriptors::Get().AddDescriptor("/x/libengine.so", "hostedinst", false);
        for (uint32_t instrument : {kShownInstrument, kOffScreenInstrument})
        {
            const std::string name = JuceKorvaneLib::GetProductDisplayName(instrument, false);
            const fs::path folder = fs::path(mRoot) / name / "resources";
            fs::create_directories(folder);
            std::ofstream(folder / (name + ".xml"))
                << "<rootnode>\n<processor instance=\"hostedinst\" libname=\"engine\" libpath=\".\" libpath64=\".\"/>\n"
                << "<vst><param name=\"Tone\"/></vst><internal><param name=\"Hidden\"/></internal></rootnode>\n";
            std::ofstream(folder / (name + "_gui.xml"))
                << R"(<rootnode><resolutions><resolution name="100%" w="200" h="100"/></resolutions>)"
                << R"(<components x="0" y="0" w="200" h="100">)"
                << R"(<component title="panel" x="0" y="0" w="200" h="100"/>)"
                << R"(<component title="mainonly" hide-if-hosted="true" x="0" y="0" w="20" h="20"/>)"
                << R"(<component title="inert" disable-if-hosted="true" x="0" y="20" w="20" h="20"/>)"
                << "</components></rootnode>";
        }

        mController = new HostedSlotController();
        mHostWindow = std::make_unique<juce::Component>("host");
        mHostWindow->setBounds(0, 0, 400, 300);
        mController->container.setBounds(10, 10, 240, 160);
        mHostWindow->addAndMakeVisible(mController->container);
        mHostWindow->addToDesktop(0);
        mHostWindow->setVisible(true);
        ASSERT_TRUE(PumpUntilHolds([this] { return mHostWindow->getPeer() != nullptr; }));
    }
    void TearDown() override
    {
        if (mController != nullptr)
        {
            mController->CloseInstrumentView(1, false);
            mHostWindow->removeChildComponent(&mController->container);
        }
        mHostWindow.reset();
        if (mController != nullptr)
            mController->release();
        Resources::GetInstance().SetResourcesFolder(mPreviousResources);
        fs::remove_all(mRoot);
    }
    // Pumps the toolkit's messages until `condition` holds or a deadline
    // passed; whether it held.
    static bool PumpUntilHolds(const std::function<bool()>& condition, int seconds = 20)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() >= end)
                return false;
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    std::string mRoot;
    std::string mPreviousResources;
    HostedSlotController* mController = nullptr;
    std::unique_ptr<juce::Component> mHostWindow;
};

TEST_F(HostedSlotViewTest, TheSlotsViewIsParentedIntoItsHandlerWhileTheEditorIsShown)
{
    ASSERT_TRUE(mController->SetSlotInstrument(1, static_cast<int32_t>(kShownInstrument)));
    auto* slot = dynamic_cast<InternalInstrumentSlotWithHostedView*>(mController->GetSlot(1, 0).first);
    ASSERT_NE(slot, nullptr);
    mController->CreateViewComponent();
    // The main editor is on screen.
    mController->editorAttached(nullptr);
    ASSERT_TRUE(mController->IsSlotGuiVisible(0));

    ASSERT_TRUE(mController->OpenInstrumentView(1, false, false)) << slot->GetEditorBuildError();
    ASSERT_EQ(mController->container.getNumChildComponents(), 1);
    auto* handler = dynamic_cast<SlotViewHandler*>(mController->container.getChildComponent(0));
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->getName(), juce::String("Slot View Handler"));
    EXPECT_EQ(slot->GetViewHandler(), handler);
    EXPECT_EQ(handler->getBounds(), juce::Rectangle<int>(0, 0, 240, 160));

    // The slot's editor view is the handler's view, has the handler as its
    // frame and sits in the handler's native window at the handler's size.
    VuvivBaseView* view = slot->GetHostedView();
    ASSERT_NE(view, nullptr);
    // The slot's editor is built as hosted: "__HOSTED__" is 1 and the
    // attributes for a hosted editor act.
    GuiBuilder* builder = slot->GetEditorBuilder();
    ASSERT_NE(builder, nullptr);
    EXPECT_TRUE(builder->GetShared().mHosted);
    EXPECT_EQ(builder->GetShared().mNumericConstants.at("__HOSTED__"), 1.0);
    const auto& built = builder->GetShared().mComponents;
    ASSERT_EQ(built.count("mainonly"), 1u);
    ASSERT_EQ(built.count("inert"), 1u);
    EXPECT_FALSE(built.at("mainonly")->isVisible());
    EXPECT_TRUE(built.at("inert")->isVisible());
    EXPECT_FALSE(built.at("inert")->isEnabled());
    EXPECT_TRUE(built.at("panel")->isEnabled());
    EXPECT_EQ(slot->GetHostedRoot()->getName(), juce::String("VUVIV_VIEW_COMP"));
    EXPECT_EQ(slot->GetHostedRoot()->GetSlot(), slot);
    EXPECT_EQ(handler->GetView(), static_cast<Steinberg::IPlugView*>(view));
    EXPECT_EQ(view->GetPlugFrame(), static_cast<Steinberg::IPlugFrame*>(handler));
    void* window = handler->GetNativeViewHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(view->GetParentWindow(), window);
    EXPECT_TRUE(view->isOnDesktop());
    EXPECT_EQ(view->getRect().getWidth(), 240);
    EXPECT_EQ(view->getRect().getHeight(), 160);
    EXPECT_EQ(view->getWidth(), 240);
    EXPECT_EQ(view->getHeight(), 160);

    // A new layout of the main editor reaches the view.
    mController->container.setSize(220, 140);
    handler->setSize(220, 140);
    EXPECT_EQ(view->getWidth(), 220);
    EXPECT_EQ(view->getHeight(), 140);

    // The slot's view tells the controller of its attach, as an editor
    // view does: that is not the main editor's.
    EXPECT_TRUE(mController->IsSlotGuiVisible(0));

    // The host takes the main editor away: the slot's view loses its frame
    // and its window; it comes back with the editor.
    mController->editorRemoved(nullptr);
    EXPECT_FALSE(mController->IsSlotGuiVisible(0));
    EXPECT_EQ(handler->GetView(), nullptr);
    EXPECT_EQ(view->GetPlugFrame(), nullptr);
    EXPECT_FALSE(view->isOnDesktop());
    mController->editorAttached(nullptr);
    EXPECT_EQ(handler->GetView(), static_cast<Steinberg::IPlugView*>(view));
    EXPECT_EQ(view->GetPlugFrame(), static_cast<Steinberg::IPlugFrame*>(handler));
    EXPECT_EQ(view->GetParentWindow(), handler->GetNativeViewHandle());
    EXPECT_TRUE(view->isOnDesktop());
    EXPECT_TRUE(mController->IsSlotGuiVisible(0));

    // Closing the slot's editor lets the view and the handler go; the main
    // editor stays shown.
    mController->CloseInstrumentView(1, false);
    EXPECT_TRUE(mController->IsSlotGuiVisible(0));
    EXPECT_EQ(mController->container.getNumChildComponents(), 0);
    EXPECT_EQ(slot->GetHostedView(), nullptr);
    EXPECT_EQ(slot->GetHostedRoot(), nullptr);
    EXPECT_EQ(slot->GetViewHandler(), nullptr);
    // Without a handler the editor's return attaches nothing.
    mController->editorAttached(nullptr);
    EXPECT_EQ(mController->container.getNumChildComponents(), 0);
}

// Off screen the handler has no native window: the view refuses to attach,
// the editor reports the failure and the view keeps no frame.
TEST_F(HostedSlotViewTest, OffScreenTheViewCannotAttach)
{
    ASSERT_TRUE(mController->SetSlotInstrument(1, static_cast<int32_t>(kOffScreenInstrument)));
    auto* slot = dynamic_cast<InternalInstrumentSlotWithHostedView*>(mController->GetSlot(1, 0).first);
    ASSERT_NE(slot, nullptr);
    mController->CreateViewComponent();
    mHostWindow->removeChildComponent(&mController->container);

    EXPECT_FALSE(mController->OpenInstrumentView(1, false, false));
    ASSERT_NE(slot->GetHostedView(), nullptr);
    EXPECT_EQ(slot->GetHostedView()->GetPlugFrame(), nullptr);
    auto* handler = slot->GetViewHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetView(), nullptr);
    EXPECT_EQ(handler->GetNativeViewHandle(), nullptr);
}

} // namespace
} // namespace Korvane::WrapperLib
