// The slots of further instruments: their own folder with description,
// actions and preferences, their parameters, their editor's handler in the
// main editor, and the multi-slot controller that gives them instruments.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "wrapperlib/VST3/InstrumentSlot.h"
#include "wrapperlib/VST3/MultiSlotController.h"
#include "wrapperlib/VST3/SlotViewHandler.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "wrapperlib/actions/tests/SlotActionsTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "basictools/CException.h"
#include "basictools/Resources.h"
#include "testsupport/TempFolder.h"

namespace Korvane::WrapperLib {
namespace {

namespace fs = std::filesystem;

// The engine module named here is no instrument's own.
constexpr const char* kSlotDescription =
    "<rootnode>\n<processor instance=\"slotinst\" libname=\"engine\" libpath=\".\" libpath64=\".\"/>\n<vst><param name=\"VST3_CtrlAllSoundsOff\"/><param name=\"VST3_CtrlAllNotesOff\"/>"
    "<param name=\"Tone\"/><param name=\"Body\"/></vst><internal><param name=\"Hidden\"/></internal></rootnode>\n";

// A multi-slot controller with one further slot, whose description readers
// are counted.
class TwoSlotController : public MultiSlotController
{
public:
    int loadersMade = 0;

    void AddFurtherSlot()
    {
        mSlotEntries.push_back(std::make_unique<SlotEntry>());
        mShadowSlotEntries.push_back(std::make_unique<SlotEntry>());
        mSlotCount = 2;
    }
    void UseHostedViews(bool on) { mHostedViewSlots = on; }
    void MarkInitialised() { mInitialised = true; }
    ParameterNotifier* Notifier() { return &mNotifier; }
    std::vector<uint32_t> setUpSlots;
    void AfterSlotProcessorsSetUp(uint32_t slot) override { setUpSlots.push_back(slot); }
    std::unique_ptr<ContentLoader> CreateContentLoader(int32_t instrumentId, int32_t kind,
                                                       std::vector<std::string> names) override
    {
        ++loadersMade;
        return MultiSlotController::CreateContentLoader(instrumentId, kind, std::move(names));
    }
};

class InstrumentSlotTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mRoot = TestSupport::MakeTempFolder("qv-instrumentslot");
        if (ProcessorDescriptors::Get().GetDescriptorByName("slotinst").mIndex < 0)
            ProcessorDescriptors::Get().AddDescriptor("/x/libengine.so", "slotinst", false);
        mPreviousResources = Resources::GetInstance().GetResourcesFolder();
        Resources::GetInstance().SetResourcesFolder(mRoot);
        mController = new TwoSlotController();
    }
    void TearDown() override
    {
        mController->release();
        Resources::GetInstance().SetResourcesFolder(mPreviousResources);
        fs::remove_all(mRoot);
    }
    // The folder the controller gives the instrument's slot, with its
    // description when `text` is not empty.
    std::string InstrumentFolder(uint32_t instrument, const std::string& text)
    {
        const std::string name = JuceKorvaneLib::GetProductDisplayName(instrument, false);
        const fs::path folder = fs::path(mRoot) / name / "resources";
        fs::create_directories(folder);
        if (!text.empty())
            std::ofstream(folder / (name + ".xml")) << text;
        return folder.string();
    }
    std::string DescriptionPath(uint32_t instrument)
    {
        const std::string name = JuceKorvaneLib::GetProductDisplayName(instrument, false);
        return (fs::path(mRoot) / name / "resources" / (name + ".xml")).string();
    }

    std::string mRoot;
    std::string mPreviousResources;
    TwoSlotController* mController = nullptr;
};

// The slot reads its description once per process, builds slot-qualified
// parameter objects and keeps them when the same instrument comes again;
// its preferences are kept beside its folder.
TEST_F(InstrumentSlotTest, LoadsItsInstrumentFromItsOwnFolder)
{
    constexpr uint32_t kInstrument = 71;
    const std::string folder = InstrumentFolder(kInstrument, kSlotDescription);
    InternalInstrumentSlot slot(mController, mController->Notifier(), 1, folder);

    ASSERT_TRUE(slot.LoadInstrument(kInstrument));
    EXPECT_EQ(std::as_const(slot).GetInstrumentId(), kInstrument);
    EXPECT_EQ(mController->loadersMade, 1);
    const std::optional<uint32_t> tone = InstrumentParamDescArray::Get().GetParamIdFromName(kInstrument, "Tone");
    ASSERT_TRUE(tone.has_value());
    ASSERT_GT(slot.GetVstParamCount(), *tone);
    const VstParam* param = slot.GetVstParam(*tone);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->getInfo().id, static_cast<Steinberg::Vst::ParamID>(kSlotIdStride + *tone));
    EXPECT_EQ(slot.GetVstParam(static_cast<uint32_t>(slot.GetVstParamCount())), nullptr);
    ASSERT_GT(slot.GetInternalParamCount(), 0u);
    EXPECT_EQ(static_cast<uint32_t>(slot.GetInternalParam(kInternalParamBit)->GetId()),
              kInternalParamBit + kSlotIdStride);

    // The same instrument again: the description is not read again and the
    // objects stay.
    ASSERT_TRUE(slot.LoadInstrument(kInstrument));
    EXPECT_EQ(mController->loadersMade, 1);
    EXPECT_EQ(slot.GetVstParam(*tone), param);

    EXPECT_EQ(slot.GetActionsFilePath(), (fs::path(folder) / (JuceKorvaneLib::GetProductDisplayName(kInstrument, false) +
                                                               "_actions.xml"))
                                             .string());
    EXPECT_TRUE(fs::is_directory(fs::path(folder).parent_path() / "tmp"));
    EXPECT_EQ(slot.GetPreferences().GetFilePath(),
              (fs::path(folder).parent_path() / "tmp" / "plugin.pref.xml").string());
}

