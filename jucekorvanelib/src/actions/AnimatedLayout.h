#pragma once
// Layouts whose placements glide: "animated-layout" moves its items to their
// new places over time; "component-animator" lays nothing out by itself and
// moves its items (between an initial and a final position, as fractions of
// the layout component's size) when its slot "animate" is called. Positions
// follow the elapsed time on the monotonic clock, linearly.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/actions/Layout.h"

namespace Korvane::JuceKorvaneLib {

class AnimatedLayout : public Layout, public juce::Timer
{
public:
    struct ItemAnimation
    {
        int32_t fromX = -1;
        int32_t fromY = -1;
        int32_t toX = -1;
        int32_t toY = -1;
        int32_t tickCount = -1;  // -1: finished
        int32_t itemIndex = -1;
        double elapsedMs = 0.0;
        int64_t lastTickNs = 0;
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    AnimatedLayout(const std::string& title, LayoutAttribute attributes);
    ~AnimatedLayout() override { stopTimer(); }

    bool onSmartComponentVisibilityRequested(SmartComponent* component, bool visible) override;
    void ResizeLayout(SmartComponent* component) override;
    void SetItemBounds(SmartComponent* component, int x, int y, int width, int height) override;
    void SetLayoutComponentSize(int width, int height) override;
    void timerCallback() override;

    const std::vector<ItemAnimation>& GetAnimations() const { return mAnimations; }
    int32_t GetTimeMs() const { return mTimeMs; }
    int32_t GetNbStep() const { return mNbStep; }

protected:
    // Reads the layout-wide "time-ms" and "nb-step" of the items; any child
    // other than "smartcomponent" fails with the given prefix.
    void ReadItemTimings(const XmlNode* node, const char* prefix, const char* location);
    // The recording pass then the placement pass of a stacking (items keep
    // their cross position and size).
    void StackItems(bool animate, const char* method);
    void StartMovement(const ItemAnimation& movement);
    void Advance(ItemAnimation& movement, int64_t now);
    int TickIntervalMs() const;

    int32_t mPendingWidth = -1;
    int32_t mPendingHeight = -1;
    int32_t mTimeMs = 500;
    int32_t mNbStep = 10;
    std::vector<ItemAnimation> mAnimations;
};

class ComponentAnimator : public AnimatedLayout
{
public:
    struct ItemPositions
    {
        float initialX = 0.0f;
        float initialY = 0.0f;
        float finalX = 0.0f;
        float finalY = 0.0f;
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    ComponentAnimator(const std::string& title, LayoutAttribute attributes);

    void UpdateLayout(bool) override {}
    void ResizeLayout(SmartComponent*) override {}
    void SetItemBounds(SmartComponent* component, int x, int y, int width, int height) override
    {
        Layout::SetItemBounds(component, x, y, width, height);
    }
    int GetLayoutHeight() override { return mLayoutComponent != nullptr ? mLayoutComponent->getHeight() : 0; }
    int GetLayoutWidth() override { return mLayoutComponent != nullptr ? mLayoutComponent->getWidth() : 0; }

    void AnimateLayout();
    void AnimateItem(SmartComponent* component, int x, int y, int width, int height);
    void SetItemAnimation(const std::string& title, int32_t timeMs, int32_t nbStep, const ItemPositions& positions);

private:
    std::map<std::string, ItemPositions> mPositions;
};

}  // namespace Korvane::JuceKorvaneLib
