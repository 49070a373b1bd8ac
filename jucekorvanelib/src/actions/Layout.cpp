/*
 * Lines up the listed children of a layout component along one axis and adapts them when sizes or
 * visibility change. GetLayoutAttribute reads and checks the items, and onAllGUILoaded takes their
 * real sizes and does the first arrangement. After that two methods work in opposite directions:
 * UpdateLayout shares the layout's length out among the items, and ResizeLayout keeps the items'
 * sizes and fits the layout around them. Both cause resize callbacks, which mUpdating and
 * mResizing keep from feeding back. Each item's length is held as a float, so proportions outlast
 * the rounding to pixels.
 */
#include "jucekorvanelib/actions/Layout.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/actions/TabbedGroup.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kLayoutSource = "jucekorvanelib/src/actions/Layout";

using Actions::OwnBool;
using Actions::OwnLiteralBool;
using Actions::OwnNumber;
using Actions::OwnText;

}  // namespace

ISmartComponentListener* Layout::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    return new Layout(title, GetLayoutAttribute(node, shared));
}

LayoutAttribute Layout::GetLayoutAttribute(const XmlNode* node, SShared& shared)
{
    LayoutAttribute record;
    // A hosted layout with this attribute gets the untouched record, so no component is looked up
    // and no items are collected.
    if (shared.mHosted && OwnBool(node, "ignore-if-hosted", false, shared))
        return record;

    if (auto name = OwnText(node, "component", shared)) {
        record.layoutComponent = Actions::FindComponent(shared, *name);
        if (record.layoutComponent == nullptr)
            throw CException("The layout component " + *name + " has not been found.", kLayoutSource, __LINE__);
    } else {
        // Without a "component" attribute the root component is laid out.
        record.layoutComponent = shared.mRootComponent;
    }
    if (auto group = OwnText(node, "tabbed-group", shared)) {
        ISmartComponentListener* listener = shared.GetRequiredComponentListener(*group, "", "");
        // The listener is found by name only, so the cast is what proves that it is a tabbed
        // group.
        record.tabbedGroup = dynamic_cast<TabbedGroup*>(listener);
        if (record.tabbedGroup == nullptr)
            throw CException("Mandatory component listener " + *group + " has wrong type.", kLayoutSource, __LINE__);
    }
    record.horizontal = OwnBool(node, "horizontal", false, shared);
    record.listenComps = OwnLiteralBool(node, "listen-comps", true);
    // A fixed size is the size the component has while the node is being read, not a number from
    // the attribute.
    if (OwnBool(node, "fixed-height", false, shared) && record.layoutComponent != nullptr)
        record.fixedHeight = record.layoutComponent->getHeight();
    if (OwnBool(node, "fixed-width", false, shared) && record.layoutComponent != nullptr)
        record.fixedWidth = record.layoutComponent->getWidth();
    record.fitToScreen = OwnBool(node, "fit-to-screen", false, shared);

    const bool horizontal = record.horizontal;
    SmartComponent* layoutComponent = record.layoutComponent;
    DeclarativeUI::ForEachMacroItem(
        node, shared,
        [&](const XmlNode* child) {
            const std::string name = DeclarativeUI::NodeNameOf(child);
            if (name == "group" || name == "replace")
                return;
            if (name != "smartcomponent")
                throw CException("[LAYOUT] Unknown node " + name, kLayoutSource, __LINE__);
            auto title = OwnText(child, "title", shared);
            if (!title)
                ThrowRequiredNotDefined("title", "");
            SmartComponent* component =
                layoutComponent != nullptr ? layoutComponent->GetChild(*title, false) : nullptr;
            if (component == nullptr)
                throw CException("The layout child component " + *title +
                                     " has not been found. Must be a DIRECT child of layout component " +
                                     (layoutComponent != nullptr ? layoutComponent->GetComponentName() : ""),
                                 kLayoutSource, __LINE__);
            LayoutItem item;
            item.component = component;
            // The first of the three attributes that is present decides, so "fixed-length" wins
            // over the other two. The names tied to one axis are accepted only in a layout that
            // runs along that axis.
            if (child->first_attribute("fixed-length") != nullptr) {
                item.fixed = OwnBool(child, "fixed-length", false, shared);
            } else if (child->first_attribute("fixed-width") != nullptr) {
                if (!horizontal)
                    throw CException("Can't have items with fixed-width in a vertical layout. Prefer to use "
                                     "fixed-length instead of fixed-width or fixed-height.",
                                     kLayoutSource, __LINE__);
                item.fixed = OwnBool(child, "fixed-width", false, shared);
            } else if (child->first_attribute("fixed-height") != nullptr) {
                if (horizontal)
                    throw CException("Can't have items with fixed-height in an horizontal layout. Prefer to use "
                                     "fixed-length instead of fixed-width or fixed-height.",
                                     kLayoutSource, __LINE__);
                item.fixed = OwnBool(child, "fixed-height", false, shared);
            }
            // These two options are read only for fixed items, as they choose which size such an
            // item goes back to.
            if (item.fixed) {
                item.forceUpdate = OwnBool(child, "force-update", false, shared);
                item.neverResize = OwnBool(child, "never-resize", false, shared);
            }
            if (auto v = OwnNumber(child, "min-length", shared))
                item.minLength = static_cast<int32_t>(*v);
            if (auto v = OwnNumber(child, "max-length", shared)) {
                // The value is limited before the cast, because converting a double beyond the
                // int32_t range is undefined. A max-length of 1e12 becomes INT32_MAX.
                item.maxLength = static_cast<int32_t>(std::min(*v, static_cast<double>(INT32_MAX)));
            } else if (child->first_attribute("min-width") != nullptr) {
                if (!horizontal)
                    throw CException("Can't have items with min-width in a vertical layout. Prefer to use "
                                     "min-length instead of min-width or min-height.",
                                     kLayoutSource, __LINE__);
                item.minLength = static_cast<int32_t>(*OwnNumber(child, "min-width", shared));
            } else if (child->first_attribute("min-height") != nullptr) {
                if (horizontal)
                    throw CException("Can't have items with min-height in an horizontal layout. Prefer to use "
                                     "min-length instead of min-width or min-height.",
                                     kLayoutSource, __LINE__);
                item.minLength = static_cast<int32_t>(*OwnNumber(child, "min-height", shared));
            }
            item.keepRatio = OwnBool(child, "keep-ratio", false, shared);
            // A keep-ratio item gets its length from the layout's cross size, which would
            // contradict a fixed or minimum length.
            if (item.keepRatio && (item.fixed || item.minLength > 0))
                throw CException("Layout item  " + *title +
                                     ": can't have both \"keep-ratio\" and (\"fixed-length\" or \"min-length\")",
                                 kLayoutSource, __LINE__);
            // Width counts as the length in a horizontal layout and height in a vertical one.
            // onAllGUILoaded measures it again once the components are in place.
            item.length = static_cast<float>(horizontal ? component->getWidth() : component->getHeight());
            record.items.push_back(item);
        },
        0);
    return record;
}