// A description that is missing or cannot be read refuses the instrument:
// the id is stored, the parameters of the earlier instrument stay.
TEST_F(InstrumentSlotTest, RefusesAnInstrumentWhoseDescriptionCannotBeRead)
{
    constexpr uint32_t kGood = 72;
    constexpr uint32_t kMissing = 73;
    constexpr uint32_t kBroken = 74;
    const std::string folder = InstrumentFolder(kGood, kSlotDescription);
    InternalInstrumentSlot slot(mController, mController->Notifier(), 1, folder);
    ASSERT_TRUE(slot.LoadInstrument(kGood));
    const uint64_t count = slot.GetVstParamCount();
    const VstParam* first = slot.GetVstParam(0);

    EXPECT_FALSE(slot.LoadInstrument(kMissing));
    EXPECT_EQ(std::as_const(slot).GetInstrumentId(), kMissing);
    EXPECT_EQ(slot.GetVstParamCount(), count);
    EXPECT_EQ(slot.GetVstParam(0), first);

    Testing::LogCapture log;
    const std::string name = JuceKorvaneLib::GetProductDisplayName(kBroken, false);
    std::ofstream(fs::path(folder) / (name + ".xml")) << "<other/>";
    EXPECT_FALSE(slot.LoadInstrument(kBroken));
    const std::string path = (fs::path(folder) / (name + ".xml")).string();
    EXPECT_EQ(log.Count("The parameter file '" + path + "' has not been parsed correctly"), 1);
    EXPECT_EQ(slot.GetVstParam(0), first);
}

// Without an editor a slot has no build error, message host or toolbar
// parts; a hosted-view slot builds nothing for the side panel alone and
// still answers success.
TEST_F(InstrumentSlotTest, WithoutAnEditorTheSlotOffersNoParts)
{
    InternalInstrumentSlot plain(mController, mController->Notifier(), 1, InstrumentFolder(75, ""));
    InternalInstrumentSlotWithHostedView hosted(mController, mController->Notifier(), 1, InstrumentFolder(75, ""));
    for (ISlot* slot : {static_cast<ISlot*>(&plain), static_cast<ISlot*>(&hosted)})
    {
        EXPECT_EQ(slot->GetEditorBuildError(), "");
        EXPECT_EQ(slot->GetMessageManager(), nullptr);
        for (const ISlot::ComponentPair& pair :
             {slot->GetToolbarComponents(), slot->GetBottomToolbarComponents(), slot->GetSettingsPanelComponents()})
        {
            EXPECT_EQ(pair.first, nullptr);
            EXPECT_EQ(pair.second, nullptr);
        }
    }
    EXPECT_TRUE(hosted.BuildSlotGui(nullptr, true, false));
    EXPECT_EQ(hosted.GetEditorBuilder(), nullptr);
    EXPECT_EQ(hosted.GetHostedView(), nullptr);
}

// A view that records what its frame asks of it.
class RecordingPlugView : public Steinberg::IPlugView
{
public:
    std::vector<std::string> calls;
    Steinberg::IPlugFrame* frame = nullptr;
    Steinberg::tresult frameResult = Steinberg::kResultOk;
    Steinberg::ViewRect lastSize;

    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API attached(void*, Steinberg::FIDString type) override
    {
        calls.push_back(std::string("attached ") + type);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API removed() override
    {
        calls.push_back("removed");
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API onWheel(float) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16, Steinberg::int16, Steinberg::int16) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16, Steinberg::int16, Steinberg::int16) override
    {
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* size) override
    {
        lastSize = *size;
        calls.push_back("onSize " + std::to_string(size->getWidth()) + "x" + std::to_string(size->getHeight()));
        // A view that asks its frame again while it is being sized is not
        // answered a second time.
        if (frame != nullptr)
        {
            Steinberg::ViewRect other(0, 0, 1, 1);
            frame->resizeView(this, &other);
        }
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* newFrame) override
    {
        calls.push_back(newFrame != nullptr ? "setFrame" : "setFrame null");
        if (frameResult == Steinberg::kResultOk)
            frame = newFrame;
        return frameResult;
    }
    Steinberg::tresult PLUGIN_API canResize() override { return Steinberg::kResultTrue; }
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect*) override { return Steinberg::kResultOk; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
};

