/*
 * Builds a list whose elements are deep copies of one template child, stacked in a column or laid
 * out in a grid. Create reads the attributes, UpdateAfterChildrenLoading finds and hides the
 * template and makes the first copies, and later changes of the count end in Layout, which places
 * the copies and fits the list's own height. The copies are owned as smart children; mElements
 * keeps plain pointers to them in index order, so both must change together. While Layout runs,
 * mInListLayout keeps the resizes it causes from starting it again.
 */
#include "jucekorvanelib/widgets/layout/DynaList.h"

#include <algorithm>
#include <climits>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/AttributeWords.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/decor/Shadower.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"
#include "jucekorvanelib/widgets/text/ParamLabel.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

namespace {

constexpr const char* kDynaListSource = "jucekorvanelib/src/widgets/layout/DynaList";

}  // namespace

DynaList::DynaList(const std::string& name, const DynaListAttributes& attributes)
    : Flex(name, true), DynaListAttributes(attributes)
{
}

DynaList* DynaList::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    DynaListAttributes a;
    if (const XmlAttribute* display = FindAttribute("display", node, style)) {
        const std::string text =
            shared.ResolveText(std::string_view(display->value(), display->value_size()), shared.mStringConstants);
        // A word other than "grid" gives a column, an unknown one included; it is not reported as
        // an error.
        a.display = WordPosition(text, DynaListAttributes::kDisplayWords) == kGrid ? kGrid : kVertical;
    }
    a.spacing = GetAttributeValue<int>("padding", node, style, 0, shared.mNumericConstants, INT_MAX);
    // Just the name is kept here: the template is looked up in UpdateAfterChildrenLoading, once
    // the children exist.
    a.templateName = shared.GetRequiredAttribute("template-comp", node, style, name);
    a.initialCount = GetAttributeValue<unsigned long long>("initial-nb-elem", node, style, 0ull,
                                                           shared.mNumericConstants, ULLONG_MAX);
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node)) {
        if (DeclarativeUI::NodeNameOf(child) != "signals")
            continue;
        DeclarativeUI::ParseMacroNode(
            child, shared, "connect",
            [&](const XmlNode* connect) {
                Connection c;
                c.source = shared.GetRequiredAttribute("src", connect, nullptr, name);
                c.signal = shared.GetRequiredAttribute("signal", connect, nullptr, name);
                c.destination = shared.GetRequiredAttribute("dest", connect, nullptr, name);
                c.slot = shared.GetRequiredAttribute("slot", connect, nullptr, name);
                // Names are stored as declared. EmplaceBack puts the copy's index in front, so a
                // source "Row" means "2Row" for the third copy.
                a.connections.push_back(std::move(c));
            },
            0);
    }
    auto list = std::make_unique<DynaList>(name, a);
    // A column is placed by Flex and needs its box set up; a grid is placed by Layout itself and
    // leaves the box as constructed.
    if (a.display == kVertical) {
        list->SetDirection(juce::FlexBox::Direction::column);
        list->SetAlignContent(juce::FlexBox::AlignContent::stretch);
        list->SetAlignItems(juce::FlexBox::AlignItems::stretch);
        list->SetJustify(DeclarativeUI::FlexLayoutBox::Justify::spaceAround);
        // Makes ItemLength return the list's width for each copy, whatever share the copy was
        // recorded with.
        list->mFullWidthItems = true;
        // Must follow SetDirection: the flags are worked out from the direction and the wrap mode.
        list->DeriveMeasuringFlags();
    }
    return list.release();
}

// Slots are registered on demand by name. A name the list does not know goes on to Flex, whose
// answer is returned.
bool DynaList::RegisterSlotImpl(const std::string& name)
{
    if (name == "Resize") {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int n) { Resize(n); }));
        return true;
    }
    if (name == "EmplaceBack") {
        RegisterSlot<void()>(name, std::function<void()>([this] { EmplaceBack(); }));
        return true;
    }
    if (name == "DeleteBack") {
        RegisterSlot<void()>(name, std::function<void()>([this] { DeleteBack(); }));
        return true;
    }
    return Flex::RegisterSlotImpl(name);
}