Layout::Layout(const std::string& title, LayoutAttribute attributes)
    : ISmartComponentListener(title),
      mHorizontal(attributes.horizontal),
      mFixedHeight(attributes.fixedHeight),
      mFixedWidth(attributes.fixedWidth),
      mListenComps(attributes.listenComps),
      mFitToScreen(attributes.fitToScreen),
      mLayoutComponent(attributes.layoutComponent),
      mItems(std::move(attributes.items)),
      mTabbedGroup(attributes.tabbedGroup)
{
    // The layout listens to each item as well as to its own component; onSmartComponentResized
    // tells them apart by pointer.
    for (LayoutItem& item : mItems) {
        item.component->SetScaleMode(0);
        item.component->AddListener(this);
    }
    if (mLayoutComponent != nullptr)
        mLayoutComponent->AddListener(this);
    RegisterSlot<void()>("resizelayout", [this] { ResizeLayout(mLayoutComponent); });
    // Takes the position of an item in mItems; an index outside the list is ignored.
    RegisterSlot<void(int)>("resize-end", [this](int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < mItems.size())
            ResizeLayout(mItems[static_cast<std::size_t>(index)].component);
    });
}

float Layout::FixedLength(const LayoutItem& item) const
{
    // An item that is never resized is measured as it stands, and the sizes below are not
    // consulted.
    if (item.neverResize)
        return static_cast<float>(MainOf(item.component));
    // A fixed item goes back to the size its description gave it, whatever
    // resized it since; a component made without a description has no such
    // size and keeps the one its parent last recorded.
    const juce::Rectangle<int> declared = item.component->GetDeclaredBounds();
    const int declaredMain = mHorizontal ? declared.getWidth() : declared.getHeight();
    // A declared width of 120 at scale factor 1.5 gives 180 in a horizontal layout.
    if (declaredMain > 0)
        return item.component->GetScaleFactor() * static_cast<float>(declaredMain);
    const SmartComponent::ChildEntry* entry =
        mLayoutComponent != nullptr ? mLayoutComponent->GetChildEntry(item.component) : nullptr;
    // Without a declared size and a recorded entry, only the current size is left.
    if (entry == nullptr)
        return static_cast<float>(MainOf(item.component));
    const double unscaled = mHorizontal ? entry->uw : entry->uh;
    return static_cast<float>(item.component->GetScaleFactor() * unscaled);
}

