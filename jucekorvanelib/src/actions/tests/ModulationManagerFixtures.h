#pragma once
// Small parameter-bound widgets and a parameter store for the modulation
// manager's tests and benchmark: a store whose controllers follow rebinding
// and tell every bound view of a change, a selector button (source title or
// destination select), a destination widget that shows one amount and an
// amount widget with the value-with-id signal.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/actions/ModulationManager.h"
#include "jucekorvanelib/actions/SelectorWidgets.h"

namespace ModulationFixture {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

class StoreController;

// The parameters: values, item lists, the controllers bound to each id and
// a record of the writes.
class ParamStore : public IParameterControllerGenerator
{
public:
    struct Param
    {
        std::string name;
        std::vector<std::string> items;
        float value = 0.0f;
    };

    void Add(int id, const std::string& name, float value, std::vector<std::string> items = {});
    // A block of `count` parameters named "<prefix>_<i>" from `first`.
    void AddBlock(int first, int count, const std::string& prefix, float value, std::vector<std::string> items = {});
    // What a host or another editor does: sets the value and tells every view.
    void Set(int id, float value);
    float Value(int id) const;
    bool Has(int id) const { return mParams.count(id) != 0; }
    int IdOf(const std::string& name) const;

    IParameterController* CreateParameterController(int paramId, SmartComponent* component,
                                                    IViewControlled* view) override;
    void RebindParameterController(IParameterController* controller, int newParamId) override;

    std::map<int, Param> mParams;
    std::map<std::string, int> mIds;
    std::vector<std::pair<int, float>> mWrites;
    std::set<StoreController*> mControllers;
    // The owning controller reports itself blocked (an editor being built, a
    // preset being loaded).
    bool mBlocked = false;
    // ... or busy (an editor being built, a preset's data being applied; not
    // an undo step, which only blocks).
    bool mBusy = false;
};

class StoreController : public IParameterController
{
public:
    StoreController(ParamStore& store, int id, IViewControlled* view);
    ~StoreController() override;
    float GetValue() const override;
    bool IsDiscrete() const override { return !Items().empty(); }
    int GetNbValues() const override { return static_cast<int>(Items().size()); }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override;
    std::string GetValueText() const override;
    const std::vector<std::string>& GetItemList() const override { return Items(); }
    void SetValueFromGui(float value, bool notify) override;
    int32_t GetParamId() const override { return mId; }
    bool IsBlocked() const override { return mStore.mBlocked; }
    bool IsBusy() const override { return mStore.mBusy; }

    int mId;
    IViewControlled* mView;

private:
    const std::vector<std::string>& Items() const;
    ParamStore& mStore;
};

// A button bound to a selector parameter (entry 0).
class SelectorButton : public ButtonControlled
{
public:
    SelectorButton(const std::string& name, ParamStore& store, int paramId);
};

// A knob of one destination: entry 0 its own parameter, entry 1 the amount,
// entry 2 the cell's activated parameter, entry 3 the destination's
// assigned parameter. It registers a slot "Record" (int) and a signal
// "Active" (int) for the group tests.
class DestKnob : public SmartComponent, public IViewControlled, public ModulationManagerDest
{
public:
    DestKnob(const std::string& name, ParamStore& store, int paramId, std::vector<std::string>* journal = nullptr);
    void UpdateViewFromModel(int) override { ++updates; }
    int GetModAmountParamIndex() override { return 1; }
    int GetModActivatedParamIndex() override { return 2; }
    int GetDestAssignedParamIndex() override { return 3; }
    void SetDestIndex(std::size_t index) override { destIndex = index; }
    float GetNeutralModAmount() override { return 0.5f; }
    void SetModulationAvailable(bool available) override { modulationAvailable = available; }
    // A user's edit of the shown amount.
    void EditAmount(float value) { SetParamValue(GetParamIdFromIdx(std::size_t{1}), value, true); }
    int AmountId() const { return GetParamIdFromIdx(std::size_t{1}); }

    std::size_t destIndex = static_cast<std::size_t>(-1);
    bool modulationAvailable = false;
    int updates = 0;
    boost::signals2::signal<void(int)> active;
};

// A destination bound by role names ("knob", "amount"), none of them given
// by the description: before the manager rebinds it the view has no
// controller at all.
class RoleDestKnob : public SmartComponent, public IViewControlledWithParamList, public ModulationManagerDest
{
public:
    RoleDestKnob(const std::string& name, ParamStore& store);
    void UpdateViewFromModel(int) override {}
    int GetModAmountParamIndex() override { return 1; }
    int GetModActivatedParamIndex() override { return -1; }
    int GetDestAssignedParamIndex() override { return -1; }
    void SetDestIndex(std::size_t) override {}
    float GetNeutralModAmount() override { return 0.5f; }
    void SetModulationAvailable(bool) override {}
};

// A per-source amount widget: entry 0 is rebound by the manager; an edit
// emits "ParameterValueChangedWithParamId".
class AmountWidget : public SmartComponent, public IViewControlled
{
public:
    AmountWidget(const std::string& name, ParamStore& store);
    void UpdateViewFromModel(int) override {}
    void Edit(float value);
    int BoundId() const { return GetParamIdFromIdx(std::size_t{0}); }
};

}  // namespace ModulationFixture
