#pragma once
// Helpers of the linking, converter and envelope-page action tests: a table
// of parameters whose controllers tell every bound view of a change (as the
// instance's parameters do), fixture widgets (a source of signals, a
// recorder of slot calls, a combo box with item flags, a time ruler, a point
// editor) and a builder that makes them.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "ActionTestSupport.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/actions/ExclusiveComboBox.h"
#include "jucekorvanelib/actions/MouseBoundsScroll.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"

namespace LinkTest {

using namespace ActionTest;

class HubController;

// Cases of description errors: an element (or the opening of one) and a part
// of the expected message.
using ErrorCaseList = std::vector<std::pair<std::string, std::string>>;

// The parameters of a test. A change reaches every bound view; the view
// that set it only with the notify flag.
class ParamHub
{
public:
    struct Param
    {
        std::string name;
        std::vector<std::string> items;  // empty: a continuous parameter
        float value = 0.0f;
        float defaultValue = 0.0f;
        std::vector<float> writes;  // values set through controllers
    };

    // Ids are 100, 101, ... in the order of addition.
    int Add(const std::string& name, float value, std::vector<std::string> items = {}, float defaultValue = 0.0f);
    int Id(const std::string& name) const { return mIds.at(name); }
    Param& Get(const std::string& name) { return mParams.at(Id(name)); }
    float Value(const std::string& name) const { return mParams.at(Id(name)).value; }
    // A change from outside the editor (host, preset): every view hears it.
    void SetFromOutside(const std::string& name, float value);

    bool Has(int id) const { return mParams.count(id) != 0; }
    Param& At(int id) { return mParams.at(id); }
    std::pair<int32_t, bool> Find(const std::string& name) const;
    void Attach(HubController* c) { mControllers.insert(c); }
    void Detach(HubController* c) { mControllers.erase(c); }
    void Set(int id, float value, HubController* setter, bool notify);

private:
    std::map<std::string, int> mIds;
    std::map<int, Param> mParams;
    std::set<HubController*> mControllers;
};

class HubController : public IParameterController
{
public:
    HubController(ParamHub& hub, int id, IViewControlled* view);
    ~HubController() override;
    float GetValue() const override { return mHub.At(mId).value; }
    bool IsDiscrete() const override { return !mHub.At(mId).items.empty(); }
    int GetNbValues() const override { return static_cast<int>(mHub.At(mId).items.size()); }
    float GetDefaultValue() const override { return mHub.At(mId).defaultValue; }
    const std::string& GetName() const override { return mHub.At(mId).name; }
    std::string GetValueText() const override { return std::to_string(GetValue()); }
    const std::vector<std::string>& GetItemList() const override { return mHub.At(mId).items; }
    void SetValueFromGui(float value, bool notify) override { mHub.Set(mId, value, this, notify); }
    int32_t GetParamId() const override { return mId; }

    void Rebind(int id) { mId = id; }
    IViewControlled* View() const { return mView; }

private:
    ParamHub& mHub;
    int mId;
    IViewControlled* mView;
};

// Writes "<slot>(<arguments>)" for each call of its slots into `calls`.
class FixtureRecorder : public SmartComponent
{
public:
    explicit FixtureRecorder(const std::string& name);
    std::vector<std::string> calls;
};

// Emits its signals "Int" (int), "Void" () and "Text" (string) on demand.
class FixtureSource : public SmartComponent
{
public:
    explicit FixtureSource(const std::string& name);
    boost::signals2::signal<void(int)> intSignal;
    boost::signals2::signal<void()> voidSignal;
    boost::signals2::signal<void(const std::string&)> textSignal;
};

// A combobox over a parameter of its own with "items" values, so one
// disabled flag per item.
class FixtureCombo : public Korvane::JuceKorvaneLib::Combobox
{
public:
    FixtureCombo(const std::string& name, IParameterControllerGenerator* generator, int paramId)
        : Combobox(name, generator, paramId)
    {
    }
    // "1" per disabled item, "0" per enabled one.
    std::string Flags() const;
};

// A point editor: three points whose drags it reports to the scroll action
// and to its listeners; its last point's position is "last".
class FixtureEditor : public SmartComponent, public IMouseBoundsScrollComp, public DraggablePoint::Owner
{
public:
    FixtureEditor(const std::string& name, float last);
    DraggablePoint* GetPoint(int index) override;
    float GetLastPointPosition() override { return mLast; }
    std::vector<std::unique_ptr<DraggablePoint>> points;
    int replayedDrags = 0;

private:
    float mLast;
};

// A component that is a DraggablePoint::Owner answering nothing of its own.
class FixturePlainOwner : public SmartComponent, public DraggablePoint::Owner
{
public:
    using SmartComponent::SmartComponent;
};

class FakePresetManager : public Korvane::JuceKorvaneLib::IPresetManager
{
public:
    FakePresetManager() : IPresetManager(nullptr) {}
    bool IsPresetLoading() override { return loading; }
    bool loading = false;
};

// The tests' builder: parameters of the hub; "testsource", "testrecorder",
// "testcombo", "testruler", "testeditor" and "testowner" elements.
class LinkBuilder : public ActionBuilder
{
public:
    LinkBuilder(IGuiMacroStore* macros, SmartComponent* root, ParamHub& hub)
        : ActionBuilder(macros, root, 0), mHub(hub)
    {
    }
    IParameterController* CreateParameterController(int paramId, SmartComponent* component,
                                                    IViewControlled* view) override;
    void RebindParameterController(IParameterController* controller, int newParamId) override;
    std::pair<int32_t, bool> FindParamId(const std::string& name) override { return mHub.Find(name); }
    SmartComponent* CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                          const std::string& title) override;

private:
    ParamHub& mHub;
};

class LinkFixture : public ActionFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // A new builder, root and empty parameter table (for a table of cases).
    void NewBuilderForCase();
    // Builds the components and actions with the hub's parameters.
    bool BuildLinked(const std::string& components, const std::string& actions);
    template <class T>
    T* Widget(const std::string& name) const
    {
        return dynamic_cast<T*>(Comp(name));
    }
    FixtureRecorder* Recorder(const std::string& name = "rec") const { return Widget<FixtureRecorder>(name); }

    ParamHub hub;
    FakePresetManager presets;
};

}  // namespace LinkTest