// The handler is the hosted view's frame: it gives the view its own size,
// whatever size the view asks for, refuses requests that are not the
// attached view's, and lets the view go when it goes itself.
TEST(SlotViewHandlerTest, KeepsTheAttachedViewAtItsOwnSize)
{
    juce::ScopedJuceInitialiser_GUI juce;
    RecordingPlugView view;
    RecordingPlugView stranger;
    {
        SlotViewHandler handler;
        EXPECT_EQ(handler.getName(), juce::String("Slot View Handler"));
        handler.setSize(320, 200);

        // A view that refuses the frame is not kept.
        view.frameResult = Steinberg::kResultFalse;
        EXPECT_FALSE(SlotViewHandler::AttachView(handler, &view));
        EXPECT_EQ(handler.GetView(), nullptr);
        view.frameResult = Steinberg::kResultOk;
        view.calls.clear();

        ASSERT_TRUE(SlotViewHandler::AttachView(handler, &view));
        EXPECT_EQ(handler.GetView(), &view);
        EXPECT_EQ(view.calls, (std::vector<std::string>{"setFrame", "attached X11EmbedWindowID", "onSize 320x200"}));

        Steinberg::ViewRect wanted(0, 0, 999, 999);
        view.calls.clear();
        EXPECT_EQ(handler.resizeView(&view, &wanted), Steinberg::kResultOk);
        EXPECT_EQ(view.calls, (std::vector<std::string>{"onSize 320x200"}));
        EXPECT_EQ(handler.resizeView(&stranger, &wanted), Steinberg::kInvalidArgument);
        EXPECT_EQ(handler.resizeView(nullptr, &wanted), Steinberg::kInvalidArgument);
        EXPECT_EQ(handler.resizeView(&view, nullptr), Steinberg::kInvalidArgument);

        // A new size of the handler reaches the view.
        view.calls.clear();
        handler.setSize(400, 300);
        EXPECT_EQ(view.calls, (std::vector<std::string>{"onSize 400x300"}));
        view.calls.clear();
    }
    EXPECT_EQ(view.calls, (std::vector<std::string>{"setFrame null", "removed"}));
    EXPECT_TRUE(stranger.calls.empty());
}

// A child of the handler, placed as the builder places its widgets, that
// counts the build notifications it hears.
class CountingHandlerChild : public JuceKorvaneLib::DeclarativeUI::SmartComponent
{
public:
    CountingHandlerChild() : SmartComponent("child") {}
    void InitAfterAllGUILoaded() override { ++afterLoad; }
    void InitAsynchronouslyAtTheEnd() override { ++atTheEnd; }
    int afterLoad = 0;
    int atTheEnd = 0;
};

// The handler's children hear the after-load notification once, and only
// before the closing one; the closing one reaches them every time.
TEST(SlotViewHandlerTest, ForwardsTheFirstBuildNotificationOnlyOnce)
{
    juce::ScopedJuceInitialiser_GUI juce;
    {
        SlotViewHandler handler;
        auto* child = new CountingHandlerChild();
        handler.addAndMakeVisible(child);
        handler.AddSmartChild(child);
        handler.InitAfterAllGUILoaded();
        handler.InitAfterAllGUILoaded();
        EXPECT_EQ(child->afterLoad, 1);
        handler.InitAsynchronouslyAtTheEnd();
        handler.InitAsynchronouslyAtTheEnd();
        EXPECT_EQ(child->atTheEnd, 2);
    }
    {
        SlotViewHandler handler;
        auto* child = new CountingHandlerChild();
        handler.addAndMakeVisible(child);
        handler.AddSmartChild(child);
        handler.InitAsynchronouslyAtTheEnd();
        handler.InitAfterAllGUILoaded();
        EXPECT_EQ(child->atTheEnd, 1);
        EXPECT_EQ(child->afterLoad, 0);
    }
}