LayoutItem* Layout::FindItem(const SmartComponent* component)
{
    // Matches by pointer; null means that the component is not one of the items. The result points
    // into mItems and holds only while that vector is unchanged.
    for (LayoutItem& item : mItems)
        if (item.component == component)
            return &item;
    return nullptr;
}

int Layout::IndexOfName(const SmartComponent* component) const
{
    const std::string name = component->GetComponentName();
    // Matches by name, unlike FindItem: the first item with an equal name wins, and -1 means none.
    for (std::size_t i = 0; i < mItems.size(); ++i)
        if (mItems[i].component->GetComponentName() == name)
            return static_cast<int>(i);
    return -1;
}

void Layout::onAllGUILoaded()
{
    mInitialising = true;
    if (mTabbedGroup != nullptr) {
        // The signal is connected only now that the interface is loaded. From then on the group
        // reports a finished change by item index, and "resize-end" lays the items out again.
        SignalConnector connector(mTabbedGroup, this);
        if (!connector.Connect("ChangeFinishedForComponent", "resize-end"))
            throw CException("Cannot connect signal ChangeFinishedForComponent from TabbedGroup to slot resize-end "
                             "from Layout",
                             kLayoutSource, __LINE__);
    }
    for (LayoutItem& item : mItems)
        item.length = static_cast<float>(MainOf(item.component));
    if (mLayoutComponent != nullptr) {
        // A fixed length along the axis wins; otherwise the layout becomes as long as its visible
        // items. Visible items of 100 and 80 with a hidden one of 50 between them give 180.
        if (mHorizontal && mFixedWidth > 0) {
            mLayoutComponent->SetComponentSize(mFixedWidth, mLayoutComponent->getHeight());
        } else if (!mHorizontal && mFixedHeight > 0) {
            mLayoutComponent->SetComponentSize(mLayoutComponent->getWidth(), mFixedHeight);
        } else {
            float sum = 0.0f;
            for (const LayoutItem& item : mItems)
                if (IsItemVisible(item))
                    sum += item.length;
            const int main = static_cast<int>(sum);
            if (mHorizontal)
                mLayoutComponent->SetComponentSize(main, mLayoutComponent->getHeight());
            else
                mLayoutComponent->SetComponentSize(mLayoutComponent->getWidth(), main);
        }
        // The first call lines the items up at their present sizes, the second shares out the
        // length and gives every item the layout's cross size.
        ResizeLayout(mLayoutComponent);
        UpdateLayout(true);
    }
    mInitialising = false;
}