void DynaList::UpdateAfterChildrenLoading()
{
    mTemplate = GetChild(templateName, false);
    if (mTemplate == nullptr)
        throw CException(GetComponentName() + ": can't find template_comp '" + templateName +
                             "'. Must be a direct child of " + GetComponentName() + ".",
                         kDynaListSource, __LINE__);
    // The template stays a child after this: Clone reads it for each new copy and a grid takes its
    // width as the cell width.
    mTemplate->setVisible(false);
    // Capped before narrowing: a larger count could otherwise turn negative as an int, which
    // Resize treats as 0.
    Resize(static_cast<int>(std::min<uint64_t>(initialCount, INT_MAX)));
}

void DynaList::InitAfterAllGUILoaded()
{
    // Has to come first: it sets mInitialised, and until then PerformLayout returns without
    // placing a column's copies.
    Flex::InitAfterAllGUILoaded();
    Layout(0);
}

// ------------------------------------------------------------------ copies

SmartComponent* DynaList::CloneHook(const SmartComponent&, const std::string&)
{
    // An override must return a newly made component, since Clone takes ownership of it.
    return nullptr;
}

// Copies a widget and, by recursion, its subtree, with the same prefix on each name. The class
// tests run in order and the first match wins, so a class must be tested before its base. Whatever
// derives from Flex, a nested DynaList too, becomes a plain Flex and never reaches CloneHook. The
// caller owns the result.
SmartComponent* DynaList::Clone(const SmartComponent& widget, const std::string& prefix)
{
    const std::string name = prefix + widget.GetComponentName();
    std::unique_ptr<SmartComponent> copy;
    if (const auto* button = dynamic_cast<const Button*>(&widget))
        copy = std::make_unique<Button>(name, button->IsToggleMode());
    else if (const auto* shadower = dynamic_cast<const Shadower*>(&widget)) {
        // The same offsets, radius and opacity, without clipping. The loaded
        // settings are fractions of the height; the copy, as tall, takes them
        // as the pixels they were declared with.
        const float h = static_cast<float>(std::max(widget.getHeight(), 1));
        // For example, an offset loaded as 0.05 on a widget 40 high is passed as 2.
        copy = std::make_unique<Shadower>(name, shadower->mOffsetX * h, shadower->mOffsetY * h, shadower->mRadius * h,
                                          shadower->mAlpha, false);
    } else if (const auto* spinner = dynamic_cast<const Spinner*>(&widget))
        copy = std::make_unique<Spinner>(
            name, spinner->GetAngleStep() > 0.0f ? 125.66370614359172 / (1000.0 * spinner->GetAngleStep()) : 0.0);
    else if (dynamic_cast<const ProgressBar*>(&widget) != nullptr)
        copy = std::make_unique<ProgressBar>(name);
    else if (dynamic_cast<const DeclarativeUI::SmartComponentMouseGroup*>(&widget) != nullptr)
        copy = std::make_unique<DeclarativeUI::SmartComponentMouseGroup>(name);
    else if (dynamic_cast<const DeclarativeUI::Flex*>(&widget) != nullptr)
        copy = std::make_unique<DeclarativeUI::Flex>(name);
    else if (SmartComponent* hooked = CloneHook(widget, name))
        copy.reset(hooked);
    else
        copy = std::make_unique<SmartComponent>(name);

    copy->setBounds(widget.getBounds());
    copy->CopyAttributesFrom(widget);
    for (const auto& drawable : widget.GetExtraDrawables())
        if (auto extra = SmartComponent::CopyDrawable(drawable.get()))
            copy->AddExtraDrawable(std::move(extra));
    for (std::size_t i = 0; i < widget.GetChildCount(); ++i) {
        const SmartComponent* child = widget.GetChildAt(i);
        if (child == nullptr)
            continue;
        SmartComponent* childCopy = Clone(*child, prefix);
        // A child hidden in the template stays hidden in the copy.
        if (child->isVisible())
            copy->addAndMakeVisible(childCopy);
        else
            copy->addChildComponent(childCopy);
        copy->AddSmartChild(childCopy);
        // Done here for the descendants; EmplaceBack does the same for the top of the copy once it
        // is in the list.
        childCopy->UpdateAfterChildrenLoading();
        // The copy being built is not in the list yet: its children take the
        // list's context themselves.
        childCopy->SetRenderContext(GetRenderContext());
        childCopy->MarkOpenGLContent();
    }
    // A Flex ignores layout requests until this call. It comes after the loop so that the children
    // are already in place, and the recursion has initialised nested ones first.
    if (auto* flex = dynamic_cast<DeclarativeUI::Flex*>(copy.get()))
        flex->InitAfterAllGUILoaded();
    return copy.release();
}

