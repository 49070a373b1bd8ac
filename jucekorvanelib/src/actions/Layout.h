#pragma once
// The "layout" action: arranges the direct children of one component in a
// row or a column. Items are fixed, flexible (they share the free space in
// proportion to their lengths), bounded, or keep their aspect ratio; the
// layout follows size and visibility changes of its items and of its layout
// component. It is the base of the animated layouts, which override its
// placement operations.
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class TabbedGroup;

struct LayoutItem
{
    SmartComponent* component = nullptr;
    bool fixed = false;
    bool keepRatio = false;
    bool forceUpdate = false;
    bool neverResize = false;
    int32_t minLength = 0;
    int32_t maxLength = INT32_MAX;
    float length = 0.0f;
};

struct LayoutAttribute
{
    SmartComponent* layoutComponent = nullptr;
    std::vector<LayoutItem> items;
    TabbedGroup* tabbedGroup = nullptr;
    bool horizontal = false;
    bool listenComps = true;
    bool fitToScreen = false;
    int32_t fixedHeight = -1;
    int32_t fixedWidth = -1;
};

class Layout : public ISmartComponentListener, public Slots
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);
    static LayoutAttribute GetLayoutAttribute(const XmlNode* node, SShared& shared);

    Layout(const std::string& title, LayoutAttribute attributes);
    ~Layout() override = default;

    void onSmartComponentResized(SmartComponent* component) override;
    bool onSmartComponentVisibilityRequested(SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void onAllGUILoaded() override;

    // Proportional pass.
    virtual void UpdateLayout(bool useLayoutCrossSize);
    // Stacking pass.
    virtual void ResizeLayout(SmartComponent* component);
    virtual void SetItemBounds(SmartComponent* component, int x, int y, int width, int height);
    virtual void SetLayoutComponentSize(int width, int height);
    virtual int GetLayoutHeight();
    virtual int GetLayoutWidth();

    SmartComponent* GetLayoutComponent() const { return mLayoutComponent; }
    const std::vector<LayoutItem>& GetItems() const { return mItems; }
    bool IsHorizontal() const { return mHorizontal; }
    int32_t GetFixedWidth() const { return mFixedWidth; }
    int32_t GetFixedHeight() const { return mFixedHeight; }

protected:
    int MainOf(const SmartComponent* c) const { return mHorizontal ? c->getWidth() : c->getHeight(); }
    int CrossOf(const SmartComponent* c) const { return mHorizontal ? c->getHeight() : c->getWidth(); }
    bool IsItemVisible(const LayoutItem& item) const { return mRequested.Get(item.component); }
    // A fixed item's length: its current main size when it never resizes,
    // else the scale times its unscaled main size.
    float FixedLength(const LayoutItem& item) const;
    LayoutItem* FindItem(const SmartComponent* component);
    int IndexOfName(const SmartComponent* component) const;

    bool mInitialising = false;
    bool mHorizontal = false;
    int32_t mFixedHeight = -1;
    int32_t mFixedWidth = -1;
    bool mListenComps = true;
    bool mUpdating = false;
    bool mResizing = false;
    bool mFitToScreen = false;
    SmartComponent* mLayoutComponent = nullptr;
    std::vector<LayoutItem> mItems;
    TabbedGroup* mTabbedGroup = nullptr;
    Actions::RequestedVisibility mRequested;
};

}  // namespace Korvane::JuceKorvaneLib
