/*
 * Keeps the parameters of the action tests in memory and tells bound views about changes.
 * FakeController reads from and writes to ParamModel by id, and the model's Write and WriteBytes
 * store a change before Notify calls the views. ABBuilder enters each controller it makes in the
 * model's set and the controller's destructor takes it out, so the model has to outlive them.
 * ABFixture keeps one model while NewABBuilder replaces the builder and its root.
 */
#include "ABTestSupport.h"

#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "../../Preset/tests/RecordingMessagePopup.h"
#include "basictools/StringTools.h"

namespace ABTest {

FakeController::~FakeController()
{
    mModel.controllers.erase(this);
}

float FakeController::GetValue() const { return mModel.Get(mId).value; }
bool FakeController::IsDiscrete() const { return !mModel.Get(mId).items.empty(); }
int FakeController::GetNbValues() const { return static_cast<int>(mModel.Get(mId).items.size()); }
float FakeController::GetDefaultValue() const { return mModel.Get(mId).defaultValue; }
const std::string& FakeController::GetName() const { return mModel.Get(mId).name; }
const std::vector<std::string>& FakeController::GetItemList() const { return mModel.Get(mId).items; }
bool FakeController::IsData() const { return mModel.Get(mId).data; }
int32_t FakeController::GetDataSize() const { return mModel.Get(mId).dataSize; }
bool FakeController::IsResetable() const { return mModel.Get(mId).resettable; }
bool FakeController::IsStateChanging() const { return mModel.stateChanging; }
bool FakeController::NotifyMouseDown(bool, bool) { return mModel.Get(mId).takesPress; }
bool FakeController::IsPressExclusive() const { return mModel.Get(mId).pressExclusive; }
bool FakeController::IsSamplePath() const { return mModel.Get(mId).samplePath; }
bool FakeController::IsAudioSampleObject() const { return mModel.Get(mId).audioObject; }
bool FakeController::SkipsDefaultOnSave() const { return mModel.Get(mId).skipsDefault; }
bool FakeController::IsExcludedFromComparison() const { return mModel.Get(mId).excluded; }

void FakeController::BeginGesture()
{
    ++mModel.Get(mId).gesturesBegun;
}

void FakeController::EndGesture()
{
    ++mModel.Get(mId).gesturesEnded;
}

std::string FakeController::GetValueText() const
{
    const FakeParam& p = mModel.Get(mId);
    if (p.items.empty())
        return std::to_string(p.value);
    return p.items[static_cast<std::size_t>(GetValueIndex())];
}

const Korvane::MappingTools::MappingHolder* FakeController::GetMapping() const
{
    const FakeParam& p = mModel.Get(mId);
    // Points into the model, so it is valid only until the parameter's mapping is reset or
    // replaced.
    return p.mapping ? &*p.mapping : nullptr;
}

DataView FakeController::GetData() const
{
    const FakeParam& p = mModel.Get(mId);
    // No copy is made: the view points into bytes and can go stale when the next write changes
    // them.
    return DataView{reinterpret_cast<const uint8_t*>(p.bytes.data()), static_cast<int32_t>(p.bytes.size())};
}

void FakeController::SetValueFromGui(float value, bool notify)
{
    mModel.Write(mId, value, this, notify);
}

void FakeController::SetDataFromGui(DataView data, bool notify)
{
    std::string bytes;
    // A null or empty view leaves bytes empty, and WriteBytes then fills a fixed-size parameter
    // with zero bytes.
    if (data.data != nullptr && data.size > 0)
        bytes.assign(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size));
    mModel.WriteBytes(mId, bytes, this, notify);
}

FakeParam& ParamModel::Add(int id, const std::string& name)
{
    ids[name] = id;
    // An id already in use keeps its other fields and gets the new name. The returned reference
    // stays valid while more parameters are added, since map elements don't move.
    FakeParam& p = params[id];
    p.name = name;
    return p;
}