void Layout::UpdateLayout(bool useLayoutCrossSize)
{
    if (mLayoutComponent == nullptr)
        return;
    // The earlier value is kept and put back at the end, so a nested call does not lift the guard
    // while the outer one is still placing items.
    const bool wasUpdating = mUpdating;
    mUpdating = true;
    const float main = static_cast<float>(MainOf(mLayoutComponent));
    const float cross = static_cast<float>(CrossOf(mLayoutComponent));
    float visibleSum = 0.0f;
    for (const LayoutItem& item : mItems)
        if (IsItemVisible(item))
            visibleSum += item.length;
    // Positive when the visible items are too long for the layout, negative when there is room to
    // spare.
    float excess = visibleSum - main;
    float flexSum = 0.0f;
    for (LayoutItem& item : mItems) {
        const bool visible = IsItemVisible(item);
        if (item.keepRatio) {
            const float c = static_cast<float>(CrossOf(item.component));
            const float old = item.length;
            if (c != cross) {
                // The length follows the cross size: an item 100 long and 50 across in a layout 80
                // across becomes 160 long. The 60 gained is added to the excess, so the flexible
                // items give way for it.
                if (cross != 0.0f)
                    item.length = c != 0.0f ? item.length * cross / c : item.length * cross;
                else
                    item.length = item.length / c;
            }
            if (visible)
                excess += item.length - old;
        } else if (item.fixed) {
            item.length = FixedLength(item);
        } else if (visible) {
            flexSum += item.length;
        }
    }
    // The length left for the flexible items. In a layout of 400 with a fixed 100 and flexible 100
    // and 150, the excess is -50, the flexible sum 250 and the space 300, so the two become 120
    // and 180.
    const float freeSpace = std::max(flexSum - std::min(flexSum, excess), 0.0f);
    // Hidden flexible items are scaled too, though they are not in the sum, so they keep their
    // proportion to the others for when they are shown again.
    for (LayoutItem& item : mItems) {
        if (item.fixed || item.keepRatio)
            continue;
        // When no space is left, the lengths shrink to shares that add up to about 1 instead of to
        // zero. 100 and 150 become 0.4 and 0.6, and a later space of 300 turns them back into 120
        // and 180.
        if (flexSum >= 1.0f)
            item.length = freeSpace >= 1.0f ? item.length * freeSpace / flexSum : item.length / flexSum;
        else if (freeSpace >= 1.0f)
            item.length = item.length * freeSpace;
    }

    int position = 0;
    float total = 0.0f;
    float carry = 0.0f;
    for (LayoutItem& item : mItems) {
        SmartComponent* c = item.component;
        const float scale = c->GetScaleFactor();
        int size = 0;
        if (item.fixed && !item.keepRatio) {
            item.length = FixedLength(item);
            size = static_cast<int>(item.length);
        } else if (item.keepRatio) {
            size = static_cast<int>(item.length);
        } else {
            // The carry is what rounding has left over so far, which keeps the items ending where
            // the layout does. Three lengths of 33.33 become 33, 34 and 33, which makes 100.
            float s = std::round(item.length + carry);
            // The limits are unscaled and grow with the item's scale factor. The maximum is
            // applied last, so it wins over a larger minimum.
            s = std::max(s, static_cast<float>(item.minLength) * scale);
            s = std::min(s, static_cast<float>(item.maxLength) * scale);
            size = static_cast<int>(s);
        }
        // When an item was resized by itself, the caller passes false and every item keeps its own
        // cross size.
        const int crossSize = useLayoutCrossSize ? static_cast<int>(cross) : CrossOf(c);
        if (mHorizontal) {
            mLayoutComponent->PlaceChild(c, position, 0, size, crossSize);
            SetItemBounds(c, position, 0, size, crossSize);
        } else {
            mLayoutComponent->PlaceChild(c, 0, position, crossSize, size);
            SetItemBounds(c, 0, position, crossSize, size);
        }
        // A hidden item gets a place but does not move the position on, so the next item starts at
        // the same point.
        if (IsItemVisible(item)) {
            total += item.length;
            position += MainOf(c);
            // item.length keeps its unlimited value, so the carry also passes on what a limit
            // changed. A length of 20 held at 50 leaves -30, which the next flexible item gives
            // up.
            carry = total - static_cast<float>(position);
        }
    }
    mUpdating = wasUpdating;
}

