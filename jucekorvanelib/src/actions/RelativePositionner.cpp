/*
 * Places a target component next to a reference by trying a list of placements in order and using
 * the first one that applies. Create reads the placements from XML, the constructor subscribes to
 * the components involved, and their events lead to Reposition, which calls Place for each
 * candidate. Visibility decisions use the requested visibility recorded in mRequested. Events from
 * the target are ignored, since Place itself moves it, and the destruction of a followed component
 * switches the object off for good.
 */
#include "jucekorvanelib/actions/RelativePositionner.h"

#include <cmath>
#include <cstdlib>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kRelativePositionnerSource = "jucekorvanelib/src/actions/RelativePositionner";

// Gives null when the attribute is absent; it throws only when a name is given but no component
// has it. Callers that can't do without the component must check for the attribute themselves, as
// Create does for "comp".
SmartComponent* RequiredComponent(const XmlNode* node, const char* name, const std::string& title, SShared& shared)
{
    auto text = Actions::OwnText(node, name, shared);
    if (!text)
        return nullptr;
    SmartComponent* c = Actions::FindComponent(shared, *text);
    if (c == nullptr)
        throw CException("Component " + *text + " not found for Positionner " + title, kRelativePositionnerSource, __LINE__);
    return c;
}

}  // namespace

ISmartComponentListener* RelativePositionner::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    if (node->first_attribute("comp") == nullptr)
        ThrowRequiredNotDefined("comp", "");
    SmartComponent* target = RequiredComponent(node, "comp", title, shared);
    // The order of the "condition" children is their priority, since Reposition stops at the first
    // that applies. Without such children, the node's own attributes form a single placement.
    std::vector<Placement> placements;
    for (const XmlNode* c = node->first_node("condition"); c != nullptr; c = c->next_sibling("condition"))
        placements.push_back(GetInfo(c, title, shared));
    if (placements.empty())
        placements.push_back(GetInfo(node, title, shared));
    return new RelativePositionner(title, target, std::move(placements));
}

// Attributes that are absent leave the defaults of Placement: direction top, offset 0, no size
// adaptation, and visibility adaptation on.
RelativePositionner::Placement RelativePositionner::GetInfo(const XmlNode* node, const std::string& title,
                                                            SShared& shared)
{
    Placement p;
    p.reference = RequiredComponent(node, "reference_comp", title, shared);
    p.condition = RequiredComponent(node, "if_comp", title, shared);
    if (auto d = Actions::OwnText(node, "direction", shared)) {
        if (*d == "top")
            p.direction = 0;
        else if (*d == "bottom")
            p.direction = 1;
        else if (*d == "left")
            p.direction = 2;
        else if (*d == "right")
            p.direction = 3;
        else
            throw CException("Direction " + *d + " unknown for Positionner " + title, kRelativePositionnerSource, __LINE__);
    }
    // strtod gives 0 for text that doesn't start with a number, which means no offset.
    if (auto o = Actions::OwnValue(node, "offset"))
        p.offset = static_cast<float>(std::strtod(o->c_str(), nullptr));
    if (const XmlAttribute* a = node->first_attribute("adapt_size"))
        p.adaptSize = GetXmlBoolAttribute(a, DeclarativeUI::NodeNameOf(node));
    if (const XmlAttribute* a = node->first_attribute("adapt_visibility"))
        p.adaptVisibility = GetXmlBoolAttribute(a, DeclarativeUI::NodeNameOf(node));
    // Tests for the attributes, not their values, so even an offset of 0 needs a reference. A
    // placement with neither reference nor placement attributes is accepted, and Place passes over
    // it.
    const bool placementAttributes = node->first_attribute("direction") != nullptr ||
                                     node->first_attribute("offset") != nullptr ||
                                     node->first_attribute("adapt_size") != nullptr ||
                                     node->first_attribute("adapt_visibility") != nullptr;
    if (p.reference == nullptr && placementAttributes)
        throw CException("reference_comp is mandatory for repositionner " + title, kRelativePositionnerSource, __LINE__);
    return p;
}

