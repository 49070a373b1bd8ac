#pragma once
// Helpers of the A/B, constrainer, voice group, mini preset and file path
// action tests: an in-memory parameter model with value, discrete and data
// parameters whose controllers tell the other bound views of every change
// (the writer only when it asks to be notified), a builder that hands them
// out and makes "testcombo" (a component bound to "param"), "testbutton" and
// "MessagePopup" elements, and the fixture around it.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/actions/SelectorWidgets.h"

namespace ABTest {

using namespace ActionTest;

struct FakeParam
{
    std::string name;
    float value = 0.0f;
    float defaultValue = 0.0f;
    std::vector<std::string> items;  // discrete when not empty
    bool data = false;
    bool samplePath = false;
    bool audioObject = false;
    int32_t dataSize = 0;
    std::string bytes;
    bool resettable = false;
    bool skipsDefault = false;
    bool excluded = false;
    std::optional<Korvane::MappingTools::MappingHolder> mapping;
    int writes = 0;
    // Edit gestures, and writes made while one was open.
    int gesturesBegun = 0;
    int gesturesEnded = 0;
    int writesInGesture = 0;
    // The parameter layer takes a press on the widget (and keeps it, or not).
    bool takesPress = false;
    bool pressExclusive = true;
};

class ParamModel;

class FakeController : public IParameterController
{
public:
    FakeController(ParamModel& model, int id, IViewControlled* view) : mModel(model), mId(id), mView(view) {}
    ~FakeController() override;
    float GetValue() const override;
    bool IsDiscrete() const override;
    int GetNbValues() const override;
    float GetDefaultValue() const override;
    const std::string& GetName() const override;
    std::string GetValueText() const override;
    const std::vector<std::string>& GetItemList() const override;
    bool IsData() const override;
    int32_t GetDataSize() const override;
    void SetValueFromGui(float value, bool notify) override;
    void SetDataFromGui(DataView data, bool notify) override;
    int32_t GetParamId() const override { return mId; }
    bool IsResetable() const override;
    const Korvane::MappingTools::MappingHolder* GetMapping() const override;
    DataView GetData() const override;
    bool IsStateChanging() const override;
    bool IsSamplePath() const override;
    bool IsAudioSampleObject() const override;
    bool SkipsDefaultOnSave() const override;
    bool IsExcludedFromComparison() const override;
    void BeginGesture() override;
    void EndGesture() override;
    bool NotifyMouseDown(bool rightButton, bool flag) override;
    bool IsPressExclusive() const override;
    IViewControlled* View() const { return mView; }

private:
    ParamModel& mModel;
    int mId;
    IViewControlled* mView;
};

class ParamModel
{
public:
    FakeParam& Add(int id, const std::string& name);
    FakeParam& Get(int id) { return params.at(id); }
    // A change from elsewhere (the host, a preset): every bound view hears it.
    void Set(int id, float value);
    void SetBytes(int id, const std::string& bytes);
    // From a controller: views other than the writer's hear it.
    void Write(int id, float value, FakeController* writer, bool notify);
    void WriteBytes(int id, const std::string& bytes, FakeController* writer, bool notify);
    void Notify(int id, FakeController* writer, bool notify);

    std::map<int, FakeParam> params;
    std::map<std::string, int> ids;
    std::set<FakeController*> controllers;
    bool stateChanging = false;
};

class ABBuilder : public ActionBuilder
{
public:
    ABBuilder(ParamModel& model, IGuiMacroStore* macros, SmartComponent* root, uint32_t slot)
        : ActionBuilder(macros, root, slot), mModel(model)
    {
    }
    IParameterController* CreateParameterController(int paramId, SmartComponent*, IViewControlled* view) override;
    std::pair<int32_t, bool> FindParamId(const std::string& name) override;
    SmartComponent* CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                          const std::string& title) override;

private:
    ParamModel& mModel;
};

// A combobox bound to the parameters of its "param" attribute (comma list).
class BoundComponent : public Korvane::JuceKorvaneLib::Combobox
{
public:
    BoundComponent(const std::string& title, IParameterControllerGenerator* generator, const std::vector<int>& ids)
        : Combobox(title, generator, ids)
    {
    }
};

// A widget bound to parameters that have no item list (a combobox needs one).
class BoundView : public SmartComponent, public IViewControlled
{
public:
    BoundView(const std::string& title, IParameterControllerGenerator* generator, const std::vector<int>& ids)
        : SmartComponent(title), IViewControlled(generator, ids, this)
    {
    }
    void UpdateViewFromModel(int) override {}
};

// "multiple_params" children naming the parameters, in order.
std::string Params(const std::vector<std::string>& names);

class ABFixture : public ActionFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    void NewABBuilder();
    ParamModel model;
};

}  // namespace ABTest
