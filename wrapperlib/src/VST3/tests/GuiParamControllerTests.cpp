// The GUI parameter controllers against a parameter manager of the test's
// own: edits carry the controller's own source, its own changes are not
// echoed back, hardware values take their own path, the value texts, and the
// overlay state that the reserved assignment parameters announce.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <stdexcept>

#include "jucekorvanelib/Midi/MidiAssignmentConfig.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/ReservedParamNames.h"
#include "basictools/Log.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "wrapperlib/Interfaces/IParamManager.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/VuvivUIBuilder.h"
#include "wrapperlib/VST3/VuvivViewComp.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"
#include "jucekorvanelib/widgets/sliders/Sliders.h"
#include "jucekorvanelib/widgets/sliders/views/TextSlider.h"
#include "ControllerTestSupport.h"

namespace Korvane::WrapperLib {
namespace {

class PlainParam : public BaseParameter
{
public:
    PlainParam(int32_t id, float value, float defaultValue = 0.5f)
        : BaseParameter(id, "p", false, nullptr, "", defaultValue, nullptr)
    {
        InitValue(ParamValue(value));
    }
    void OnValueSet(const ParamValue&, int32_t) override {}
};

// Keeps the values and the listeners; every change reaches every listener
// of the id with its source.
class FakeManager : public IParamManager
{
public:
    struct Edit
    {
        const char* what;
        int32_t source;
        uint32_t id;
    };
    std::vector<Edit> edits;
    std::map<uint32_t, std::unique_ptr<PlainParam>> params;
    std::map<uint32_t, ParamDescriptor> descriptors;
    std::multimap<int32_t, IParamListener*> listeners;
    int32_t nextId = kPredefinedControllerIdsCount;
    bool stateChanging = false;
    bool IsStateChanging() const override { return stateChanging; }
    bool IsPresetManagerFlagSet() const override { return presetManagerFlag; }
    bool presetManagerFlag = false;
    struct Selection
    {
        int32_t id;
        bool unassign;
        bool switchLearn;
        bool operator==(const Selection&) const = default;
    };
    std::vector<Selection> selections;
    void SetLastSelectedParameterId(int32_t id, bool unassign, bool switchLearn) override
    {
        selections.push_back({id, unassign, switchLearn});
    }
    bool blocked = false;
    bool IsBlocked() const override { return blocked; }
    bool terminating = false;
    bool IsTerminating() const override { return terminating; }
    int32_t transferTarget = -1;
    int32_t GetParamTransferTarget() const override { return transferTarget; }

    void BeginEdit(int32_t source, uint32_t id) override { edits.push_back({"begin", source, id}); }
    void EndEdit(int32_t source, uint32_t id) override { edits.push_back({"end", source, id}); }
    // What the editor view is told, with the widget's component.
    struct Forward
    {
        std::string what;
        uint32_t id;
        const SmartComponent* component;
        bool operator==(const Forward&) const = default;
    };
    std::vector<Forward> forwards;
    void ForwardValueChangedFromGui(uint32_t id, SmartComponent* c) override { forwards.push_back({"changed", id, c}); }
    void ForwardGestureBegun(uint32_t id, SmartComponent* c) override { forwards.push_back({"begun", id, c}); }
    void ForwardGestureEnded(uint32_t id, SmartComponent* c) override { forwards.push_back({"ended", id, c}); }
    void SetParamDisplayName(uint32_t, const std::string&) override {}
    void SetParamDefaultValue(uint32_t, double) override {}
    void SetParamMapping(uint32_t, const MappingTools::MappingHolder&) override {}
    void SetParamUnit(uint32_t, const std::string&) override {}
    bool IsGuiBuilding() const override { return false; }
    bool SetParamValue(int32_t source, uint32_t id, ParamValue& value) override
    {
        edits.push_back({"set", source, id});
        params.at(id)->InitValue(value);
        for (auto [it, end] = listeners.equal_range(static_cast<int32_t>(id)); it != end; ++it)
            it->second->ParamChangedNotification(id, value, source);
        return true;
    }
    int32_t RegisterController(int32_t id, IParamListener* listener) override
    {
        listeners.emplace(id, listener);
        return nextId++;
    }
    void UnregisterController(int32_t id, IParamListener* listener) override
    {
        for (auto [it, end] = listeners.equal_range(id); it != end; ++it)
            if (it->second == listener)
            {
                listeners.erase(it);
                return;
            }
    }
    void ChangeRegisteredController(IParamListener* listener, int32_t oldId, int32_t newId) override
    {
        UnregisterController(oldId, listener);
        listeners.emplace(newId, listener);
    }
    BaseParameter& GetParamInterface(uint32_t id) override { return *params.at(id); }
    // Reserved ids of slot 0 by kind; none unless a test declares them.
    std::map<uint32_t, uint32_t> reservedSlot;
    std::map<uint32_t, uint32_t> reservedInternal;
    static std::optional<uint32_t> Find(const std::map<uint32_t, uint32_t>& ids, uint32_t kind, uint32_t slot)
    {
        const auto it = ids.find(kind);
        if (slot != 0 || it == ids.end())
            return std::nullopt;
        return it->second;
    }
    std::optional<uint32_t> GetReservedSlotParamId(uint32_t kind, uint32_t slot) const override
    {
        return Find(reservedSlot, kind, slot);
    }
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t kind, uint32_t slot) const override
    {
        return Find(reservedInternal, kind, slot);
    }
    std::optional<uint32_t> GetReservedVstParamId(uint32_t, uint32_t) const override { return std::nullopt; }
    const ParamDescriptor& GetParamDescriptor(uint32_t id) const override { return descriptors.at(id); }

