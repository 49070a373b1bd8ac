/*
 * Reads named layouts from XML, stores each component's position as a fraction of the parent's
 * size, and applies a layout by multiplying the fractions by the size found at that moment. The
 * factory builds the parameter-driven variant when the node has a "param" attribute and the
 * slot-driven one otherwise. Both end in UseLayout, whose index refers to the declared order of
 * names, not to the list of layouts. The object listens to the parent and to the positioned
 * components, so its raw pointers are dropped when a component is destroyed.
 */
#include "jucekorvanelib/actions/Positionner.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/BuilderNames.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kPositionnerSource = "jucekorvanelib/src/actions/Positionner";

// Gives an empty vector when nothing matches, so callers can loop over the result without a test.
// The nodes still belong to the XML document.
std::vector<const XmlNode*> ChildrenNamed(const XmlNode* node, const char* name)
{
    std::vector<const XmlNode*> out;
    for (const XmlNode* c : DeclarativeUI::ElementChildren(node))
        if (DeclarativeUI::NodeNameOf(c) == name)
            out.push_back(c);
    return out;
}

}  // namespace

ISmartComponentListener* Positionner::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::string parentName = shared.GetRequiredAttribute("parent", node, nullptr, "");
    SmartComponent* parent = Actions::FindComponent(shared, parentName);
    if (parent == nullptr)
        throw CException(title + ": Component " + parentName + " not found.", kPositionnerSource, __LINE__);
    const double pw = parent->getWidth();
    const double ph = parent->getHeight();
    // Set before the layouts are read, because the attribute readers below receive the same shared
    // object. The two constants are left in place when Create returns.
    shared.mNumericConstants[DeclarativeUI::PositionVariables::kParentWidth] = pw;
    shared.mNumericConstants[DeclarativeUI::PositionVariables::kParentHeight] = ph;

    std::vector<Layout> layouts;
    for (const XmlNode* l : ChildrenNamed(node, "layout")) {
        Layout layout;
        layout.name = shared.GetRequiredAttribute("name", l, nullptr, "");
        // UseLayout looks a layout up by name and stops at the first match, so a second layout of
        // the same name could never be applied.
        for (const Layout& other : layouts)
            if (other.name == layout.name)
                throw CException("[Positionner] " + title + " - layout " + layout.name + " already found", kPositionnerSource,
                                 __LINE__);
        for (const XmlNode* c : ChildrenNamed(l, "component")) {
            Item item;
            item.name = shared.GetRequiredAttribute("name", c, nullptr, "");
            // A component listed twice in one layout would be positioned twice, with the later
            // entry winning, so it is refused.
            for (const Item& other : layout.items)
                if (other.name == item.name)
                    throw CException("[Positionner] " + title + " - layout " + layout.name + " - component " +
                                         item.name + " already found",
                                     kPositionnerSource, __LINE__);
            item.component = Actions::FindComponent(shared, item.name);
            if (item.component == nullptr)
                throw CException("Component " + item.name + " not found for Positionner " + title, kPositionnerSource, __LINE__);
            // Starting from the current position means an axis without attributes stays where it
            // is. "x" wins over "center-x". With a parent 400 wide and a component 100 wide,
            // center-x 200 gives left 150 and a fraction of 0.375; if the parent later grows to
            // 800, UseLayout puts the component at 300.
            double left = item.component->getX();
            if (auto x = Actions::OwnNumber(c, "x", shared))
                left = *x;
            else if (auto cx = Actions::OwnNumber(c, "center-x", shared))
                left = *cx - item.component->getWidth() / 2.0;
            double top = item.component->getY();
            if (auto y = Actions::OwnNumber(c, "y", shared))
                top = *y;
            else if (auto cy = Actions::OwnNumber(c, "center-y", shared))
                top = *cy - item.component->getHeight() / 2.0;
            // A parent without size gives no fraction rather than infinities.
            item.x = pw != 0.0 ? static_cast<float>(left / pw) : 0.0f;
            item.y = ph != 0.0 ? static_cast<float>(top / ph) : 0.0f;
            item.visible = !Actions::OwnBool(c, "hide", false, shared);
            layout.items.push_back(item);
        }
        layouts.push_back(std::move(layout));
    }
    // The "layouts" node is separate from the "layout" nodes: it lists names in index order. If
    // there are several such nodes, the first is used.
    const auto orderNodes = ChildrenNamed(node, "layouts");
    if (orderNodes.empty())
        throw CException("Node (layouts) required not defined ", kPositionnerSource, __LINE__);
    // A name may appear more than once here, which lets several indices select the same layout.
    std::vector<std::string> order;
    for (const XmlNode* item : ChildrenNamed(orderNodes.front(), "item"))
        order.push_back(shared.GetRequiredAttribute("name", item, nullptr, ""));

    // Both returns hand out an object made with new, and nothing here keeps a pointer to it.
    if (node->first_attribute("param") != nullptr) {
        const int32_t id = Actions::ParamIdOf(node, shared, title);
        return new PositionnerControlled(title, shared.mControllerGenerator, id, std::move(layouts), std::move(order),
                                         parent);
    }
    return new Positionner(title, std::move(layouts), std::move(order), parent);
}

