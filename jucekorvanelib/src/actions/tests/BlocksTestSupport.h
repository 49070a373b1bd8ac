#pragma once
// Support of the parameter block, copy and local preset tests: a builder
// whose parameters live in a small store (values, defaults, byte blocks,
// reset and preset flags) whose controllers tell their views about every
// change, like the controller's own; widgets bound to a list of parameters
// that record what they were told; copy icons; preset-browsing handlers.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ActionTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "jucekorvanelib/actions/CopySelector.h"
#include "jucekorvanelib/actions/LocalPresetManager.h"

namespace BlocksTest {

using namespace ActionTest;
using Korvane::JuceKorvaneLib::DeclarativeUI::DataView;
using Korvane::JuceKorvaneLib::DeclarativeUI::IParameterController;
using Korvane::JuceKorvaneLib::DeclarativeUI::IViewControlled;

struct StoreParam
{
    std::string name;
    float value = 0.0f;
    float defaultValue = 0.0f;
    std::vector<std::string> items;
    bool resetable = true;
    bool data = false;
    int32_t dataSize = 0;
    std::string bytes;
    bool savedInPreset = true;
    bool samplePath = false;
};

class ParamStore;

class StoreController : public IParameterController
{
public:
    StoreController(ParamStore& store, int id, IViewControlled* view);
    ~StoreController() override;
    float GetValue() const override;
    bool IsDiscrete() const override { return !P().items.empty(); }
    int GetNbValues() const override { return static_cast<int>(P().items.size()); }
    float GetDefaultValue() const override { return P().defaultValue; }
    const std::string& GetName() const override { return P().name; }
    std::string GetValueText() const override { return std::to_string(GetValue()); }
    const std::vector<std::string>& GetItemList() const override { return P().items; }
    bool IsData() const override { return P().data; }
    int32_t GetDataSize() const override { return P().dataSize; }
    void SetValueFromGui(float value, bool notify) override;
    void SetDataFromGui(DataView data, bool notify) override;
    int32_t GetParamId() const override { return mId; }
    bool IsResetable() const override { return P().resetable; }
    DataView GetData() const override;
    bool IsSavedInPreset() const override { return P().savedInPreset; }
    bool IsSamplePath() const override { return P().samplePath; }

    void Rebind(int id);
    IViewControlled* View() const { return mView; }

private:
    StoreParam& P() const;
    ParamStore& mStore;
    int mId;
    IViewControlled* mView;
};

// The parameters; changes reach every bound view. With an undo system every
// edit is recorded as a change, as the controller does.
class ParamStore
{
public:
    StoreParam& Add(int id, const std::string& name, float value = 0.0f);
    StoreParam& operator[](int id) { return mParams.at(id); }
    bool Has(int id) const { return mParams.count(id) != 0; }
    // A change from outside the editor (host automation).
    void Automate(int id, float value);
    void Write(int id, float value, bool notify);
    void WriteBytes(int id, const std::string& bytes, bool notify);
    void NotifyViews(int id);
    // Holds the notifications of a parameter back, as a controller that
    // notifies later does; Release delivers the one held, if any.
    void Hold(int id) { mHeld[id] = false; }
    void Release(int id);

    std::map<std::string, int> ids;
    std::set<StoreController*> controllers;
    Korvane::JuceKorvaneLib::IUndoSystem* undo = nullptr;
    std::vector<std::string> writes;  // "<id>=<value>" of the edits

private:
    std::map<int, StoreParam> mParams;
    std::map<int, bool> mHeld;  // id: a notification waits
};

// A widget bound to the parameters named by its "params" attribute; it
// remembers every update it was told of.
class TestView : public SmartComponent, public IViewControlled
{
public:
    TestView(const std::string& name, IParameterControllerGenerator* generator, const std::vector<int>& ids)
        : SmartComponent(name), IViewControlled(generator, ids, this)
    {
    }
    void UpdateViewFromModel(int id) override { updates.push_back(id); }
    std::vector<int> updates;
    std::vector<int> updating;
};

class TestIcon : public SmartComponent, public Korvane::JuceKorvaneLib::ICopyIcon
{
public:
    TestIcon(const std::string& name, int index) : SmartComponent(name), mIndex(index) {}
    int32_t GetCopyIndex() const override { return mIndex; }
    int32_t GetCopyStatus() const override { return status; }
    void SetPasteMode(bool on) override { pasteMode = on; }
    void StartHighlight() override { ++highlights; }
    int32_t status = 0;
    bool pasteMode = false;
    int highlights = 0;

private:
    int mIndex;
};

class TestHandler : public SmartComponent, public Korvane::JuceKorvaneLib::LocalPresetManager::GuiHandler
{
public:
    explicit TestHandler(const std::string& name) : SmartComponent(name) {}
    void OnPresetNameChanged(uint32_t target, const std::string& name) override
    {
        names.push_back(std::to_string(target) + ":" + name);
    }
    std::vector<std::string> names;
};

// Elements "testview" (params="a,b", envelope: with the slot
// "UpdatingParamBlock"), "testicon" (index="n"), "testhandler".
class StoreBuilder : public ActionBuilder
{
public:
    StoreBuilder(IGuiMacroStore* macros, SmartComponent* root, ParamStore& store)
        : ActionBuilder(macros, root, 0), mStore(store)
    {
    }
    IParameterController* CreateParameterController(int paramId, SmartComponent*, IViewControlled* view) override;
    void RebindParameterController(IParameterController* controller, int newParamId) override;
    std::pair<int32_t, bool> FindParamId(const std::string& name) override;
    SmartComponent* CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                          const std::string& title) override;

private:
    ParamStore& mStore;
};

class StoreFixture : public ActionFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds with the store's builder; undo and preset-less context.
    bool BuildStore(const std::string& components, const std::string& actions);
    TestView* View(const std::string& name) const { return dynamic_cast<TestView*>(Comp(name)); }
    // Adds n parameters "<prefix><i>" from id first on.
    void AddRun(int first, const std::string& prefix, int n, float value = 0.0f);

    ParamStore store;
};

}  // namespace BlocksTest