// A further slot gets its instrument from the slot's own folder; a slot
// count of one refuses it, and an instrument that cannot be loaded leaves
// the slot empty.
TEST_F(InstrumentSlotTest, TheControllerGivesAFurtherSlotItsInstrument)
{
    constexpr uint32_t kInstrument = 76;
    constexpr uint32_t kUnreadable = 77;
    InstrumentFolder(kInstrument, kSlotDescription);
    EXPECT_FALSE(mController->SetSlotInstrument(1, static_cast<int32_t>(kInstrument)));

    mController->AddFurtherSlot();
    Testing::LogCapture log;
    ASSERT_TRUE(mController->SetSlotInstrument(1, static_cast<int32_t>(kInstrument)));
    auto [object, info] = mController->GetSlot(1, 0);
    ASSERT_NE(dynamic_cast<InternalInstrumentSlot*>(object), nullptr);
    EXPECT_EQ(dynamic_cast<InternalInstrumentSlotWithHostedView*>(object), nullptr);
    EXPECT_EQ(object->GetInstrumentId(), kInstrument);
    EXPECT_EQ(info->mInstrumentId, static_cast<int32_t>(kInstrument));
    EXPECT_GT(object->GetVstParamCount(), 0u);
    EXPECT_EQ(fs::path(static_cast<InternalInstrumentSlot*>(object)->GetFolder()),
              (fs::path(mRoot) / JuceKorvaneLib::GetProductDisplayName(kInstrument, false) / "resources")
                  .lexically_normal());
    // No engine module of this instrument is declared: the default one is
    // taken, and said so.
    EXPECT_EQ(log.Count("The processor fullname has not been found in any libpath xml tags for " +
                        JuceKorvaneLib::GetProductDisplayName(kInstrument, true)),
              1);

    InstrumentFolder(kUnreadable, "");
    EXPECT_FALSE(mController->SetSlotInstrument(1, static_cast<int32_t>(kUnreadable)));
    EXPECT_EQ(log.Count("Could not load parameters for instrument " +
                        JuceKorvaneLib::GetProductDisplayName(kUnreadable, true) + "."),
              1);
    auto [emptied, emptiedInfo] = mController->GetSlot(1, 0);
    ASSERT_NE(emptied, nullptr);
    EXPECT_EQ(emptied->GetInstrumentId(), 0u);
    EXPECT_EQ(emptiedInfo->mInstrumentId, 0);

    // Asked for hosted views, the controller makes the hosted-view kind.
    mController->UseHostedViews(true);
    ASSERT_TRUE(mController->SetSlotInstrument(1, static_cast<int32_t>(kInstrument)));
    EXPECT_NE(dynamic_cast<InternalInstrumentSlotWithHostedView*>(mController->GetSlot(1, 0).first), nullptr);
}


// A further slot's committed set ends with the after-set-up hook, in place
// or from the loaded set.
TEST_F(InstrumentSlotTest, AFurtherSlotsCommitEndsWithTheAfterSetUpHook)
{
    mController->AddFurtherSlot();
    mController->CommitSlotSet(1, 0);
    mController->CommitSlotSet(1, 1);
    EXPECT_EQ(mController->setUpSlots, (std::vector<uint32_t>{1, 1}));
}

// The main editor opened or closed takes the part being edited with it,
// when that part's slot holds an instrument.
TEST_F(InstrumentSlotTest, TheMainEditorsVisibilityGoesToTheEditedPart)
{
    constexpr uint32_t kInstrument = 89;
    InstrumentFolder(kInstrument, kSlotDescription);
    mController->AddFurtherSlot();
    mController->MarkInitialised();
    mController->CreatePresetManager();
    ASSERT_NE(mController->GetPresetManager(), nullptr);
    mController->CreateViewComponent();
    mController->GetPresetManager()->SetEditedSlot(1);
    // An empty part's slot is left alone.
    mController->SetGuiVisible(0, true);
    EXPECT_TRUE(mController->IsSlotGuiVisible(0));
    EXPECT_FALSE(mController->IsSlotGuiVisible(1));
    ASSERT_TRUE(mController->SetSlotInstrument(1, static_cast<int32_t>(kInstrument)));
    ASSERT_TRUE(mController->IsSlotUsed(1));
    ASSERT_EQ(mController->GetSlotCount(), 2u);
    ASSERT_EQ(mController->GetPresetManager()->GetEditedSlot(), 1);
    mController->SetGuiVisible(0, true);
    EXPECT_TRUE(mController->IsSlotGuiVisible(1));
    // The engine-feedback side asks through the parameters modifier.
    const IParametersModifier& modifier = *mController;
    EXPECT_TRUE(modifier.IsSlotGuiVisible(1));
    EXPECT_EQ(modifier.GetSlotInstrumentId(1), static_cast<int32_t>(kInstrument));
    EXPECT_EQ(modifier.GetSlotInstrumentId(2), 0);
    mController->SetGuiVisible(0, false);
    EXPECT_FALSE(mController->IsSlotGuiVisible(0));
    EXPECT_FALSE(mController->IsSlotGuiVisible(1));
    // No part edited: only the main slot.
    mController->GetPresetManager()->SetEditedSlot(0);
    mController->SetGuiVisible(0, true);
    EXPECT_FALSE(mController->IsSlotGuiVisible(1));
}

// The unit and the value mapping that an action gives a further slot's
// parameter reach that slot's instrument descriptor, which later lookups of
// the id read, as well as the parameter object.
TEST_F(InstrumentSlotTest, AFurtherSlotsUnitAndMappingReachItsInstrumentsDescriptor)
{
    constexpr uint32_t kInstrument = 84;
    InstrumentFolder(kInstrument, kSlotDescription);
    mController->AddFurtherSlot();
    ASSERT_TRUE(mController->SetSlotInstrument(1, static_cast<int32_t>(kInstrument)));
    const std::optional<uint32_t> tone = InstrumentParamDescArray::Get().GetParamIdFromName(kInstrument, "Tone");
    ASSERT_TRUE(tone.has_value());
    const uint32_t id = kSlotIdStride + *tone;

    MappingTools::MappingHolder mapping = MakeDefaultMapping();
    mapping.min = -12.0f;
    mapping.max = 12.0f;
    mController->SetParamUnit(id, "dB");
    mController->SetParamMapping(id, mapping);

    const ParamDescriptor& d = InstrumentParamDescArray::Get().GetInstrumentParamDesc(kInstrument).GetDescriptor(*tone);
    EXPECT_EQ(d.mUnit, "dB");
    EXPECT_EQ(d.mMapping.min, -12.0f);
    EXPECT_EQ(d.mMapping.max, 12.0f);
    EXPECT_EQ(mController->GetParamDescriptor(id, 0).mUnit, "dB");
    EXPECT_EQ(mController->GetParamInterface(id).GetUnit(), "dB");
    const VstParam* param = mController->GetVstParam(id);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->GetMapping().max, 12.0f);
}