void Layout::ResizeLayout(SmartComponent* component)
{
    // The argument is only tested for null; the whole layout is arranged, whichever component it
    // names.
    if (mLayoutComponent == nullptr || component == nullptr)
        return;
    // The items and the layout report their new sizes while this runs, and the flag makes
    // onSmartComponentResized ignore those from the items.
    const bool wasResizing = mResizing;
    mResizing = true;
    SmartComponent* lc = mLayoutComponent;
    if (mHorizontal) {
        const int width = GetLayoutWidth();
        // -1 marks that no visible item was found; the layout then keeps its present height.
        int height = -1;
        for (const LayoutItem& item : mItems)
            if (item.component->isVisible())
                height = std::max(height, item.component->getHeight());
        if (height < 0)
            height = lc->getHeight();
        lc->ADrawable::SetBounds({0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
        // Items keep their widths and are set end to end: widths of 100, a hidden 60 and 80 start
        // at 0, 100 and 100.
        int x = 0;
        for (const LayoutItem& item : mItems) {
            SmartComponent* c = item.component;
            lc->PlaceChild(c, x, 0, c->getWidth(), lc->getHeight());
            SetItemBounds(c, x, 0, c->getWidth(), lc->getHeight());
            if (IsItemVisible(item)) {
                x += c->getWidth();
                CLog::Log("gui", kLogInfo, "update width of layout ", x, " by adding component ",
                          c->GetComponentName());
            }
        }
        SetLayoutComponentSize(width, height);
    } else {
        // The same steps with the axes exchanged: heights add up and the widest visible item sets
        // the width.
        const int height = GetLayoutHeight();
        int width = -1;
        for (const LayoutItem& item : mItems)
            if (item.component->isVisible())
                width = std::max(width, item.component->getWidth());
        if (width < 0)
            width = lc->getWidth();
        lc->ADrawable::SetBounds({0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)});
        int y = 0;
        for (const LayoutItem& item : mItems) {
            SmartComponent* c = item.component;
            lc->PlaceChild(c, 0, y, lc->getWidth(), c->getHeight());
            SetItemBounds(c, 0, y, lc->getWidth(), c->getHeight());
            if (IsItemVisible(item)) {
                y += c->getHeight();
                CLog::Log("gui", kLogInfo, "update height of layout ", y, " by adding component ",
                          c->GetComponentName());
            }
        }
        SetLayoutComponentSize(width, height);
    }
    mResizing = wasResizing;
}

void Layout::SetItemBounds(SmartComponent* component, int x, int y, int width, int height)
{
    // Negative sizes are cut to zero, while the position is passed on unchanged.
    component->setBounds(x, y, std::max(width, 0), std::max(height, 0));
}

void Layout::SetLayoutComponentSize(int width, int height)
{
    if (mLayoutComponent == nullptr)
        return;
    // A vertical layout with a fixed height of 1 or more keeps the size it has, its width
    // included.
    if (mHorizontal || mFixedHeight < 1)
        mLayoutComponent->SetComponentSize(std::max(width, 0), std::max(height, 0));
}

int Layout::GetLayoutHeight()
{
    // A negative value means that the height is not fixed, so even a fixed height of 0 is returned
    // as it is.
    if (mFixedHeight >= 0)
        return mFixedHeight;
    int result = 0;
    if (mHorizontal) {
        // Across the axis the tallest item counts, hidden ones included; along the axis only
        // visible items add up.
        for (const LayoutItem& item : mItems)
            result = std::max(result, item.component->getHeight());
        return result;
    }
    for (const LayoutItem& item : mItems)
        if (IsItemVisible(item))
            result += item.component->getHeight();
    // At least 1, so a layout whose items are all hidden does not shrink to nothing.
    return std::max(result, 1);
}

int Layout::GetLayoutWidth()
{
    // Mirrors GetLayoutHeight with the axes exchanged.
    if (mFixedWidth >= 0)
        return mFixedWidth;
    int result = 0;
    if (!mHorizontal) {
        for (const LayoutItem& item : mItems)
            result = std::max(result, item.component->getWidth());
        return result;
    }
    for (const LayoutItem& item : mItems)
        if (IsItemVisible(item))
            result += item.component->getWidth();
    return std::max(result, 1);
}

void Layout::onSmartComponentResized(SmartComponent* component)
{
    if (!mListenComps || component == nullptr)
        return;
    // Fixed lengths are refreshed before anything else. With force-update or never-resize the
    // item's present size is accepted; otherwise FixedLength brings back its declared size.
    for (LayoutItem& item : mItems)
        if (item.fixed)
            item.length = (item.forceUpdate || item.neverResize) ? static_cast<float>(MainOf(item.component))
                                                                 : FixedLength(item);
    if (component == mLayoutComponent) {
        UpdateLayout(true);
        // A fixed length is not a constant: resizing the layout itself makes the new size the
        // fixed one.
        if (mHorizontal && mFixedWidth >= 0) {
            mFixedWidth = mLayoutComponent->getWidth();
            return;
        }
        if (!mHorizontal && mFixedHeight >= 0) {
            mFixedHeight = mLayoutComponent->getHeight();
            return;
        }
        // Without a fixed length the layout returns to the length of its visible items. With only
        // fixed items of 100 and 80, a layout pulled out to 300 goes back to 180. The flag keeps
        // the callback from this size change from setting the size again.
        if (!mResizing) {
            mResizing = true;
            float sum = 0.0f;
            for (const LayoutItem& item : mItems)
                if (IsItemVisible(item))
                    sum += item.length;
            if (mHorizontal)
                mLayoutComponent->SetComponentSize(static_cast<int>(sum), mLayoutComponent->getHeight());
            else
                mLayoutComponent->SetComponentSize(mLayoutComponent->getWidth(), static_cast<int>(sum));
            mResizing = false;
        }
        return;
    }
    // Item sizes set by the layout itself come back here and must not be taken for a change from
    // outside.
    if (mUpdating || mResizing)
        return;
    LayoutItem* item = FindItem(component);
    if (item == nullptr)
        return;
    const float newSize = static_cast<float>(MainOf(component));
    const bool fixedMain = mHorizontal ? mFixedWidth >= 0 : mFixedHeight >= 0;
    if (fixedMain) {
        float sum = 0.0f;
        for (const LayoutItem& i : mItems)
            sum += i.length;
        // The item may grow until 1 is left for all the others together, and it cannot fall below
        // zero.
        const float d = std::max(std::min(newSize, sum - 1.0f), 0.0f);
        const float old = item->length;
        item->length += d - old;
        // The other flexible items pay for the change in proportion to their lengths. With 100,
        // 100 and 200, growing the first to 160 takes 20 from the second and 40 from the third,
        // and the sum stays 400. The test avoids dividing by zero when nothing else has a length.
        if (sum - old != 0.0f)
            for (LayoutItem& other : mItems)
                if (&other != item && !other.fixed)
                    other.length -= other.length * (d - old) / (sum - old);
        UpdateLayout(false);
    } else {
        // With a free length the neighbours keep their sizes, and ResizeLayout below lets the
        // layout grow or shrink instead.
        item->length = newSize;
    }
    ResizeLayout(component);
}

bool Layout::onSmartComponentVisibilityRequested(SmartComponent* component, bool visible)
{
    // The requested state is noted before the new arrangement, because the component itself
    // changes only after this method has answered.
    mRequested.Note(component, visible);
    // With a tabbed group the arrangement waits for the group's signal to "resize-end".
    if (mTabbedGroup == nullptr && mListenComps)
        onSmartComponentResized(component);
    // The layout only follows visibility and does not hold a request back.
    return true;
}

void Layout::onSmartComponentDeleted(SmartComponent* component)
{
    // The remembered request goes with the component, so its pointer is not kept as a key after
    // the deletion.
    mRequested.Forget(component);
    if (component == mLayoutComponent)
        return;
    mItems.clear();
    mLayoutComponent = nullptr;
}

}  // namespace Korvane::JuceKorvaneLib