    void Add(uint32_t id, float value, ParamDescriptor descriptor)
    {
        // The parameter object starts with its description's default, as the
        // controller's do.
        const float defaultValue = descriptor.mDefaultValue.IsFloat() ? descriptor.mDefaultValue.GetFloat() : 0.5f;
        params[id] = std::make_unique<PlainParam>(static_cast<int32_t>(id), value, defaultValue);
        descriptors[id] = std::move(descriptor);
    }
};

// A widget's view: the model updates and the values it is told, and a value
// text of its own when given one.
struct RecordingView : IViewControlled
{
    RecordingView() : IViewControlled(nullptr, std::vector<int>{}, nullptr) {}
    std::vector<int32_t> updates;
    std::vector<double> hardware;
    std::optional<std::string> ownText;
    void OnParamValueChanged(int, float value) override { hardware.push_back(value); }
    void UpdateViewFromModel(int id) override { updates.push_back(id); }
    std::optional<std::string> GetOwnValueText(int) const override { return ownText; }
};

ParamDescriptor Descriptor(const std::string& name, const std::string& unit, ItemList* items = nullptr)
{
    ParamDescriptor d;
    d.mName = name;
    d.mUnit = unit;
    d.mItemList = items;
    d.mIsDiscrete = items != nullptr;
    return d;
}

TEST(GuiParamController, OwnChangesAreNotEchoedButOthersHearThem)
{
    FakeManager manager;
    manager.Add(5, 0.2f, Descriptor("Cutoff", "Hz"));
    RecordingView viewA;
    RecordingView viewB;
    VuvivGuiParamController a(manager, 5, nullptr, &viewA);
    VuvivGuiParamController b(manager, 5, nullptr, &viewB);
    EXPECT_NE(a.GetControllerId(), b.GetControllerId());
    EXPECT_GE(a.GetControllerId(), kPredefinedControllerIdsCount);

    EXPECT_TRUE(a.BeginEdit());
    EXPECT_TRUE(a.SetValueFromGui(0.7f, false));
    EXPECT_TRUE(a.EndEdit());
    ASSERT_EQ(manager.edits.size(), 3u);
    for (const auto& edit : manager.edits)
        EXPECT_EQ(edit.source, a.GetControllerId()) << edit.what;
    EXPECT_FLOAT_EQ(a.GetValue(), 0.7f);
    EXPECT_TRUE(viewA.updates.empty());
    EXPECT_EQ(viewB.updates, (std::vector<int32_t>{5}));

    // A hardware value goes to the value notification, not the model update.
    ParamValue hw(0.25f);
    manager.SetParamValue(kHardwareValue, 5, hw);
    EXPECT_EQ(viewA.hardware, (std::vector<double>{0.25}));
    EXPECT_EQ(viewA.updates.size(), 0u);
}

TEST(GuiParamController, ValueTexts)
{
    FakeManager manager;
    ItemList items;
    items.mNames = {"Saw", "Square", "Triangle", "Sine"};
    manager.Add(1, 1.0f, Descriptor("Wave", "", &items));
    ParamDescriptor time = Descriptor("Attack", "ms-s");
    time.mMapping.min = 0.0f;
    time.mMapping.max = 4000.0f;
    manager.Add(2, 0.5f, time);
    manager.Add(3, 0.5f, Descriptor("Level", "dB"));

    VuvivGuiParamController wave(manager, 1, nullptr, nullptr);
    EXPECT_EQ(wave.GetValueText(), "Sine");  // four items, value 1.0: the fourth
    EXPECT_EQ(wave.GetValueTextOf(0.3), "Square");
    EXPECT_EQ(wave.GetItemIndex(), 3);

    VuvivGuiParamController attack(manager, 2, nullptr, nullptr);
    EXPECT_EQ(attack.GetValueTextOf(0.5), "2.00 s");
    EXPECT_EQ(attack.GetValueTextOf(0.0625), "250 ms");
    EXPECT_EQ(attack.GetValueText(), "");  // no view: no formatter

    RecordingView view;
    view.ownText = "-3.5";
    VuvivGuiParamController level(manager, 3, nullptr, &view);
    EXPECT_EQ(level.GetValueText(), "-3.5 dB");
}

// What a widget asks of its parameter beyond its value: the texts of values
// and data, the parameter's own default and name, and the description's
// further marks.
TEST(GuiParamController, BuilderSideAnswersFromTheParameterAndItsDescription)
{
    FakeManager manager;
    ItemList modes;
    modes.mNames = {"Low", "High"};
    ParamDescriptor mode = Descriptor("Mode", "x", &modes);  // items, not discrete
    mode.mIsDiscrete = false;
    mode.mMidiPrefixName = "Filter";
    mode.mTextDesc = "The filter's mode";
    mode.mProcessorParamIndex = 17;
    mode.mVstFlags |= VstFlags::kIsBypass;
    mode.SetFlag(OptimizeSave, true);
    mode.SetFlag(OptimizeLoad, true);
    manager.Add(1, 0.2f, mode);
    ParamDescriptor meter = Descriptor("Meter", "");
    meter.mFlags = NotSetModified;
    meter.mVstFlags = 0;
    manager.Add(2, 0.0f, meter);
    manager.Add(3, 0.0f, Descriptor("Colour", ""));
    const uint8_t colour[6] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    ParamValue bytes;
    bytes.SetData(colour, sizeof colour);
    manager.params.at(3)->InitValue(bytes);

    BuilderParamController modeController(manager, 1, nullptr, nullptr, nullptr);
    const JuceKorvaneLib::DeclarativeUI::IParameterController& m = modeController;
    EXPECT_EQ(m.GetTextForValue(0.7f), "High x");  // the item, though not discrete
    EXPECT_EQ(m.GetProcessorParamId(), 17);
    EXPECT_EQ(m.GetMidiPrefixName(), "Filter");
    EXPECT_EQ(m.GetDescription(), "The filter's mode");
    EXPECT_TRUE(m.HasName());
    EXPECT_TRUE(m.IsBypass());
    EXPECT_TRUE(m.IsOptimizedSaveAndLoad());
    EXPECT_TRUE(m.IsNotMeterValue());
    EXPECT_FALSE(m.IsGuiBuilding());
    EXPECT_FALSE(m.IsPresetManagerFlagSet());
    manager.presetManagerFlag = true;
    EXPECT_TRUE(m.IsPresetManagerFlagSet());
    // The parameter object's default and name, which the product may change.
    manager.params.at(1)->SetDefaultValue(0.75f);
    EXPECT_FLOAT_EQ(m.GetDefaultValue(), 0.75f);
    EXPECT_EQ(m.GetDisplayName(), manager.params.at(1)->GetName());
    // The assignment selection goes to the manager with its own arguments,
    // whichever parameter the controller itself is bound to.
    modeController.NotifyAssignmentSelection(1, true, false);
    modeController.NotifyAssignmentSelection(7, false, true);
    EXPECT_EQ(manager.selections, (std::vector<FakeManager::Selection>{{1, true, false}, {7, false, true}}));

    BuilderParamController meterController(manager, 2, nullptr, nullptr, nullptr);
    const JuceKorvaneLib::DeclarativeUI::IParameterController& level = meterController;
    EXPECT_FALSE(level.IsNotMeterValue());
    EXPECT_FALSE(level.IsBypass());
    EXPECT_FALSE(level.IsOptimizedSaveAndLoad());
    EXPECT_FALSE(level.IsAutomatableSingle());

    BuilderParamController colourController(manager, 3, nullptr, nullptr, nullptr);
    const JuceKorvaneLib::DeclarativeUI::IParameterController& c = colourController;
    uint32_t first = 0;
    std::memcpy(&first, colour, sizeof first);
    EXPECT_EQ(c.GetFirstFourBytes(), first);
    EXPECT_EQ(c.GetDataText(), manager.params.at(3)->GetValue().GetString());

    // An id without a description reads the controller's empty default
    // description: the controller is not valid; described ones are.
    manager.Add(4, 0.0f, ParamDescriptor{});
    BuilderParamController undescribed(manager, 4, nullptr, nullptr, nullptr);
    EXPECT_FALSE(static_cast<const JuceKorvaneLib::DeclarativeUI::IParameterController&>(undescribed).IsValid());
    EXPECT_TRUE(m.IsValid());
    EXPECT_TRUE(c.IsValid());
}

TEST(GuiParamController, RebindMovesTheRegistration)
{
    FakeManager manager;
    manager.Add(1, 0.0f, Descriptor("A", ""));
    manager.Add(2, 0.0f, Descriptor("B", ""));
    RecordingView view;
    auto controller = std::make_unique<VuvivGuiParamController>(manager, 1, nullptr, &view);
    controller->Rebind(2);
    controller->SetDescriptor(manager.GetParamDescriptor(2));
    EXPECT_EQ(controller->GetName(), "B");
    ParamValue v(0.4f);
    manager.SetParamValue(kInternal, 1, v);
    EXPECT_TRUE(view.updates.empty());
    manager.SetParamValue(kInternal, 2, v);
    EXPECT_EQ(view.updates, (std::vector<int32_t>{2}));
    controller.reset();
    EXPECT_TRUE(manager.listeners.empty());
}

// A widget bound to several parameters, with a main one of its own and the
// entries at some indexes linked to it. Its entries have no controllers.
struct LinkedView : IViewControlled
{
    struct NoControllers : JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator
    {
        JuceKorvaneLib::DeclarativeUI::IParameterController* CreateParameterController(int, SmartComponent*,
                                                                                        IViewControlled*) override
        {
            return nullptr;
        }
        void RebindParameterController(JuceKorvaneLib::DeclarativeUI::IParameterController*, int) override {}
    };
    static NoControllers* Generator()
    {
        static NoControllers generator;
        return &generator;
    }
    LinkedView(const std::vector<int>& ids, std::vector<std::size_t> linkedIndexes)
        : IViewControlled(Generator(), ids, nullptr), linked(std::move(linkedIndexes))
    {
    }
    std::optional<int32_t> main;
    std::vector<std::size_t> linked;
    std::optional<int32_t> GetMainParamId() const override { return main; }
    bool IsEntryLinked(std::size_t index) const override
    {
        return std::find(linked.begin(), linked.end(), index) != linked.end();
    }
    void UpdateViewFromModel(int) override {}
};

TEST(GuiParamController, AMidiControllerOnTheMainParameterMovesTheLinkedOnes)
{
    struct Case
    {
        const char* what;
        int32_t source;
        std::optional<int32_t> main;
        std::vector<uint32_t> followed;
    };
    const Case cases[] = {
        {"MIDI CC on the main parameter", kMidiCC, 5, {6, 8}},
        {"another source", kInternal, 5, {}},
        {"hardware", kHardwareValue, 5, {}},
        {"the main parameter is another one", kMidiCC, 6, {}},
        {"no main parameter", kMidiCC, std::nullopt, {}},
    };
    for (const Case& c : cases)
    {
        FakeManager manager;
        for (const uint32_t id : {5u, 6u, 7u, 8u})
            manager.Add(id, 0.0f, Descriptor("P", ""));
        // Entries 1, 2 and 4 are linked, entry 2 without a parameter; 7 is not.
        LinkedView view({5, 6, -1, 7, 8}, {1, 2, 4});
        view.main = c.main;
        VuvivGuiParamController controller(manager, 5, nullptr, &view);
        ParamValue moved(0.75f);
        manager.SetParamValue(c.source, 5, moved);
        std::vector<uint32_t> followed;
        for (std::size_t i = 1; i < manager.edits.size(); ++i)
        {
            EXPECT_EQ(manager.edits[i].source, kInternal) << c.what;
            followed.push_back(manager.edits[i].id);
        }
        EXPECT_EQ(followed, c.followed) << c.what;
        for (const uint32_t id : c.followed)
            EXPECT_FLOAT_EQ(manager.params.at(id)->GetValue().GetFloat(), 0.75f) << c.what;
        EXPECT_FLOAT_EQ(manager.params.at(7)->GetValue().GetFloat(), 0.0f) << c.what;
    }
}

// The declarative UI's side of a widget: counts the model updates it hears.
struct WidgetView : JuceKorvaneLib::DeclarativeUI::IViewControlled
{
    WidgetView() : IViewControlled(nullptr, std::vector<int>{}, nullptr) {}
    void UpdateViewFromModel(int paramId) override { updates.push_back(paramId); }
    std::vector<int> updates;
};

// What the builder's widgets and parameter-bound constants see of a
// parameter: its name, items and value, edits with the controller's own
// source, and changes from elsewhere reaching the widget.
TEST(GuiParamController, BuilderSideSeesTheParameterAndTellsTheWidget)
{
    FakeManager manager;
    ItemList sizes;
    sizes.mNames = {"75%", "100%", "125%", "150%"};
    ParamDescriptor size = Descriptor("GUI Size", "", &sizes);
    size.mDefaultValue = ParamValue(1.0f / 3.0f);
    manager.Add(9, 1.0f / 3.0f, size);
    ParamDescriptor cutoffDescriptor = Descriptor("Cutoff", "Hz");
    cutoffDescriptor.mIsResetable = true;  // "resetable" in its description
    manager.Add(4, 0.25f, cutoffDescriptor);

    WidgetView widget;
    BuilderParamController controller(manager, 9, nullptr, &widget, nullptr);
    const JuceKorvaneLib::DeclarativeUI::IParameterController& seen = controller;
    EXPECT_EQ(seen.GetName(), "GUI Size");
    EXPECT_EQ(seen.GetItemList(), sizes.mNames);
    EXPECT_EQ(seen.GetNbValues(), 4);
    EXPECT_TRUE(seen.IsDiscrete());
    EXPECT_FLOAT_EQ(seen.GetDefaultValue(), 1.0f / 3.0f);
    EXPECT_EQ(seen.GetValueText(), "100%");
    EXPECT_EQ(seen.GetParamId(), 9);

    // A GUI edit: the parameter takes it under the controller's own source;
    // the widget redraws only when asked to.
    controller.SetValueFromGui(2.0f / 3.0f, false);
    ASSERT_EQ(manager.edits.size(), 1u);
    EXPECT_EQ(manager.edits[0].source, controller.GetControllerId());
    EXPECT_EQ(seen.GetValueText(), "125%");
    EXPECT_TRUE(widget.updates.empty());
    controller.SetValueFromGui(1.0f, true);
    EXPECT_EQ(widget.updates, (std::vector<int>{9}));

    // A change from elsewhere reaches the widget; other parameters do not.
    ParamValue host(0.0f);
    manager.SetParamValue(kInternal, 9, host);
    manager.SetParamValue(kInternal, 4, host);
    EXPECT_EQ(widget.updates, (std::vector<int>{9, 9}));
    EXPECT_EQ(seen.GetValueText(), "75%");

    // A continuous parameter has no values to count.
    BuilderParamController cutoff(manager, 4, nullptr, nullptr, nullptr);
    JuceKorvaneLib::DeclarativeUI::IParameterController& knob = cutoff;
    EXPECT_EQ(knob.GetNbValues(), 0);
    EXPECT_EQ(knob.GetUnit(), "Hz");
    EXPECT_TRUE(knob.IsResetable());
    // A parameter whose description does not declare it resetable is not.
    EXPECT_FALSE(static_cast<const JuceKorvaneLib::DeclarativeUI::IParameterController&>(controller).IsResetable());
    EXPECT_NE(knob.GetMapping(), nullptr);
    EXPECT_EQ(seen.GetTextForValue(0.0f), "75%"); // the text of a value other than the current one

    // A widget's drag reaches the host as one gesture around its edits.
    manager.edits.clear();
    knob.BeginGesture();
    knob.SetValueFromGui(0.5f, false);
    knob.SetValueFromGui(0.6f, false);
    knob.EndGesture();
    std::vector<std::string> order;
    for (const auto& edit : manager.edits)
    {
        order.push_back(edit.what);
        EXPECT_EQ(edit.id, 4u);
        EXPECT_EQ(edit.source, cutoff.GetControllerId());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"begin", "set", "set", "end"}));
}