// A multi-slot controller whose slots' actions keep an action host; it
// makes the product's "product_element" of a further slot's actions file.
class ActionsTwoSlotController : public testsupport::WithSlotActions<TwoSlotController>
{
public:
    std::vector<std::tuple<int32_t, uint32_t, std::string>> productElements;

    std::unique_ptr<IParamAction> CreateInstrumentSlotProductAction(
        int32_t slotIndex, uint32_t instrumentId, const XmlNode* node,
        JuceKorvaneLib::DeclarativeUI::SShared&) override
    {
        const std::string name(node->name(), node->name_size());
        productElements.emplace_back(slotIndex, instrumentId, name);
        return name == "product_element" ? std::make_unique<ProductElement>(&Host()) : nullptr;
    }

private:
    struct ProductElement : IParamAction
    {
        using IParamAction::IParamAction;
        void OnParamChanged(uint32_t, const ParamValue&, int32_t) override {}
    };
};

// A further slot reads its instrument's actions file into actions of its
// own: the product's elements come from the controller's factory for
// further slots, with the slot and its instrument, and the slot's
// ClearActions drops them while the main slot's stay.
TEST_F(InstrumentSlotTest, AFurtherSlotOwnsTheActionsOfItsActionsFile)
{
    constexpr uint32_t kInstrument = 81;
    const std::string folder = InstrumentFolder(kInstrument, kSlotDescription);
    const std::string name = JuceKorvaneLib::GetProductDisplayName(kInstrument, false);
    std::ofstream(fs::path(folder) / (name + "_actions.xml")) << R"(<root>
        <param_forcer val="0.25"><multiple_params param="Hidden"/></param_forcer>
        <product_element/>
      </root>)";
    const std::string mainActions = (fs::path(mRoot) / "main_actions.xml").string();
    std::ofstream(mainActions) << R"(<root><param_forcer val="0.5"><multiple_params param="Tone"/></param_forcer></root>)";

    auto* controller = new ActionsTwoSlotController();
    controller->AddFurtherSlot();
    ASSERT_TRUE(controller->SetSlotInstrument(1, static_cast<int32_t>(kInstrument)));
    auto* slot = dynamic_cast<InternalInstrumentSlot*>(controller->GetSlot(1, 0).first);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->GetActions().actions.size(), 2u);
    ASSERT_FALSE(controller->productElements.empty());
    for (const auto& element : controller->productElements)
        EXPECT_EQ(element, std::make_tuple(1, kInstrument, std::string("product_element")));

    // The main slot has actions of its own (its instrument is the same here).
    controller->GetMainSlot().LoadInstrument(kInstrument);
    ASSERT_TRUE(controller->LoadActions(mainActions));
    ASSERT_EQ(controller->GetMainSlot().GetActions().actions.size(), 1u);
    slot->ClearActions();
    EXPECT_EQ(slot->GetActions().Size(), 0u);
    EXPECT_EQ(controller->GetMainSlot().GetActions().actions.size(), 1u);

    // An element the factory for further slots does not make ends the reading.
    std::ofstream(fs::path(folder) / (name + "_actions.xml")) << R"(<root><wheels/></root>)";
    EXPECT_THROW(slot->ReloadActions(), CException);
    EXPECT_EQ(std::get<2>(controller->productElements.back()), "wheels");
    controller->release();
}

// The side panel alone of a superseded product (a key of the successor
// map) is not built: opening it succeeds at once. Another product's side
// panel is built, which needs an editor.
TEST_F(InstrumentSlotTest, TheSidePanelOfASupersededProductIsNotBuilt)
{
    mController->AddFurtherSlot();
    constexpr uint32_t kSuperseded = 18;
    constexpr uint32_t kCurrent = 83;
    ASSERT_EQ(JuceKorvaneLib::ProductSuccessorMap().count(kSuperseded), 1u);
    ASSERT_EQ(JuceKorvaneLib::ProductSuccessorMap().count(kCurrent), 0u);
    for (const auto& [instrument, opens] : {std::pair{kSuperseded, true}, std::pair{kCurrent, false}})
    {
        InstrumentFolder(instrument, kSlotDescription);
        ASSERT_TRUE(mController->SetSlotInstrument(1, static_cast<int32_t>(instrument))) << instrument;
        EXPECT_EQ(mController->OpenInstrumentView(1, true, false), opens) << instrument;
        EXPECT_EQ(mController->GetSlot(1, 0).second->mLoading, 0) << instrument;
    }
}

