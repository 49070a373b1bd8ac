/*
 * Implements a parameter table that stands in for the instance's parameters, along with the
 * widgets and the builder that use it. Controllers enter themselves in the hub when constructed
 * and leave it when destroyed; a change stores the value and then notifies the views bound to that
 * id. A view may answer by setting further parameters, so ParamHub::Set() can be entered again
 * while it is still looping. The fixture empties the hub and makes a new root and builder before
 * each test, and for each case of a table.
 */
#include "LinkingTestSupport.h"

#include <sstream>

namespace LinkTest {

namespace {

// Stream formatting keeps at most six significant digits and drops trailing zeros, so 0.4f gives
// "0.4" where std::to_string would give "0.400000". Expected call texts rely on this.
std::string Text(double v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

}  // namespace

int ParamHub::Add(const std::string& name, float value, std::vector<std::string> items, float defaultValue)
{
    // Parameters are never removed one by one, so the size gives an unused id: the third one added
    // gets 102.
    const int id = 100 + static_cast<int>(mParams.size());
    mIds[name] = id;
    mParams[id] = Param{name, std::move(items), value, defaultValue, {}};
    return id;
}

std::pair<int32_t, bool> ParamHub::Find(const std::string& name) const
{
    // An unknown name is an ordinary answer here, since the builder passes it on for names from a
    // description; Id() throws instead.
    const auto it = mIds.find(name);
    return it == mIds.end() ? std::pair<int32_t, bool>{-1, false} : std::pair<int32_t, bool>{it->second, true};
}

void ParamHub::SetFromOutside(const std::string& name, float value)
{
    // Without a setter no controller is passed over, and the value is not entered in writes.
    Set(Id(name), value, nullptr, true);
}

void ParamHub::Set(int id, float value, HubController* setter, bool notify)
{
    // Throws for an unknown id. The reference stays valid if a notified view adds parameters,
    // because map elements do not move.
    Param& p = mParams.at(id);
    // Stored before the views are told, so that a view reading its controller sees the new value.
    p.value = value;
    if (setter != nullptr)
        p.writes.push_back(value);
    // A copy: a notified view may create or drop controllers.
    const std::set<HubController*> controllers = mControllers;
    for (HubController* c : controllers) {
        // The membership test has to come first: a controller deleted during the loop is still in
        // the copy, and its pointer must not be followed.
        if (mControllers.count(c) == 0 || c->GetParamId() != id || c->View() == nullptr)
            continue;
        if (c != setter || notify)
            c->View()->NotifyViewFromModel(id);
    }
}

HubController::HubController(ParamHub& hub, int id, IViewControlled* view) : mHub(hub), mId(id), mView(view)
{
    mHub.Attach(this);
}

HubController::~HubController()
{
    mHub.Detach(this);
}

FixtureRecorder::FixtureRecorder(const std::string& name) : SmartComponent(name)
{
    // Each slot holds a copy of this lambda and through it the recorder's address, so slots may
    // run only while the recorder lives.
    auto record = [this](const std::string& text) { calls.push_back(text); };
    RegisterSlot<void()>("Void", [record] { record("Void()"); });
    RegisterSlot<void(int)>("Int", [record](int v) { record("Int(" + std::to_string(v) + ")"); });
    RegisterSlot<void(int, int)>("IntInt", [record](int a, int b) {
        record("IntInt(" + std::to_string(a) + "," + std::to_string(b) + ")");
    });
    RegisterSlot<void(int, int, int)>("IntIntInt", [record](int a, int b, int c) {
        record("IntIntInt(" + std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c) + ")");
    });
    RegisterSlot<void(int, float)>("IntFloat", [record](int a, float b) {
        record("IntFloat(" + std::to_string(a) + "," + Text(b) + ")");
    });
    RegisterSlot<void(const std::string&)>("String", [record](const std::string& s) { record("String(" + s + ")"); });
    RegisterSlot<void(const std::string&, int)>("StringInt", [record](const std::string& s, int v) {
        record("StringInt(" + s + "," + std::to_string(v) + ")");
    });
    RegisterSlot<void(double)>("Double", [record](double v) { record("Double(" + Text(v) + ")"); });
    RegisterSlot<void(double, double)>("DoubleDouble", [record](double a, double b) {
        record("DoubleDouble(" + Text(a) + "," + Text(b) + ")");
    });
}

FixtureSource::FixtureSource(const std::string& name) : SmartComponent(name)
{
    RegisterSignal("Int", &intSignal);
    RegisterSignal("Void", &voidSignal);
    RegisterSignal("Text", &textSignal);
}

std::string FixtureCombo::Flags() const
{
    std::string out;
    for (int i = 0; i < GetNbItemFlags(); ++i)
        out += IsItemDisabled(static_cast<std::size_t>(i)) ? '1' : '0';
    return out;
}

FixtureEditor::FixtureEditor(const std::string& name, float last) : SmartComponent(name), mLast(last)
{
    for (int i = 0; i < 3; ++i) {
        auto point = std::make_unique<DraggablePoint>("point" + std::to_string(i));
        point->mRadius = 10.4f;
        points.push_back(std::move(point));
    }
}

DraggablePoint* FixtureEditor::GetPoint(int index)
{
    // Index 0 is refused although points[0] exists, so only 1 and 2 give a point.
    if (index < 1 || index >= static_cast<int>(points.size()))
        return nullptr;
    return points[static_cast<std::size_t>(index)].get();
}

IParameterController* LinkBuilder::CreateParameterController(int paramId, SmartComponent*, IViewControlled* view)
{
    // Null for an unknown id, since the getters of a controller without a parameter would throw.
    if (!mHub.Has(paramId))
        return nullptr;
    return new HubController(mHub, paramId, view);
}

void LinkBuilder::RebindParameterController(IParameterController* controller, int newParamId)
{
    // The controller stays entered in the hub and merely answers to another id; its view is not
    // notified.
    if (auto* c = dynamic_cast<HubController*>(controller))
        c->Rebind(newParamId);
}

SmartComponent* LinkBuilder::CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                                   const std::string& title)
{
    auto number = [&](const char* name, int fallback) {
        const XmlAttribute* a = node->first_attribute(name);
        // The value is read with its length because the parser need not end it with a zero.
        return a != nullptr ? std::stoi(std::string(a->value(), a->value_size())) : fallback;
    };
    if (elementName == "testsource")
        return new FixtureSource(title);
    if (elementName == "testrecorder")
        return new FixtureRecorder(title);
    if (elementName == "testcombo") {
        std::vector<std::string> items;
        for (int i = 0; i < number("items", 0); ++i)
            items.push_back("item" + std::to_string(i));
        // The combo adds a parameter of its own while it is being built, so it takes the next free
        // id.
        return new FixtureCombo(title, this, mHub.Add(title + " items", 0.0f, items));
    }
    if (elementName == "testruler")
        return new TimeRuler(title);
    if (elementName == "testeditor")
        return new FixtureEditor(title, static_cast<float>(number("last", 0)));
    if (elementName == "testowner")
        return new FixturePlainOwner(title);
    return ActionBuilder::CreateCustomComponent(node, elementName, title);
}

void LinkFixture::SetUp()
{
    ActionFixture::SetUp();
    NewBuilderForCase();
}

void LinkFixture::NewBuilderForCase()
{
    // The builder goes first, as it refers to the root and the hub.
    builder.reset();
    // Emptied in place, so its address stays the same and ids start at 100 again. A controller
    // destroyed later detaches from an empty set, which does nothing.
    hub = ParamHub();
    root = std::make_unique<SmartComponent>("root");
    root->setSize(1000, 600);
    builder = std::make_unique<LinkBuilder>(&macros, root.get(), hub);
    builder->GetShared().mPresetManager = &presets;
}

void LinkFixture::TearDown()
{
    ActionFixture::TearDown();
}

bool LinkFixture::BuildLinked(const std::string& components, const std::string& actions)
{
    return BuildWith(Placed(components), actions);
}

}  // namespace LinkTest