// The open editor view hears a widget's gesture and the values it changes
// with notification, each with the widget's component.
TEST(GuiParamController, TheEditorViewHearsAWidgetsGesturesAndNotifiedChanges)
{
    FakeManager manager;
    manager.Add(4, 0.25f, Descriptor("Cutoff", "Hz"));
    int widget = 0;  // stands for the widget's component, never used as one
    auto* component = reinterpret_cast<SmartComponent*>(&widget);
    BuilderParamController cutoff(manager, 4, component, nullptr, nullptr);
    JuceKorvaneLib::DeclarativeUI::IParameterController& knob = cutoff;
    knob.BeginGesture();
    knob.SetValueFromGui(0.5f, false);
    knob.SetValueFromGui(0.6f, true);
    knob.EndGesture();
    using F = FakeManager::Forward;
    EXPECT_EQ(manager.forwards, (std::vector<F>{{"begun", 4, component}, {"changed", 4, component},
                                                {"ended", 4, component}}));
}

// A widget that asks its parameter's controller, each time the parameter
// reaches it, whether the owner is in a state change.
struct StateWatchingView : JuceKorvaneLib::DeclarativeUI::IViewControlled
{
    StateWatchingView() : IViewControlled(nullptr, std::vector<int>{}, nullptr) {}
    void UpdateViewFromModel(int) override
    {
        if (controller != nullptr)
            seen.push_back(controller->IsStateChanging());
    }
    const JuceKorvaneLib::DeclarativeUI::IParameterController* controller = nullptr;
    std::vector<bool> seen;
};

