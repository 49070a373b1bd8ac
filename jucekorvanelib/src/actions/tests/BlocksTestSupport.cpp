/*
 * Keeps parameter values in a map and passes changes on to the views bound to them. A controller
 * holds just an id and looks its parameter up in the store on each call, so rebinding it copies
 * nothing. Edits go from the controller to the store, which logs them and then, if asked, notifies
 * the views, unless that id is held. Controllers enter the store's set when constructed and leave
 * it when destroyed, so the store must outlive them.
 */
#include "BlocksTestSupport.h"

#include "basictools/StringTools.h"

namespace BlocksTest {

StoreController::StoreController(ParamStore& store, int id, IViewControlled* view)
    : mStore(store), mId(id), mView(view)
{
    mStore.controllers.insert(this);
}

StoreController::~StoreController()
{
    mStore.controllers.erase(this);
}

StoreParam& StoreController::P() const
{
    // Ends in at() on the map, so an id that was not added throws std::out_of_range instead of
    // creating a parameter.
    return mStore[mId];
}

float StoreController::GetValue() const
{
    return P().value;
}

void StoreController::SetValueFromGui(float value, bool notify)
{
    mStore.Write(mId, value, notify);
}

void StoreController::SetDataFromGui(DataView data, bool notify)
{
    // Null data is stored as an empty string, because a std::string must not be built from a null
    // pointer and a size.
    mStore.WriteBytes(mId,
                      data.data != nullptr ? std::string(reinterpret_cast<const char*>(data.data),
                                                         static_cast<std::size_t>(data.size))
                                           : std::string(),
                      notify);
}

DataView StoreController::GetData() const
{
    const std::string& bytes = P().bytes;
    // Points into the store's own string, so a later WriteBytes on this parameter can leave it
    // dangling.
    return {reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())};
}

void StoreController::Rebind(int id)
{
    mId = id;
}

StoreParam& ParamStore::Add(int id, const std::string& name, float value)
{
    ids[name] = id;
    // Adding an id again overwrites its name and value but keeps the other fields. The returned
    // reference stays valid while more parameters are added, as map entries do not move.
    StoreParam& p = mParams[id];
    p.name = name;
    p.value = value;
    return p;
}

void ParamStore::Release(int id)
{
    const auto it = mHeld.find(id);
    if (it == mHeld.end())
        return;
    const bool waiting = it->second;
    // Must go before notifying: NotifyViews would otherwise find the hold and mark it as waiting
    // again.
    mHeld.erase(it);
    if (waiting)
        NotifyViews(id);
}

void ParamStore::NotifyViews(int id)
{
    // One flag stands for all notifications during a hold: three writes lead to a single call on
    // Release.
    if (const auto held = mHeld.find(id); held != mHeld.end()) {
        held->second = true;
        return;
    }
    // An update may create or destroy controllers and so change the set. The loop walks a copy and
    // checks that each pointer is still registered before using it.
    const std::set<StoreController*> copy = controllers;
    for (StoreController* c : copy)
        if (controllers.count(c) != 0 && c->GetParamId() == id && c->View() != nullptr)
            c->View()->NotifyViewFromModel(id);
}

void ParamStore::Automate(int id, float value)
{
    // Leaves no entry in writes and no undo change, unlike Write.
    mParams.at(id).value = value;
    NotifyViews(id);
}

void ParamStore::Write(int id, float value, bool notify)
{
    StoreParam& p = mParams.at(id);
    const float before = p.value;
    p.value = value;
    writes.push_back(std::to_string(id) + "=" + std::to_string(value));
    // The lambdas look the parameter up by id and set it directly, so undo and redo add nothing to
    // writes and notify no view.
    if (undo != nullptr)
        undo->AddLambdaChange([this, id, value] { mParams.at(id).value = value; return true; },
                              [this, id, before] { mParams.at(id).value = before; return true; }, p.name);
    if (notify)
        NotifyViews(id);
}

void ParamStore::WriteBytes(int id, const std::string& bytes, bool notify)
{
    mParams.at(id).bytes = bytes;
    writes.push_back(std::to_string(id) + "=[" + std::to_string(bytes.size()) + "]");
    if (notify)
        NotifyViews(id);
}

IParameterController* StoreBuilder::CreateParameterController(int paramId, SmartComponent*, IViewControlled* view)
{
    if (!mStore.Has(paramId))
        return nullptr;
    return new StoreController(mStore, paramId, view);
}

void StoreBuilder::RebindParameterController(IParameterController* controller, int newParamId)
{
    if (auto* c = dynamic_cast<StoreController*>(controller))
        c->Rebind(newParamId);
}

std::pair<int32_t, bool> StoreBuilder::FindParamId(const std::string& name)
{
    const auto it = mStore.ids.find(name);
    return it == mStore.ids.end() ? std::pair<int32_t, bool>{-1, false} : std::pair<int32_t, bool>{it->second, true};
}

SmartComponent* StoreBuilder::CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                                    const std::string& title)
{
    if (elementName == "testview") {
        std::vector<std::string> names;
        if (const XmlAttribute* a = node->first_attribute("params"))
            Korvane::SplitString(std::string(a->value(), a->value_size()), names, ",");
        std::vector<int> ids;
        // A "-" keeps its place in the list as id -1 and is not looked up.
        for (const std::string& n : names)
            ids.push_back(n == "-" ? -1 : GetShared().GetParamIdFromName(n, title));
        auto* view = new TestView(title, this, ids);
        // An envelope editor pauses its updates while its block is rebound.
        if (node->first_attribute("envelope") != nullptr)
            view->RegisterSlot<void(int)>("UpdatingParamBlock", [view](int v) { view->updating.push_back(v); });
        return view;
    }
    if (elementName == "testicon") {
        const XmlAttribute* a = node->first_attribute("index");
        return new TestIcon(title, a != nullptr ? std::atoi(a->value()) : 0);
    }
    if (elementName == "testhandler")
        return new TestHandler(title);
    return ActionBuilder::CreateCustomComponent(node, elementName, title);
}

void StoreFixture::SetUp()
{
    ActionFixture::SetUp();
    // Dropped before the root is replaced, so that no builder is left pointing at a destroyed
    // component.
    builder.reset();
    root = std::make_unique<SmartComponent>("root");
    root->setSize(1000, 600);
    builder = std::make_unique<StoreBuilder>(&macros, root.get(), store);
}

void StoreFixture::TearDown()
{
    ActionFixture::TearDown();
}

bool StoreFixture::BuildStore(const std::string& components, const std::string& actions)
{
    return BuildWith(Placed(components), actions);
}

void StoreFixture::AddRun(int first, const std::string& prefix, int n, float value)
{
    // AddRun(10, "P", 3) adds P0, P1 and P2 with the ids 10, 11 and 12.
    for (int i = 0; i < n; ++i)
        store.Add(first + i, prefix + std::to_string(i), value);
}

}  // namespace BlocksTest