// Counts the announcements a further slot's parameters receive.
class FurtherSlotAnnouncements : public IParamListener
{
public:
    void ParamChangedNotification(uint32_t, const ParamValue&, int32_t source) override { sources.push_back(source); }
    std::vector<int32_t> sources;
};

// A load into a further slot marks that slot for re-notification, so its
// listeners hear the loaded values; a slot not marked is skipped.
TEST_F(InstrumentSlotTest, AFurtherSlotsLoadIsAnnouncedToItsListeners)
{
    constexpr uint32_t kInstrument = 79;
    InstrumentFolder(kInstrument, kSlotDescription);
    mController->AddFurtherSlot();
    ASSERT_TRUE(mController->SetSlotInstrument(1, static_cast<int32_t>(kInstrument)));
    auto [object, info] = mController->GetSlot(1, 0);
    ASSERT_GT(object->GetVstParamCount(), 0u);
    FurtherSlotAnnouncements heard;
    for (uint32_t i = 0; i < object->GetVstParamCount(); ++i)
        mController->Notifier()->AddListener(kSlotIdStride + i, &heard);

    info->mRenotifyPending = 0;
    mController->RenotifyParams(1, kInternal);
    EXPECT_TRUE(heard.sources.empty());

    mController->RenotifyParamsAfterLoad(1, kInternal);
    ASSERT_FALSE(heard.sources.empty());
    EXPECT_EQ(heard.sources.front(), kInternal);
    EXPECT_EQ(info->mRenotifyPending, 0);
    // The main slot's record is left as it was.
    EXPECT_EQ(mController->GetSlot(0, 0).second->mRenotifyPending, 0);

    // A slot's completion runs after its internal parameters and before its
    // VST parameters are announced.
    heard.sources.clear();
    std::size_t heardAtCompletion = 99;
    mController->RenotifySlotParams(1, kInternal, [&] { heardAtCompletion = heard.sources.size(); });
    EXPECT_EQ(heardAtCompletion, 0u);
    EXPECT_FALSE(heard.sources.empty());
}


// A controller whose main editor has a component for instrument editors.
class ContainerController : public TwoSlotController
{
public:
    JuceKorvaneLib::DeclarativeUI::SmartComponent container{"instruments"};
    juce::Component* GetInstrumentViewContainer(uint32_t) override { return &container; }
    void UseHostKind(int32_t kind) { mHostKind = kind; }
};

// A slot's editor is built from its own GUI file into a handler in the
// main editor's container; the main editor reaches the toolbar parts the
// file names, and closing the editor takes its widgets and builder away.
// A further slot whose GUI file does not build: the controller reports the
// slot builder's error, as it does its own GUI's.
TEST(InstrumentViewTest, AFurtherSlotsBuildErrorIsTheControllersForThatSlot)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr uint32_t kInstrument = 75;
    const std::string root = TestSupport::MakeTempFolder("qv-instrumentview-error");
    Resources& resources = Resources::GetInstance();
    const std::string previous = resources.GetResourcesFolder();
    resources.SetResourcesFolder(root);
    if (ProcessorDescriptors::Get().GetDescriptorByName("slotinst").mIndex < 0)
        ProcessorDescriptors::Get().AddDescriptor("/x/libengine.so", "slotinst", false);
    const std::string name = JuceKorvaneLib::GetProductDisplayName(kInstrument, false);
    const fs::path folder = fs::path(root) / name / "resources";
    fs::create_directories(folder);
    std::ofstream(folder / (name + ".xml")) << kSlotDescription;
    std::ofstream(folder / (name + "_gui.xml")) << "<rootnode><components x=\"0\"";

    auto* controller = new ContainerController();
    controller->AddFurtherSlot();
    controller->container.setSize(200, 100);
    ASSERT_TRUE(controller->SetSlotInstrument(1, static_cast<int32_t>(kInstrument)));
    controller->CreateViewComponent();
    auto [object, info] = controller->GetSlot(1, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(controller->OpenInstrumentView(1, false, false));
    EXPECT_FALSE(object->GetEditorBuildError().empty());
    EXPECT_EQ(controller->GetSlotGUIErrorText(1), object->GetEditorBuildError());
    EXPECT_EQ(controller->GetSlotGUIErrorText(2), "");  // no such slot
    controller->release();
    resources.SetResourcesFolder(previous);
    fs::remove_all(root);
}