TEST(GuiParamController, BuilderSideAnswersTheManagersStateChange)
{
    FakeManager manager;
    manager.Add(4, 0.25f, Descriptor("Cutoff", "Hz"));
    BuilderParamController controller(manager, 4, nullptr, nullptr, nullptr);
    const JuceKorvaneLib::DeclarativeUI::IParameterController& seen = controller;
    EXPECT_FALSE(seen.IsStateChanging());
    manager.stateChanging = true;
    EXPECT_TRUE(seen.IsStateChanging());
    manager.stateChanging = false;
    EXPECT_FALSE(seen.IsStateChanging());
}

TEST(GuiParamController, BuilderSideAnswersTheManagersBlockedState)
{
    FakeManager manager;
    manager.Add(4, 0.25f, Descriptor("Cutoff", "Hz"));
    BuilderParamController controller(manager, 4, nullptr, nullptr, nullptr);
    const JuceKorvaneLib::DeclarativeUI::IParameterController& seen = controller;
    EXPECT_FALSE(seen.IsBlocked());
    manager.blocked = true;
    EXPECT_TRUE(seen.IsBlocked());
    // A state change alone is the manager's to count as blocked or not.
    manager.blocked = false;
    manager.stateChanging = true;
    EXPECT_FALSE(seen.IsBlocked());
}

// Once the owner is being taken down, a widget that still reads its
// parameters (a meter from its timer) reads the last value it had, and
// never reaches the parameters, which are going.
TEST(GuiParamController, ReadsNoParameterWhileTheOwnerIsTakenDown)
{
    FakeManager manager;
    manager.Add(4, 0.25f, Descriptor("Level", ""));
    BuilderParamController controller(manager, 4, nullptr, nullptr, nullptr);
    const JuceKorvaneLib::DeclarativeUI::IParameterController& seen = controller;
    EXPECT_FLOAT_EQ(seen.GetValue(), 0.25f);
    manager.terminating = true;
    manager.params.clear();
    float value = -1.0f;
    EXPECT_NO_THROW(value = seen.GetValue());
    EXPECT_FLOAT_EQ(value, 0.25f);
}

// On the plug-in's controller: a restored host state and a preset load reach
// a bound widget as a state change, and the state change is over when they
// return; an edit outside them is not one.
TEST(GuiParamController, PresetLoadsAndRestoredStatesAreStateChangesUntilTheyEnd)
{
    // A new instrument id on every run: the descriptor store keeps its sets
    // for the whole process.
    static std::atomic<int32_t> next{3760};
    testsupport::FixtureInstrument instrument(next);
    const uint32_t cutoff = instrument.made.Vst(testsupport::Float("Cutoff", 0.5f));
    auto* controller = new testsupport::TestController();
    controller->Load(instrument.id);
    controller->UsePresetManager<JuceKorvaneLib::PresetBrowserController>();
    {
        StateWatchingView view;
        BuilderParamController widget(*controller, cutoff, nullptr, &view, nullptr);
        view.controller = &widget;
        struct Road
        {
            const char* what;
            std::function<bool(JuceKorvaneLib::PresetData&)> apply;
        };
        const Road roads[] = {
            {"host state", [&](JuceKorvaneLib::PresetData& p) { return controller->setStateFromPresetData(p, false); }},
            // Both steps of the preset manager's load, as the loader runs them
            // (its answer is the engine's set-up, and this controller runs no
            // engine).
            {"preset load",
             [&](JuceKorvaneLib::PresetData& p) {
                 JuceKorvaneLib::PresetLoadRequest request;
                 request.slot = 0;
                 request.setIndex = 0;
                 controller->GetPresetManager()->LoadPreset(p, request, 0);
                 return controller->GetPresetManager()->GetCurrentPreset().mId.mName == p.mId.mName;
             }},
        };
        float value = 0.8f;
        for (const Road& road : roads)
        {
            SCOPED_TRACE(road.what);
            JuceKorvaneLib::PresetData preset;
            preset.mId.mInstrumentId = instrument.id;
            preset.mId.mName = road.what;
            preset.mId.mPack = "Bank";
            preset.mParameters["Cutoff"] = value;
            view.seen.clear();
            EXPECT_FALSE(widget.IsStateChanging());
            ASSERT_TRUE(road.apply(preset));
            EXPECT_FLOAT_EQ(controller->GetFloatParamValue(cutoff), value);
            ASSERT_FALSE(view.seen.empty());
            EXPECT_EQ(std::count(view.seen.begin(), view.seen.end(), false), 0);
            EXPECT_FALSE(widget.IsStateChanging());
            EXPECT_FALSE(controller->IsStateChanging());

            view.seen.clear();
            ParamValue edit(0.1f);
            controller->SetParamValue(kInternal, cutoff, edit);
            EXPECT_EQ(view.seen, (std::vector<bool>{false}));
            value -= 0.2f;
        }
    }
    controller->release();
}

