/*
 * Keeps parameter values in memory and reports each change made through Set to the views bound to
 * that parameter, which is how the fixture widgets hear of a selection or an edit. A controller
 * enters itself in the store's set on construction and leaves it on destruction. It holds no value
 * of its own: name, items and value are looked up in the store by id on demand, so a rebind is
 * just a change of id. The store therefore has to outlive its controllers.
 */
#include "ModulationManagerFixtures.h"

#include <functional>

namespace ModulationFixture {

namespace {
const std::vector<std::string> kNoItems;
const std::string kNoName;
}  // namespace

void ParamStore::Add(int id, const std::string& name, float value, std::vector<std::string> items)
{
    mParams[id] = Param{name, std::move(items), value};
    mIds[name] = id;
}

void ParamStore::AddBlock(int first, int count, const std::string& prefix, float value,
                          std::vector<std::string> items)
{
    // The item list is copied for each parameter and not moved, since every turn needs it whole.
    for (int i = 0; i < count; ++i)
        Add(first + i, prefix + "_" + std::to_string(i), value, items);
}

void ParamStore::Set(int id, float value)
{
    // An unknown id leaves no trace: no write is recorded and no view is told.
    auto it = mParams.find(id);
    if (it == mParams.end())
        return;
    it->second.value = value;
    mWrites.emplace_back(id, value);
    // Views may rebind controllers while they are told: collect first.
    std::vector<IViewControlled*> views;
    for (StoreController* c : mControllers)
        if (c->mId == id && c->mView != nullptr)
            views.push_back(c->mView);
    for (IViewControlled* view : views)
        view->NotifyViewFromModel(id);
}

float ParamStore::Value(int id) const
{
    auto it = mParams.find(id);
    return it == mParams.end() ? -1.0f : it->second.value;
}

int ParamStore::IdOf(const std::string& name) const
{
    auto it = mIds.find(name);
    return it == mIds.end() ? -1 : it->second;
}

IParameterController* ParamStore::CreateParameterController(int paramId, SmartComponent*, IViewControlled* view)
{
    // A view entry still at -1 gets no controller here. Otherwise the caller receives a raw
    // pointer from new, and the store's set only refers to it.
    if (!Has(paramId))
        return nullptr;
    return new StoreController(*this, paramId, view);
}

void ParamStore::RebindParameterController(IParameterController* controller, int newParamId)
{
    // The store's set is keyed by pointer, so a new id needs no new registration.
    if (auto* c = dynamic_cast<StoreController*>(controller))
        c->mId = newParamId;
}

StoreController::StoreController(ParamStore& store, int id, IViewControlled* view)
    : mId(id), mView(view), mStore(store)
{
    mStore.mControllers.insert(this);
}

StoreController::~StoreController()
{
    mStore.mControllers.erase(this);
}

const std::vector<std::string>& StoreController::Items() const
{
    auto it = mStore.mParams.find(mId);
    return it == mStore.mParams.end() ? kNoItems : it->second.items;
}

float StoreController::GetValue() const
{
    return mStore.Value(mId);
}

const std::string& StoreController::GetName() const
{
    auto it = mStore.mParams.find(mId);
    return it == mStore.mParams.end() ? kNoName : it->second.name;
}

std::string StoreController::GetValueText() const
{
    return std::to_string(GetValue());
}

void StoreController::SetValueFromGui(float value, bool notify)
{
    if (notify) {
        mStore.Set(mId, value);
        return;
    }
    // Without notify the value and the write are recorded, but no view is told.
    auto it = mStore.mParams.find(mId);
    if (it == mStore.mParams.end())
        return;
    it->second.value = value;
    mStore.mWrites.emplace_back(mId, value);
}

SelectorButton::SelectorButton(const std::string& name, ParamStore& store, int paramId)
    : ButtonControlled(name, true, &store, paramId)
{
}

DestKnob::DestKnob(const std::string& name, ParamStore& store, int paramId, std::vector<std::string>* journal)
    : SmartComponent(name), IViewControlled(&store, std::vector<int>{paramId, -1, -1, -1}, this)
{
    // The slot keeps the raw journal pointer, so the journal has to outlive the knob.
    if (journal != nullptr)
        RegisterSlot<void(int)>("Record", [journal, name](int v) { journal->push_back(name + ":" + std::to_string(v)); });
    RegisterSignal<void(int)>("Active", &active);
}

RoleDestKnob::RoleDestKnob(const std::string& name, ParamStore& store)
    : SmartComponent(name),
      IViewControlledWithParamList(&store, this, ParamList().WithParamNames({"knob", "amount"}))
{
}

AmountWidget::AmountWidget(const std::string& name, ParamStore& store)
    : SmartComponent(name), IViewControlled(&store, std::vector<int>{-1}, this)
{
}

void AmountWidget::Edit(float value)
{
    const int id = BoundId();
    // A widget that is not bound yet ignores the edit.
    if (id == -1)
        return;
    SetParamValue(id, value, true);
    SignalSlotEntry entry;
    if (GetSignal("ParameterValueChangedWithParamId", entry) && mValueWithIdSignal)
        (*mValueWithIdSignal)(id, value);
}

}  // namespace ModulationFixture