TEST(InstrumentViewTest, OpensAndClosesAFurtherSlotsEditor)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr uint32_t kInstrument = 78;
    const std::string root = TestSupport::MakeTempFolder("qv-instrumentview");
    Resources& resources = Resources::GetInstance();
    const std::string previous = resources.GetResourcesFolder();
    resources.SetResourcesFolder(root);
    if (ProcessorDescriptors::Get().GetDescriptorByName("slotinst").mIndex < 0)
        ProcessorDescriptors::Get().AddDescriptor("/x/libengine.so", "slotinst", false);
    const std::string name = JuceKorvaneLib::GetProductDisplayName(kInstrument, false);
    const fs::path folder = fs::path(root) / name / "resources";
    fs::create_directories(folder);
    std::ofstream(folder / (name + ".xml")) << kSlotDescription;
    std::ofstream(folder / (name + "_gui.xml"))
        << R"(<rootnode><resolutions><resolution name="100%" w="200" h="100"/></resolutions>)"
        << R"(<components x="0" y="0" w="200" h="100" opengl-bg="settingsPanel">)"
        << R"(<component title="toolbarfile" x="0" y="0" w="200" h="20"/>)"
        << R"(<component title="settingsPanel" x="0" y="20" w="200" h="80"/>)"
        << "</components></rootnode>";

    auto* controller = new ContainerController();
    controller->AddFurtherSlot();
    controller->container.setSize(200, 100);
    ASSERT_TRUE(controller->SetSlotInstrument(1, static_cast<int32_t>(kInstrument)));
    // No editor yet: nothing can be opened.
    EXPECT_FALSE(controller->OpenInstrumentView(1, false, false));

    controller->CreateViewComponent();
    // The slot's "opengl-bg" names a component that draws no background: the
    // editor's root view, which the slot builder reaches as its view
    // component, is left without one.
    struct SlotViewBackground : JuceKorvaneLib::DeclarativeUI::IOpenGLBackground
    {
        void RenderBackground(JuceKorvaneLib::RootRenderContext&) override {}
    } earlier;
    controller->GetViewComponent()->SetOpenGLBackground(&earlier);
    controller->UseHostKind(7);
    auto [object, info] = controller->GetSlot(1, 0);
    ASSERT_TRUE(controller->OpenInstrumentView(1, false, false)) << object->GetEditorBuildError();
    // The slot's build knows the host as the main editor's does; its editor
    // is laid out in the main editor, not shown inside another one.
    const auto& shared = static_cast<InternalInstrumentSlot*>(object)->GetEditorBuilder()->GetShared();
    EXPECT_EQ(shared.mHostKind, 7);
    EXPECT_EQ(shared.mNksHost, controller->GetNKSHostNotifier().IsNKSHost());
    EXPECT_FALSE(shared.mHosted);
    EXPECT_EQ(info->mLoading, 0);
    EXPECT_EQ(object->GetEditorBuildError(), "");
    const auto& table = static_cast<InternalInstrumentSlot*>(object)->GetEditorBuilder()->GetShared().mComponents;
    ASSERT_EQ(table.count("View Component"), 1u);
    EXPECT_EQ(table.at("View Component"), controller->GetViewComponent());
    EXPECT_EQ(controller->GetViewComponent()->GetOpenGLBackground(), nullptr);
    ASSERT_EQ(controller->container.getNumChildComponents(), 1);
    EXPECT_EQ(controller->container.getChildComponent(0)->getName(), juce::String(SlotViewHandler::kName));
    const ISlot::ComponentPair toolbar = object->GetToolbarComponents();
    ASSERT_NE(toolbar.first, nullptr);
    EXPECT_EQ(toolbar.first->getName(), juce::String("toolbarfile"));
    EXPECT_EQ(toolbar.second, nullptr);
    EXPECT_NE(object->GetSettingsPanelComponents().first, nullptr);
    EXPECT_EQ(object->GetBottomToolbarComponents().first, nullptr);
    // The build's stage times go to the controller's performance manager.
    EXPECT_NE(static_cast<InternalInstrumentSlot*>(object)->GetEditorBuilder()->GetPerformanceManager(), nullptr);

    // A widget of the slot's editor listens to the persistent root.
    int poked = 0;
    toolbar.first->RegisterSlot<void()>("Poke", std::function<void()>([&poked] { ++poked; }));
    GuiViewComp* persistent = controller->GetViewComponent();
    boost::signals2::signal<void()> ping;
    persistent->RegisterSignal<void()>("Ping", &ping);
    const std::size_t connections = persistent->GetConnections().size();
    ASSERT_TRUE(JuceKorvaneLib::DeclarativeUI::SignalConnector(persistent, toolbar.first).Connect("Ping", "Poke"));
    ping();
    EXPECT_EQ(poked, 1);
    ASSERT_EQ(persistent->GetConnections().size(), connections + 1);

    // Opened again, the earlier editor goes first, with the root's
    // connection to its widget (the root keeps its others).
    ASSERT_TRUE(controller->OpenInstrumentView(1, false, false));
    EXPECT_EQ(controller->container.getNumChildComponents(), 1);
    EXPECT_EQ(persistent->GetConnections().size(), connections);
    ping();
    EXPECT_EQ(poked, 1);

    // Another slot object takes the editor over, and gives it back; a slot
    // given itself keeps its editor.
    auto* shown = static_cast<InternalInstrumentSlot*>(object);
    GuiBuilder* builder = shown->GetEditorBuilder();
    InternalInstrumentSlot other(controller, controller->Notifier(), 1, folder.string());
    ASSERT_TRUE(other.TakeEditor(*shown));
    EXPECT_EQ(other.GetEditorBuilder(), builder);
    EXPECT_EQ(shown->GetEditorBuilder(), nullptr);
    EXPECT_EQ(shown->GetToolbarComponents().first, nullptr);
    ASSERT_TRUE(shown->TakeEditor(other));
    EXPECT_TRUE(shown->TakeEditor(*shown));
    EXPECT_EQ(shown->GetEditorBuilder(), builder);

    // The side panel alone needs its own file, which this folder lacks.
    EXPECT_FALSE(controller->OpenInstrumentView(1, true, false));

    controller->CloseInstrumentView(1, false);
    EXPECT_EQ(controller->container.getNumChildComponents(), 0);
    EXPECT_EQ(static_cast<InternalInstrumentSlot*>(object)->GetEditorBuilder(), nullptr);
    EXPECT_EQ(object->GetToolbarComponents().first, nullptr);

    controller->release();
    resources.SetResourcesFolder(previous);
    fs::remove_all(root);
}