// A data parameter seen by the widgets and actions: its bytes, an edit of
// them under the controller's source, and the descriptor flags they read.
TEST(GuiParamController, BuilderSideReadsAndWritesDataParameters)
{
    FakeManager manager;
    ParamDescriptor path = Descriptor("Sample Path", "");
    path.mDefaultValue.SetData("", 0);
    path.SetFlag(IsAudioSamplePath, true);
    path.SetFlag(SavedInPreset, false);
    manager.Add(3, 0.0f, path);
    const std::string held = "Factory/a.wav";
    ParamValue initial;
    initial.SetData(held.data(), held.size());
    manager.params.at(3)->InitValue(initial);
    manager.Add(4, 0.25f, Descriptor("Cutoff", "Hz"));

    WidgetView widget;
    BuilderParamController controller(manager, 3, nullptr, &widget, nullptr);
    JuceKorvaneLib::DeclarativeUI::IParameterController& seen = controller;
    EXPECT_TRUE(seen.IsData());
    EXPECT_TRUE(seen.IsSamplePath());
    EXPECT_FALSE(seen.IsSavedInPreset());
    EXPECT_FALSE(seen.IsAudioSampleObject());
    JuceKorvaneLib::DeclarativeUI::DataView data = seen.GetData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size)), held);
    EXPECT_EQ(seen.GetDataSize(), static_cast<int32_t>(held.size()));

    const std::string chosen = "User/b.wav";
    seen.SetDataFromGui({reinterpret_cast<const uint8_t*>(chosen.data()), static_cast<int32_t>(chosen.size())}, true);
    ASSERT_EQ(manager.edits.size(), 1u);
    EXPECT_EQ(manager.edits[0].source, controller.GetControllerId());
    data = seen.GetData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size)), chosen);
    EXPECT_EQ(widget.updates, (std::vector<int>{3}));

    // A plain parameter has no bytes and takes none.
    BuilderParamController cutoff(manager, 4, nullptr, nullptr, nullptr);
    JuceKorvaneLib::DeclarativeUI::IParameterController& knob = cutoff;
    EXPECT_FALSE(knob.IsData());
    EXPECT_EQ(knob.GetData().data, nullptr);
    knob.SetDataFromGui({reinterpret_cast<const uint8_t*>(chosen.data()), 3}, false);
    EXPECT_EQ(manager.edits.size(), 1u);
}

// ------------------------------------------------------------ widgets bound through the builder

// A widget bound through the plug-in's builder: what reaches it (model
// updates, value notifications), a main parameter and linked entries when
// given, and a value text of its own when given one.
struct BoundView : JuceKorvaneLib::DeclarativeUI::IViewControlled
{
    BoundView(JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator& generator, const std::vector<int>& ids)
        : IViewControlled(&generator, ids, nullptr)
    {
    }
    void UpdateViewFromModel(int paramId) override { updates.push_back(paramId); }
    void OnParamValueChanged(int paramId, float value) override { values.emplace_back(paramId, value); }
    std::optional<int32_t> GetMainParamId() const override { return main; }
    bool IsEntryLinked(std::size_t index) const override
    {
        return std::find(linked.begin(), linked.end(), index) != linked.end();
    }
    std::optional<std::string> GetOwnValueText(int paramId) const override
    {
        return paramId == textOf ? ownText : std::nullopt;
    }

    std::vector<int> updates;
    std::vector<std::pair<int, float>> values;
    std::optional<int32_t> main;
    std::vector<std::size_t> linked;
    int textOf = -1;
    std::optional<std::string> ownText;
};

// The plug-in's controller over an instrument of three parameters, and the
// builder of its editor.
class BuilderBindingTest : public ::testing::Test
{
protected:
    BuilderBindingTest()
    {
        static std::atomic<int32_t> next{3770};
        testsupport::FixtureInstrument instrument(next);
        cutoff = instrument.made.Vst(testsupport::Float("Cutoff", 0.5f));
        ParamDescriptor level = testsupport::Float("Level", 0.25f);
        level.mUnit = "dB";
        this->level = instrument.made.Vst(level);
        drive = instrument.made.Vst(testsupport::Float("Drive", 0.0f));
        ParamDescriptor decay = testsupport::Float("Decay", 0.0f);
        decay.mUnit = "ms-s";
        decay.mMapping.min = 0.0f;
        decay.mMapping.max = 100000.0f;
        this->decay = instrument.made.Vst(decay);
        controller = new testsupport::TestController();
        controller->Load(instrument.id);
        builder = std::make_unique<VuvivUIBuilder>(*controller, &root, 0);
    }
    ~BuilderBindingTest() override
    {
        builder.reset();
        controller->release();
    }
    void Set(int32_t source, uint32_t id, float value)
    {
        ParamValue v(value);
        controller->SetParamValue(source, id, v);
    }
    // The controller keeps a value from the hardware unit without telling
    // anyone; the unit's value reaches the widgets as the parameter's
    // notification of it.
    void Hardware(uint32_t id, float value)
    {
        controller->GetParamInterface(id).NotifyListeners(ParamValue(value), kHardwareValue);
    }
    float Value(uint32_t id) { return controller->GetFloatParamValue(id); }

    juce::ScopedJuceInitialiser_GUI juce;
    VuvivViewComp root{"VUVIV_VIEW_COMP"};
    testsupport::TestController* controller = nullptr;
    std::unique_ptr<VuvivUIBuilder> builder;
    uint32_t cutoff = 0;
    uint32_t level = 0;
    uint32_t drive = 0;
    uint32_t decay = 0;
};