SmartComponent* DynaList::Named(SmartComponent* copy, const std::string& name) const
{
    // The copy itself is compared first, so that a connection can name the template as well as a
    // widget inside it.
    if (copy->GetComponentName() == name)
        return copy;
    return copy->GetChild(name, true);
}

void DynaList::EmplaceBack()
{
    if (mTemplate == nullptr)
        return;
    // The index doubles as the name prefix. Copies are removed from the back alone, so prefixes
    // stay consecutive and unique: after two copies the next is "2...", and once deleted that
    // prefix is used again.
    const std::size_t index = mElements.size();
    const std::string prefix = std::to_string(index);
    SmartComponent* copy = Clone(*mTemplate, prefix);
    copy->setVisible(true);
    addAndMakeVisible(copy);
    mElements.push_back(copy);
    AddSmartChild(copy);  // listened to and owned by the list
    copy->UpdateAfterChildrenLoading();
    copy->AttachToParentRenderContext();
    for (const Connection& c : connections) {
        const std::string source = prefix + c.source;
        const std::string destination = prefix + c.destination;
        SmartComponent* from = Named(copy, source);
        if (from == nullptr)
            throw CException(GetComponentName() + ": can't find signal src " + source, kDynaListSource, __LINE__);
        SmartComponent* to = Named(copy, destination);
        if (to == nullptr)
            throw CException(GetComponentName() + ": can't find signal dest " + destination, kDynaListSource, __LINE__);
        DeclarativeUI::SignalConnector connector(from, to);
        // A missing component stops with an exception, while a signal and slot that cannot be
        // joined are logged and the remaining connections are still tried.
        if (!connector.Connect(c.signal, c.slot))
            CLog::Log("gui", kLogError, GetComponentName(), " : can't connect ", source, ".", c.signal, " to ",
                      destination, ".", c.slot);
    }
    Layout(index);
}

void DynaList::RemoveLast()
{
    SmartComponent* last = mElements.back();
    // Taken out before the deletion, so that a layout started meanwhile does not walk over a dying
    // copy. The callers check that the vector is not empty, as back() requires.
    mElements.pop_back();
    DeleteChild(last);
}

void DynaList::DeleteBack()
{
    if (!mElements.empty())
        RemoveLast();
    // The index of the last copy left: 3 copies give 2. With none, max keeps the unsigned
    // subtraction from wrapping and gives 0, the case in which Layout shrinks the list to its
    // padding.
    Layout(std::max<std::size_t>(mElements.size(), 1) - 1);
}