// Once a further slot's editor is built, its widgets hear the slot's values
// inside a "PresetLoading" frame, and the render context takes back its
// scale and renews its snapshot for the new editor.
TEST(InstrumentViewTest, AFurtherSlotsNewEditorHearsItsValuesAndRenewsTheSnapshot)
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr uint32_t kInstrument = 90;  // read by no other test of this process
    const std::string root = TestSupport::MakeTempFolder("qv-instrumentview-built");
    Resources& resources = Resources::GetInstance();
    const std::string previous = resources.GetResourcesFolder();
    resources.SetResourcesFolder(root);
    if (ProcessorDescriptors::Get().GetDescriptorByName("slotinst").mIndex < 0)
        ProcessorDescriptors::Get().AddDescriptor("/x/libengine.so", "slotinst", false);
    const std::string name = JuceKorvaneLib::GetProductDisplayName(kInstrument, false);
    const fs::path folder = fs::path(root) / name / "resources";
    fs::create_directories(folder);
    // The description with its slot's "PresetLoading" parameter.
    std::string description = kSlotDescription;
    description.insert(description.find("</vst>"), "<param name=\"PresetLoading\"/>");
    std::ofstream(folder / (name + ".xml")) << description;
    std::ofstream(folder / (name + "_gui.xml"))
        << R"(<rootnode><resolutions><resolution name="100%" w="200" h="100"/></resolutions>)"
        << R"(<components x="0" y="0" w="200" h="100"/></rootnode>)";

    auto* controller = new ContainerController();
    controller->AddFurtherSlot();
    controller->container.setSize(200, 100);
    JuceKorvaneLib::RootRenderContext context;
    context.mOwner = &controller->container;
    context.mHasOpenGLContent = true;
    context.mUIScale = 1.5f;
    controller->container.SetRenderContext(&context);
    ASSERT_TRUE(controller->SetSlotInstrument(1, static_cast<int32_t>(kInstrument)));
    controller->CreateViewComponent();

    const InstrumentParamDesc& set = InstrumentParamDescArray::Get().GetInstrumentParamDesc(kInstrument);
    const uint32_t tone = kSlotIdStride + *set.GetParamIdFromName("Tone");
    const uint32_t loading = kSlotIdStride + *set.GetParamIdFromName("PresetLoading");
    struct Heard : IParamListener
    {
        std::vector<std::pair<uint32_t, float>>* order = nullptr;
        void ParamChangedNotification(uint32_t id, const ParamValue& v, int32_t) override
        {
            order->emplace_back(id, v.IsData() ? -1.0f : v.GetFloat());
        }
    };
    std::vector<std::pair<uint32_t, float>> order;
    Heard toneListener, loadingListener;
    toneListener.order = &order;
    loadingListener.order = &order;
    controller->Notifier()->AddListener(tone, &toneListener, false);
    controller->Notifier()->AddListener(loading, &loadingListener, false);

    auto [object, info] = controller->GetSlot(1, 0);
    ASSERT_TRUE(controller->OpenInstrumentView(1, false, false)) << object->GetEditorBuildError();
    // "PresetLoading" 1, the slot's values, "PresetLoading" 0.
    const auto at = [&](uint32_t id, float v) {
        return std::find(order.begin(), order.end(), std::pair<uint32_t, float>{id, v}) - order.begin();
    };
    const auto end = static_cast<std::ptrdiff_t>(order.size());
    ASSERT_LT(at(loading, 1.0f), end);
    ASSERT_LT(at(tone, 0.5f), end);
    ASSERT_LT(at(loading, 0.0f), end);
    EXPECT_LT(at(loading, 1.0f), at(tone, 0.5f));
    EXPECT_LT(at(tone, 0.5f), at(loading, 0.0f));

    EXPECT_FLOAT_EQ(context.mUIScale, 1.5f);
    ASSERT_NE(context.GetSnapshot(), nullptr);
    EXPECT_GE(context.GetSnapshot()->getWidth(), 200);

    controller->Notifier()->RemoveListener(tone, &toneListener);
    controller->Notifier()->RemoveListener(loading, &loadingListener);
    controller->CloseInstrumentView(1, false);
    controller->container.SetRenderContext(nullptr);
    controller->release();
    resources.SetResourcesFolder(previous);
    fs::remove_all(root);
}

} // namespace
} // namespace Korvane::WrapperLib