// Each way a value comes reaches the widget once, and in its own form: a
// hardware value as a value notification, a GUI edit with notify and a
// change from elsewhere as a model update.
TEST_F(BuilderBindingTest, EachChangeReachesTheWidgetOnce)
{
    struct Case
    {
        const char* what;
        std::function<void(JuceKorvaneLib::DeclarativeUI::IParameterController&)> change;
        std::size_t updates;
        std::vector<float> values;
    };
    const Case cases[] = {
        {"hardware value", [&](auto&) { Hardware(cutoff, 0.3f); }, 0, {0.3f}},
        {"GUI edit with notify", [&](auto& c) { c.SetValueFromGui(0.4f, true); }, 1, {}},
        {"GUI edit without notify", [&](auto& c) { c.SetValueFromGui(0.45f, false); }, 0, {}},
        {"host automation", [&](auto&) { Set(kHostAutomation, cutoff, 0.6f); }, 1, {}},
        {"internal change", [&](auto&) { Set(kInternal, cutoff, 0.7f); }, 1, {}},
        {"MIDI controller", [&](auto&) { Set(kMidiCC, cutoff, 0.8f); }, 1, {}},
        {"another parameter", [&](auto&) { Set(kInternal, drive, 0.9f); }, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BoundView widget(*builder, {static_cast<int>(cutoff)});
        ASSERT_NE(widget.GetParameterControllerAt(0), nullptr);
        c.change(*widget.GetParameterControllerAt(0));
        EXPECT_EQ(widget.updates, std::vector<int>(c.updates, static_cast<int>(cutoff)));
        std::vector<std::pair<int, float>> values;
        for (const float v : c.values)
            values.emplace_back(static_cast<int>(cutoff), v);
        EXPECT_EQ(widget.values, values);
    }
}

// A library slider made by the library's slider factory over the builder:
// the hardware unit's value becomes its ghost value, and a change of the
// parameter moves the slider, not the ghost.
TEST_F(BuilderBindingTest, ALibrarySliderFollowsTheHardwareWithItsGhost)
{
    std::unique_ptr<JuceKorvaneLib::ISlider> slider(JuceKorvaneLib::CreateSliderFromNames(
        "softknob", "", "Cutoff", JuceKorvaneLib::ISliderAttribute{}, builder.get(), {static_cast<int>(cutoff)}));
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->mGhostValue, -1.0f);
    Hardware(cutoff, 0.3f);
    EXPECT_FLOAT_EQ(slider->mGhostValue, 0.3f);
    Hardware(cutoff, 0.65f);
    EXPECT_FLOAT_EQ(slider->mGhostValue, 0.65f);
    Set(kInternal, cutoff, 0.1f);
    EXPECT_FLOAT_EQ(slider->mGhostValue, 0.65f);
    EXPECT_FLOAT_EQ(Value(cutoff), 0.1f);
}