Positionner::Positionner(const std::string& title, std::vector<Layout> layouts, std::vector<std::string> layoutOrder,
                         SmartComponent* parent)
    : ISmartComponentListener(title),
      mTitle(title),
      mLayouts(std::move(layouts)),
      mLayoutOrder(std::move(layoutOrder)),
      mParent(parent)
{
    // Each ordered name must match a layout, so a valid index in UseLayout finds something to
    // apply. This runs before the AddListener calls below, so an unknown name throws while no
    // component is being followed yet.
    for (const std::string& name : mLayoutOrder) {
        bool found = false;
        for (const Layout& l : mLayouts)
            found = found || l.name == name;
        if (!found)
            throw CException("[Positionner] " + title + " - layout " + name + " not found", kPositionnerSource, __LINE__);
    }
    // The parent may be null, but the items' components are used without a test, so they must not
    // be; Create refuses a component it can't find.
    if (mParent != nullptr)
        mParent->AddListener(this);
    // The positioned components are followed too, so that a destroyed one is
    // never moved.
    for (const Layout& layout : mLayouts)
        for (const Item& item : layout.items)
            item.component->AddListener(this);
}

// Registers the slot at the moment its name is asked for; any other name is answered with false.
bool Positionner::RegisterSlotImpl(const std::string& name)
{
    if (name != "UseLayout")
        return false;
    RegisterSlot<void(int)>("UseLayout", [this](int index) { UseLayout(index); });
    return true;
}

// Goes from index to name to layout. With the order "B", "A", index 0 applies B even if A was
// declared first. An index outside the order list is ignored.
void Positionner::UseLayout(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mLayoutOrder.size())
        return;
    const std::string& name = mLayoutOrder[static_cast<std::size_t>(index)];
    for (const Layout& layout : mLayouts) {
        if (layout.name != name)
            continue;
        for (const Item& item : layout.items) {
            SmartComponent* c = item.component;
            c->setVisible(item.visible);
            const juce::Component* parent = c->getParentComponent();
            // The size is read from the component's current JUCE parent on each call, so the
            // fractions follow a resized parent. Without a parent the position becomes 0, 0. The
            // casts below drop the decimals: 333 * 0.5 gives 166. The component's own width and
            // height are kept.
            const float pw = parent != nullptr ? static_cast<float>(parent->getWidth()) : 0.0f;
            const float ph = parent != nullptr ? static_cast<float>(parent->getHeight()) : 0.0f;
            c->setBounds(static_cast<int>(pw * item.x), static_cast<int>(ph * item.y), c->getWidth(), c->getHeight());
        }
        return;
    }
}

// Only compares pointers and never dereferences the component. An emptied layout stays in the
// list, so the indices of the others do not shift.
void Positionner::onSmartComponentDeleted(SmartComponent* component)
{
    if (component == mParent)
        mParent = nullptr;
    for (Layout& layout : mLayouts)
        layout.items.erase(std::remove_if(layout.items.begin(), layout.items.end(),
                                          [component](const Item& i) { return i.component == component; }),
                           layout.items.end());
}

PositionnerControlled::PositionnerControlled(const std::string& title,
                                             DeclarativeUI::IParameterControllerGenerator* generator, int32_t paramId,
                                             std::vector<Layout> layouts, std::vector<std::string> layoutOrder,
                                             SmartComponent* parent)
    : Positionner(title, std::move(layouts), std::move(layoutOrder), parent),
      IViewControlled(generator, std::vector<int>{paramId}, nullptr),
      mParamId(paramId)
{
    DeclarativeUI::IParameterController* c = GetParameterController(mParamId);
    // UpdateViewFromModel uses the parameter's value index as the layout index, which needs a
    // parameter with separate steps.
    if (c == nullptr || !c->IsDiscrete())
        throw CException("[Positionner] " + title + " : associated parameter should be discrete", kPositionnerSource, __LINE__);
    // One ordered name per step: a parameter with three values needs exactly three names,
    // otherwise some step would have no layout or some name could not be reached.
    if (static_cast<std::size_t>(c->GetNbValues()) != mLayoutOrder.size())
        throw CException("[Positionner] " + title + " : expected " + std::to_string(c->GetNbValues()) +
                             " layouts children",
                         kPositionnerSource, __LINE__);
}

// Ignores its argument and reads the index of the one bound parameter, so the other methods can
// call it at any time to reapply the current layout.
void PositionnerControlled::UpdateViewFromModel(int)
{
    if (DeclarativeUI::IParameterController* c = GetParameterController(mParamId))
        UseLayout(c->GetValueIndex());
}

// Applies the layout for the parameter's present value, without waiting for a first change.
void PositionnerControlled::onAllGUILoaded()
{
    UpdateViewFromModel(mParamId);
}

// The positioned components are listened to as well, so their resizes are filtered out here. Once
// the parent is destroyed mParent is null and resizes no longer trigger a layout.
void PositionnerControlled::onSmartComponentResized(SmartComponent* component)
{
    if (component == mParent)
        UpdateViewFromModel(mParamId);
}

}  // namespace Korvane::JuceKorvaneLib