RelativePositionner::RelativePositionner(const std::string& title, SmartComponent* target,
                                         std::vector<Placement> placements)
    : ISmartComponentListener(title), mTarget(target), mPlacements(std::move(placements))
{
    RegisterSlot<void()>("reposition", [this] { Reposition(); });
    // A change in a reference or in a condition can alter the result, so both are followed.
    for (const Placement& p : mPlacements) {
        if (p.reference != nullptr)
            p.reference->AddListener(this);
        if (p.condition != nullptr)
            p.condition->AddListener(this);
    }
    // The target is followed only to know when it is destroyed.
    if (mTarget != nullptr)
        mTarget->AddListener(this);
}

// With three placements whose first condition is hidden and second visible, the second is used and
// the third is never looked at.
void RelativePositionner::Reposition()
{
    for (const Placement& p : mPlacements)
        if (Place(p))
            return;
}

// True means the placement was chosen, not that the target moved; false lets Reposition try the
// next one.
bool RelativePositionner::Place(const Placement& placement)
{
    if (mDisabled || mTarget == nullptr)
        return false;
    // A placement without a reference has nothing to be placed against.
    if (placement.reference == nullptr)
        return false;
    if (placement.condition != nullptr && !mRequested.Get(placement.condition))
        return false;
    if (placement.adaptVisibility) {
        const bool visible = mRequested.Get(placement.reference);
        // Calls setVisible only when the wanted state differs from the last requested one, which
        // avoids needless visibility events.
        if (mRequested.Get(mTarget) != visible)
            mTarget->setVisible(visible);
    }
    // A hidden target needs no bounds, but the placement still counts as chosen, so later ones are
    // not tried.
    if (!mRequested.Get(mTarget))
        return true;
    int x = mTarget->getX();
    int y = mTarget->getY();
    int w = mTarget->getWidth();
    int h = mTarget->getHeight();
    // These bounds are relative to the reference's own parent, so they line up with the target's
    // when both have the same parent.
    const juce::Rectangle<int> r = placement.reference->getBounds();
    // The offset is a fraction of the target's size, rounded to the nearest pixel with halves
    // going up: size 25 and offset 0.5 give 12.5, hence 13.
    const auto shift = [&](int size) {
        return static_cast<int>(std::floor(static_cast<float>(size) * placement.offset + 0.5f));
    };
    // A positive offset moves the target down or right whatever the direction. For "top", a
    // reference at y 100, a target 40 high and offset 0.25 give 100 - 40 + 10 = 70, an overlap of
    // 10; a negative offset leaves a gap instead.
    switch (placement.direction) {
    case 0: y = r.getY() - h + shift(h); break;
    case 1: y = r.getBottom() + shift(h); break;
    case 2: x = r.getX() - w + shift(w); break;
    default: x = r.getRight() + shift(w); break;
    }
    // Copies only the axis across the direction. The size along the direction was used in the
    // position above and must stay as it was.
    if (placement.adaptSize) {
        if (placement.direction <= 1) {
            x = r.getX();
            w = r.getWidth();
        } else {
            y = r.getY();
            h = r.getHeight();
        }
    }
    mTarget->setBounds(x, y, w, h);
    return true;
}

// Place calls setBounds on the target, so reacting to the target's own events here would start
// another placement from inside the first.
void RelativePositionner::onSmartComponentResized(SmartComponent* component)
{
    if (component != mTarget)
        Reposition();
}

void RelativePositionner::onSmartComponentLayoutChanged(SmartComponent* component)
{
    if (component != mTarget)
        Reposition();
}

void RelativePositionner::onSmartComponentMoved(SmartComponent* component)
{
    if (component != mTarget)
        Reposition();
}

// Only records the request; the repositioning follows from the showing, layout, move and size
// events.
bool RelativePositionner::onSmartComponentVisibilityRequested(SmartComponent* component, bool visible)
{
    mRequested.Note(component, visible);
    return true;
}

void RelativePositionner::onSmartComponentShowingChanged(SmartComponent* component, bool)
{
    if (component != mTarget)
        Reposition();
}

// Any followed component triggers this, be it target, reference or condition. Dropping all
// placements at once leaves no pointer to the destroyed one, and mDisabled, which is never reset,
// makes Place refuse from then on.
void RelativePositionner::onSmartComponentDeleted(SmartComponent* component)
{
    mPlacements.clear();
    mDisabled = true;
    mRequested.Forget(component);
    if (component == mTarget)
        mTarget = nullptr;
}

// Makes the first placement, before any event from the followed components is needed.
void RelativePositionner::onAllGUILoaded()
{
    Reposition();
}

}  // namespace Korvane::JuceKorvaneLib