// A MIDI controller on the widget's main parameter moves the entries linked
// to it, and only they and only then.
TEST_F(BuilderBindingTest, AMidiControllerOnTheMainParameterMovesTheLinkedEntries)
{
    struct Case
    {
        const char* what;
        int32_t source;
        bool mainIsCutoff;
        float level;
        float drive;
    };
    const Case cases[] = {
        {"MIDI controller on the main parameter", kMidiCC, true, 0.75f, 0.0f},
        {"host automation", kHostAutomation, true, 0.25f, 0.0f},
        {"hardware value", kHardwareValue, true, 0.25f, 0.0f},
        {"another main parameter", kMidiCC, false, 0.25f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Set(kInternal, level, 0.25f);
        Set(kInternal, drive, 0.0f);
        // Entry 1 (level) is linked, entry 2 (drive) is not.
        BoundView widget(*builder, {static_cast<int>(cutoff), static_cast<int>(level), static_cast<int>(drive)});
        widget.main = static_cast<int32_t>(c.mainIsCutoff ? cutoff : drive);
        widget.linked = {1};
        if (c.source == kHardwareValue)
            Hardware(cutoff, 0.75f);
        else
            Set(c.source, cutoff, 0.75f);
        EXPECT_FLOAT_EQ(Value(level), c.level);
        EXPECT_FLOAT_EQ(Value(drive), c.drive);
    }
}

// The value text of a parameter is the widget's own number with the unit
// when the widget formats it; without its own text a continuous parameter
// has none.
TEST_F(BuilderBindingTest, TheWidgetsOwnValueTextIsTheControllersText)
{
    struct Case
    {
        const char* what;
        std::optional<std::string> own;
        bool forLevel;
        std::string expected;
    };
    const Case cases[] = {
        {"own text", "-3.5", true, "-3.5 dB"},
        {"own text of another parameter", "-3.5", false, ""},
        {"no own text", std::nullopt, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BoundView widget(*builder, {static_cast<int>(level)});
        widget.ownText = c.own;
        widget.textOf = static_cast<int>(c.forLevel ? level : drive);
        EXPECT_EQ(widget.GetParameterControllerAt(0)->GetValueText(), c.expected);
        EXPECT_EQ(widget.GetParamValueText(static_cast<int>(level)), c.expected);
    }
}

// ------------------------------------------------------------ overlay

template <std::size_t N>
uint32_t Kind(const std::array<std::string_view, N>& names, std::string_view name)
{
    return static_cast<uint32_t>(std::find(names.begin(), names.end(), name) - names.begin());
}

// A block of numbers of the given width.
template <class T = int32_t>
ParamValue Numbers(std::vector<T> numbers)
{
    ParamValue v;
    v.SetData(numbers.data(), numbers.size() * sizeof(T));
    return v;
}
// The MIDI assignment announcement: three 64-bit fields.
// The controller's record of an assignment change: parameter, controller
// number, channel.
ParamValue Assignment(int32_t id, int32_t cc, int32_t channel)
{
    const JuceKorvaneLib::MidiAssignmentRecord record =
        JuceKorvaneLib::MakeMidiAssignmentRecord(id, cc, channel, 0.0f, 1.0f, false, false);
    ParamValue value;
    value.SetData(record.data(), static_cast<uint32_t>(record.size()));
    return value;
}

class OverlayTest : public ::testing::Test, public CLog::Output
{
protected:
    static constexpr uint32_t kParam = 5;
    static constexpr uint32_t kMidiAssign = 900, kSelected = 901, kMidiChanged = 902;
    static constexpr uint32_t kMapMode = 910, kMapTarget = 911, kMacroChanged = 912, kTransfer = 913;

    void SetUp() override
    {
        manager.reservedInternal = {{Kind(kReservedInternalParamNames, "MIDI Assign"), kMidiAssign},
                                    {Kind(kReservedInternalParamNames, "CurrentParamIdSelectedForMidiCCAssignment"), kSelected},
                                    {Kind(kReservedInternalParamNames, "ParamIdMidiAssignmentChanged"), kMidiChanged}};
        manager.reservedSlot = {{Kind(kSlotReservedParamNames, "MapAssignModeOn"), kMapMode},
                                {Kind(kSlotReservedParamNames, "CurrentMapAssignTargetParamId"), kMapTarget},
                                {Kind(kSlotReservedParamNames, "MacroAssignedParamIdChanged"), kMacroChanged},
                                {Kind(kSlotReservedParamNames, "ParamTransferAssignModeOn"), kTransfer}};
        for (const uint32_t id : {kMidiAssign, kSelected, kMidiChanged, kMapMode, kMapTarget, kMacroChanged, kTransfer})
            manager.Add(id, 0.0f, Descriptor("reserved", ""));
        ParamDescriptor cutoff = Descriptor("Cutoff", "");
        cutoff.SetFlag(ParamTransferTarget, true);
        manager.Add(kParam, 0.5f, cutoff);
        overlay.midiLearnOverlay = overlay.macroOverlay = overlay.mapAssignOverlay = overlay.transferOverlay = true;
        CLog& log = CLog::GetInstance();
        log.SetLogInRelease(true);
        log.SetCategoryLevel("gui", kLogInfo);
        log.SetOutput(this);
    }
    void TearDown() override { CLog::GetInstance().SetOutput(nullptr); }
    void OnNewLine(const std::string& line) override { lines.push_back(line); }
    void Set(uint32_t id, ParamValue value, int32_t source = kInternal) { manager.SetParamValue(source, id, value); }

    FakeManager manager;
    RecordingView view;
    MidiAssignableOverlay overlay;
    std::vector<std::string> lines;
};

TEST_F(OverlayTest, RegistrationsFollowTheDescriptorAndEndWithTheController)
{
    struct Case
    {
        const char* what;
        bool midiAssignable;
        bool automatable;
        bool transfer;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"assignable and automatable", true, true, true,
         {kSelected, kMidiChanged, kMidiAssign, kMapMode, kMapTarget, kMacroChanged, kTransfer}},
        {"automatable only", false, true, false, {kSelected, kMapMode, kMapTarget, kMacroChanged}},
        {"assignable only", true, false, false, {kSelected, kMidiChanged, kMidiAssign}},
        {"neither", false, false, false, {}},
    };
    for (const Case& c : cases)
    {
        ParamDescriptor d = Descriptor("P", "");
        d.SetFlag(MidiAssignable, c.midiAssignable);
        d.mVstFlags = c.automatable ? VstFlags::kCanAutomate : VstFlags::kNone;
        d.SetFlag(ParamTransferTarget, c.transfer);
        manager.descriptors[kParam] = d;
        {
            VuvivGuiParamController controller(manager, kParam, nullptr, &view);
            std::vector<uint32_t> registered;
            for (const auto& [id, listener] : manager.listeners)
                if (listener == &controller && id != static_cast<int32_t>(kParam))
                    registered.push_back(static_cast<uint32_t>(id));
            std::vector<uint32_t> expected = c.expected;
            std::sort(expected.begin(), expected.end());
            std::sort(registered.begin(), registered.end());
            EXPECT_EQ(registered, expected) << c.what;
        }
        EXPECT_TRUE(manager.listeners.empty()) << c.what;
    }
}

TEST_F(OverlayTest, AnnouncementsSetTheOverlayState)
{
    VuvivGuiParamController controller(manager, kParam, nullptr, &view);
    controller.SetOverlay(&overlay);
    struct Step
    {
        const char* what;
        uint32_t id;
        ParamValue value;
        bool MidiAssignableOverlay::*field;
        bool expected;
    };
    const Step steps[] = {
        {"learn on", kMidiAssign, 1.0f, &MidiAssignableOverlay::midiLearnMode, true},
        {"learn off", kMidiAssign, 0.0f, &MidiAssignableOverlay::midiLearnMode, false},
        {"selected", kSelected, static_cast<float>(kParam), &MidiAssignableOverlay::selectedForAssignment, true},
        {"another selected", kSelected, 7.0f, &MidiAssignableOverlay::selectedForAssignment, false},
        {"macro assigned", kMacroChanged, Numbers({kParam, 2}), &MidiAssignableOverlay::hasMacroAssignment, true},
        {"another's macro", kMacroChanged, Numbers({7, 0}), &MidiAssignableOverlay::hasMacroAssignment, true},
        {"all macros cleared", kMacroChanged, Numbers({-1, 0}), &MidiAssignableOverlay::hasMacroAssignment, false},
        {"map target", kMapTarget, static_cast<float>(kParam), &MidiAssignableOverlay::isCurrentMapTarget, true},
        {"map mode", kMapMode, 1.0f, &MidiAssignableOverlay::mapAssignMode, true},
        {"map mode not blocked", kMapMode, 1.0f, &MidiAssignableOverlay::mapAssignModeNotBlocked, true},
        {"transfer", kTransfer, 1.0f, &MidiAssignableOverlay::transferMode, true},
    };
    for (const Step& step : steps)
    {
        Set(step.id, step.value);
        EXPECT_EQ(overlay.*step.field, step.expected) << step.what;
    }
    // The bound parameter itself was never told of the reserved changes.
    EXPECT_TRUE(view.updates.empty());
}

// The transfer mode tells the widget whether its parameter is the one that
// the current transfer targets.
TEST_F(OverlayTest, TheTransferModeMarksTheCurrentTransferTarget)
{
    VuvivGuiParamController controller(manager, kParam, nullptr, &view);
    controller.SetOverlay(&overlay);
    struct Case
    {
        const char* what;
        int32_t target;
        bool expected;
    };
    for (const Case& c : {Case{"this parameter", static_cast<int32_t>(kParam), true}, Case{"another", 7, false},
                          Case{"none", -1, false}})
    {
        manager.transferTarget = c.target;
        Set(kTransfer, 1.0f);
        EXPECT_TRUE(overlay.transferMode) << c.what;
        EXPECT_EQ(overlay.isCurrentTransferTarget, c.expected) << c.what;
    }
}

TEST_F(OverlayTest, MidiAssignmentNumbersAndWrongSizes)
{
    VuvivGuiParamController controller(manager, kParam, nullptr, &view);
    controller.SetOverlay(&overlay);
    Set(kMidiChanged, Assignment(kParam, 3, 9));
    EXPECT_EQ(overlay.assignment[0], 3);
    EXPECT_EQ(overlay.assignment[1], 9);
    EXPECT_EQ(view.hardware, (std::vector<double>{-1.0}));

    // Another parameter's assignment leaves this one alone.
    Set(kMidiChanged, Assignment(7, 1, 1));
    EXPECT_EQ(overlay.assignment[0], 3);
    EXPECT_EQ(view.hardware.size(), 1u);

    // 16 bytes where 24 are due: logged and ignored.
    Set(kMidiChanged, Numbers<int64_t>({kParam, 4}));
    Set(kMidiChanged, Numbers({kParam, 4, 4}));
    EXPECT_EQ(overlay.assignment[0], 3);
    const std::string sizeLine = "ParamIdMidiAssignmentChanged data value size is wrong for param :902, is 16 should be :24";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(sizeLine) != std::string::npos; }));
    Set(kMacroChanged, Numbers({kParam, 1, 1}));
    EXPECT_FALSE(overlay.hasMacroAssignment);

    // A hardware value skips the overlay.
    Set(kMidiAssign, 1.0f, kHardwareValue);
    EXPECT_FALSE(overlay.midiLearnMode);
    Set(kMidiAssign, 1.0f, kMidiCC);
    EXPECT_TRUE(overlay.midiLearnMode);
}