void ParamModel::Notify(int id, FakeController* writer, bool notify)
{
    // A copy: a view may make or drop controllers while it is told.
    const std::set<FakeController*> current = controllers;
    // Membership is tested first, by pointer value alone, because a view called earlier may have
    // deleted c. The writer's own view is skipped unless it asked for notification; Set passes no
    // writer, so it leaves no bound view out.
    for (FakeController* c : current)
        if (controllers.count(c) != 0 && c->GetParamId() == id && c->View() != nullptr && (c != writer || notify))
            c->View()->UpdateViewFromModel(id);
}

void ParamModel::Set(int id, float value)
{
    Write(id, value, nullptr, true);
}

void ParamModel::SetBytes(int id, const std::string& bytes)
{
    WriteBytes(id, bytes, nullptr, true);
}

void ParamModel::Write(int id, float value, FakeController* writer, bool notify)
{
    FakeParam& p = Get(id);
    // Stored before the views are told, since they read the value back through their controllers.
    p.value = value;
    ++p.writes;
    // More begun than ended means a gesture is open.
    if (p.gesturesBegun > p.gesturesEnded)
        ++p.writesInGesture;
    Notify(id, writer, notify);
}

void ParamModel::WriteBytes(int id, const std::string& bytes, FakeController* writer, bool notify)
{
    FakeParam& p = Get(id);
    // A data parameter holds a block of its fixed size.
    p.bytes = bytes;
    // With a size of 16, "saw" gets 13 zero bytes and longer data is cut; a size of 0 keeps the
    // length as given.
    if (p.dataSize > 0)
        p.bytes.resize(static_cast<std::size_t>(p.dataSize), '\0');
    ++p.writes;
    Notify(id, writer, notify);
}

IParameterController* ABBuilder::CreateParameterController(int paramId, SmartComponent*, IViewControlled* view)
{
    // An unknown id, such as the -1 from FindParamId, gets no controller, since Get would throw on
    // its first use.
    if (mModel.params.count(paramId) == 0)
        return nullptr;
    auto* c = new FakeController(mModel, paramId, view);
    mModel.controllers.insert(c);
    return c;
}

std::pair<int32_t, bool> ABBuilder::FindParamId(const std::string& name)
{
    auto it = mModel.ids.find(name);
    return it == mModel.ids.end() ? std::pair<int32_t, bool>{-1, false} : std::pair<int32_t, bool>{it->second, true};
}

SmartComponent* ABBuilder::CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                                 const std::string& title)
{
    if (elementName == "testcombo") {
        std::vector<int> ids;
        std::vector<std::string> names;
        const XmlAttribute* a = node->first_attribute("param");
        // Without the attribute ids stays empty, which leads to BoundView below.
        if (a != nullptr)
            Korvane::SplitString(std::string(a->value(), a->value_size()), names, ",");
        for (const std::string& name : names)
            ids.push_back(FindParamId(name).first);
        // "testcombo" over a parameter without items stays a bound widget.
        const bool discrete = !ids.empty() && mModel.params.count(ids.front()) != 0 &&
                              !mModel.params.at(ids.front()).items.empty();
        // Only the first id decides: if it has items the combobox is made, even when later ones
        // have none.
        if (!discrete)
            return new BoundView(title, this, ids);
        return new BoundComponent(title, this, ids);
    }
    if (elementName == "testpopup")
        return new RecordingMessagePopup(title);
    return ActionBuilder::CreateCustomComponent(node, elementName, title);
}

std::string Params(const std::vector<std::string>& names)
{
    std::string out;
    for (const std::string& name : names)
        out += "<multiple_params param=\"" + name + "\"/>";
    return out;
}

void ABFixture::SetUp()
{
    ActionFixture::SetUp();
    NewABBuilder();
}

void ABFixture::TearDown()
{
    ActionFixture::TearDown();
}

void ABFixture::NewABBuilder()
{
    // The old builder was given a pointer to the old root, so it goes before the root is replaced.
    builder.reset();
    root = std::make_unique<SmartComponent>("root");
    root->setSize(1000, 600);
    builder = std::make_unique<ABBuilder>(model, &macros, root.get(), 0);
}

}  // namespace ABTest