void DynaList::Resize(int count)
{
    // A negative count empties the list; a count equal to the present one does nothing, not even a
    // layout.
    const std::size_t n = static_cast<std::size_t>(std::max(count, 0));
    if (n < mElements.size()) {
        // Shrinking lays out once at the end, whereas each EmplaceBack below lays out on its own.
        while (mElements.size() > n)
            RemoveLast();
        Layout(std::max<std::size_t>(mElements.size(), 1) - 1);
    } else if (n > mElements.size()) {
        mElements.reserve(n);
        while (mElements.size() < n)
            EmplaceBack();
    }
}

// ------------------------------------------------------------------ layout

void DynaList::Layout(std::size_t index)
{
    const float s = GetScaleFactor();
    // Truncated: a padding of 10 at scale 1.25 gives 12.
    const int p = static_cast<int>(s * static_cast<float>(spacing));
    // Nothing to place before the children are loaded.
    if (mInListLayout || mTemplate == nullptr)
        return;
    // Each way out below has to clear the flag, or the list would never be laid out again.
    mInListLayout = true;
    if (mElements.empty() && index == 0)
        setBounds(getX(), getY(), getWidth(), p);
    // Also the way out for an empty list, after its height was set above.
    if (index >= mElements.size()) {
        mInListLayout = false;
        return;
    }
    if (display == kVertical) {
        // One padding above and one below each visible copy: three copies of 40 with a padding of
        // 10 give 10 + 3 * 50 = 160. The whole column is computed whatever the index.
        int height = p;
        for (SmartComponent* copy : mElements)
            if (copy->isVisible())
                height += p + copy->getHeight();
        setBounds(getX(), getY(), getWidth(), std::max(height, 1));
        // Each copy keeps its own height: its share of the list is taken
        // again against the list's new height (a copy recorded when the
        // list was exactly as tall as it would otherwise take all of it).
        for (SmartComponent* copy : mElements)
            if (copy->isVisible())
                PlaceChildHeight(copy, copy->getHeight());
        PerformLayout();
    } else {
        const int tw = mTemplate != nullptr ? mTemplate->getWidth() : 0;
        int x = p, y = p;
        // Continues from the copy before, so the copies below `index` must already be in place.
        if (index > 0) {
            const SmartComponent* before = mElements[index - 1];
            x = before->getX() + tw + p;
            y = before->getY();
        }
        for (std::size_t k = index; k < mElements.size(); ++k) {
            SmartComponent* copy = mElements[k];
            // With cells of 100, padding 10 and a width of 330, x runs 10, 120, 230; the fourth
            // would end at 440 and starts a new row at 10. The first copy never wraps, even in a
            // list narrower than a cell.
            if (k != 0 && getWidth() < x + tw) {
                const SmartComponent* previous = mElements[k - 1];
                x = p;
                y = previous->getY() + previous->getHeight() + p;
            }
            // x is not advanced, so the next visible copy takes this cell.
            if (!copy->isVisible())
                continue;
            if (copy->getPosition() != juce::Point<int>(x, y))
                copy->setTopLeftPosition(x, y);
            x = copy->getX() + tw + p;
        }
        const SmartComponent* last = mElements.back();
        // The bottom of the last copy plus one padding: y 60 and height 40 with padding 10 give
        // 110.
        setBounds(getX(), getY(), getWidth(), std::max(p + last->getHeight() + last->getY(), 1));
    }
    mInListLayout = false;
}

void DynaList::UpdateChildrenBounds()
{
    // Before the signals, so that they carry the fitted height.
    Layout(0);
    UpdateDrawableBounds();
    Fire<void(int)>("HeightChanged", getHeight());
    Fire<void(int)>("WidthChanged", getWidth());
}

void DynaList::onSmartComponentResized(SmartComponent* child)
{
    if (mInListLayout || InLayout())
        return;
    // A child that is not a copy, such as the template, is ignored. In a grid the copies before
    // the resized one keep their places.
    const auto it = std::find(mElements.begin(), mElements.end(), child);
    if (it != mElements.end())
        Layout(static_cast<std::size_t>(it - mElements.begin()));
}

}  // namespace Korvane::JuceKorvaneLib