// The widget of a builder controller hears the assignment change of its
// parameter as the value -1, once.
TEST_F(OverlayTest, BuilderControllersWidgetHearsTheAssignmentChange)
{
    struct Case
    {
        const char* what;
        int64_t assigned;
        std::vector<float> heard;
    };
    const Case cases[] = {
        {"this parameter", kParam, {-1.0f}},
        {"every parameter", -1, {-1.0f}},
        {"another parameter", 7, {}},
    };
    for (const Case& c : cases)
    {
        struct Heard : JuceKorvaneLib::DeclarativeUI::IViewControlled
        {
            Heard() : IViewControlled(nullptr, std::vector<int>{}, nullptr) {}
            void UpdateViewFromModel(int) override { ++updates; }
            void OnParamValueChanged(int id, float value) override
            {
                EXPECT_EQ(id, static_cast<int>(kParam));
                values.push_back(value);
            }
            std::vector<float> values;
            int updates = 0;
        } widget;
        BuilderParamController controller(manager, kParam, nullptr, &widget, nullptr);
        controller.SetOverlay(&overlay);
        Set(kMidiChanged, Assignment(c.assigned, 3, 9));
        EXPECT_EQ(widget.values, c.heard) << c.what;
        EXPECT_EQ(widget.updates, 0) << c.what;
    }
}

// The widget's MIDI-learn state is the overlay its builder controller writes:
// the announcements reach the state the widget paints from, and the overlay
// kinds follow the descriptor.
TEST_F(OverlayTest, TheWidgetsMidiStateIsTheOverlayItsControllerWrites)
{
    ParamDescriptor d = Descriptor("Cutoff", "");
    d.SetFlag(MidiAssignable, true);
    d.SetFlag(ParamTransferTarget, false);
    d.mVstFlags = VstFlags::kCanAutomate;
    manager.descriptors[kParam] = d;
    BuilderParamController controller(manager, kParam, nullptr, nullptr, nullptr);
    JuceKorvaneLib::DeclarativeUI::MidiAssignable midi;
    midi.UpdateAssignedController(&controller);
    EXPECT_TRUE(midi.midiLearnOverlay);
    EXPECT_TRUE(midi.macroOverlay);
    EXPECT_TRUE(midi.mapAssignOverlay);
    EXPECT_FALSE(midi.transferOverlay);

    Set(kMidiAssign, 1.0f);
    EXPECT_TRUE(midi.midiLearnMode);
    EXPECT_TRUE(midi.IsInLearnState());
    Set(kMidiChanged, Assignment(kParam, 74, 2));
    EXPECT_EQ(midi.ControllerNumber(), 74);
    EXPECT_EQ(midi.Channel(), 2);
    Set(kSelected, static_cast<float>(kParam));
    EXPECT_TRUE(midi.selectedForAssignment);
    Set(kMapMode, 1.0f);
    EXPECT_TRUE(midi.mapAssignMode);
    // The fixture's own overlay is left alone: there is one state.
    EXPECT_FALSE(overlay.midiLearnMode);
    EXPECT_EQ(overlay.assignment[0], -1);
}

// ------------------------------------------------------------ parameter list

TEST(ParameterList, LinesItemsAndMidiHelpers)
{
    FakeManager manager;
    ItemList items;
    items.mNames = {"Saw", "Sine"};
    manager.Add(0, 0.5f, Descriptor("Wave", "", &items));
    manager.Add(1, 0.25f, Descriptor("MIDI CC helper 7", ""));
    manager.Add(2, 1.0f, Descriptor("AVeryLongParameterNameIndeed", ""));
    manager.Add(kInternalParamBit | 0, 0.0f, Descriptor("Hidden", ""));
    const std::string wave = "Param: Wave                 - Id:0      - Val: 0.5   \n ---- Saw\n ---- Sine\n";
    const std::string helper = "Param: MIDI CC helper 7     - Id:1      - Val: 0.25  \n";
    const std::string longName = "Param: AVeryLongParameterNameIndeed - Id:2      - Val: 1     \n";
    const std::string hidden = "Param: Hidden               - Id:2147483648 - Val: 0     \n";
    struct Case
    {
        bool withHelpers;
        std::string expected;
    };
    for (const Case& c : {Case{false, wave + longName + hidden}, Case{true, wave + helper + longName + hidden}})
    {
        std::ostringstream out;
        WriteParameterList(out, manager, 3, 1, c.withHelpers);
        EXPECT_EQ(out.str(), c.expected) << c.withHelpers;
    }
}


// The generic builder's parameter dump of the plug-in's editor writes the
// slot's list into "param.txt" on the user's desktop.
TEST_F(BuilderBindingTest, TheBuildersParameterDumpWritesTheSlotsListOnTheDesktop)
{
    namespace fs = std::filesystem;
    const fs::path desktop = fs::temp_directory_path() / ("qv-desktop-" + std::to_string(::getpid()));
    fs::create_directories(desktop);
    const char* before = std::getenv("XDG_DESKTOP_DIR");
    const std::optional<std::string> saved = before != nullptr ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_DESKTOP_DIR", desktop.c_str(), 1);
    JuceKorvaneLib::DeclarativeUI::UIBuilder& generic = *builder;
    generic.DumpParameters(false);
    if (saved)
        ::setenv("XDG_DESKTOP_DIR", saved->c_str(), 1);
    else
        ::unsetenv("XDG_DESKTOP_DIR");
    std::ifstream in(desktop / "param.txt");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove_all(desktop);
    EXPECT_EQ(text, "Param: Cutoff               - Id:0      - Val: 0.5   \n"
                    "Param: Level                - Id:1      - Val: 0.25  \n"
                    "Param: Drive                - Id:2      - Val: 0     \n"
                    "Param: Decay                - Id:3      - Val: 0     \n");
}

// A value line that writes its parameter's own text reads a time in
// milliseconds below a second and in seconds, with two decimals, from there
// on, whatever the number of decimals it shows.
TEST_F(BuilderBindingTest, AValueLineOfATimeSwitchesToSecondsAtASecond)
{
    std::unique_ptr<JuceKorvaneLib::ISlider> slider(JuceKorvaneLib::CreateSliderFromNames(
        "textslider", "", "Decay Value", JuceKorvaneLib::ISliderAttribute{}, builder.get(), {static_cast<int>(decay)}));
    auto* line = dynamic_cast<JuceKorvaneLib::TextSlider*>(slider.get());
    ASSERT_NE(line, nullptr);
    line->mDisplayParamText = true;
    line->mPrecisionDisplayed = 1;
    const struct
    {
        float ms;
        const char* text;
    } cases[] = {{1.0f, "1 ms"},         {523.0f, "523 ms"},     {999.4f, "999 ms"},     {999.6f, "1000 ms"},
                 {1000.0f, "1.00 s"},   {1250.0f, "1.25 s"},    {57461.8f, "57.46 s"}, {100000.0f, "100.00 s"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.ms);
        Set(kInternal, decay, c.ms / 100000.0f);
        line->UpdateViewFromModel(static_cast<int>(decay));
        EXPECT_EQ(line->GetText(), c.text);
        EXPECT_EQ(line->GetParameterControllerAt(0)->GetValueText(), c.text);
    }
}

} // namespace
} // namespace Korvane::WrapperLib
