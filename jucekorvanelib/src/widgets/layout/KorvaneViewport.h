#pragma once
// A viewport whose listeners hear every change of the visible area, whose
// wheel scrolling can be switched off, whose wheel handler hands what it does
// not use to the parent, and whose two scrollbars can be given placements
// (the vertical one's top and length, the horizontal one's left and length).
#include <optional>
#include <set>
#include <utility>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Korvane::JuceKorvaneLib {

class KorvaneViewport : public juce::Viewport
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void VisibleAreaChanged(const juce::Rectangle<int>& area) = 0;
    };

    explicit KorvaneViewport(const juce::String& name = {});
    ~KorvaneViewport() override;

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }

    void SetWheelScrollEnabled(bool on) { mWheelScrollEnabled = on; }
    bool IsWheelScrollEnabled() const { return mWheelScrollEnabled; }

    // The toolkit's scrollbar switches, with the scroll-without-bar flags
    // kept where the wheel can read them; lays the viewport out again only
    // when the shown scrollbars change.
    void SetScrollBars(bool showVertical, bool showHorizontal, bool scrollWithoutBarV, bool scrollWithoutBarH);
    bool CanScrollVertically();
    bool CanScrollHorizontally();
    bool IsScrollingWithoutBarAllowedV() const { return mWithoutBarV; }
    bool IsScrollingWithoutBarAllowedH() const { return mWithoutBarH; }
    // The step of a wheel notch (16 pixels unless changed).
    void SetSingleStepSizes(int x, int y);
    int GetSingleStepX() const { return mStepX; }
    int GetSingleStepY() const { return mStepY; }

    // Placements of the scrollbars; unset, they lie along the visible area.
    void SetVerticalScrollBarPlacement(int top, int length);
    void SetHorizontalScrollBarPlacement(int left, int length);
    void ClearScrollBarPlacements();
    std::optional<std::pair<int, int>> GetVerticalScrollBarPlacement() const { return mVerticalPlacement; }
    std::optional<std::pair<int, int>> GetHorizontalScrollBarPlacement() const { return mHorizontalPlacement; }

    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibleAreaChanged(const juce::Rectangle<int>& area) override;

private:
    // Puts each placed scrollbar back where its placement says whenever the
    // viewport's own layout moves it.
    class BarPlacer : public juce::ComponentListener
    {
    public:
        explicit BarPlacer(KorvaneViewport& owner) : mOwner(owner) {}
        void componentMovedOrResized(juce::Component& bar, bool, bool) override { mOwner.PlaceBar(bar); }
        void componentVisibilityChanged(juce::Component& bar) override { mOwner.PlaceBar(bar); }

    private:
        KorvaneViewport& mOwner;
    };

    void PlaceBar(juce::Component& bar);
    void PlaceBars();
    void PassToParent(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);

    std::set<IListener*> mListeners;
    bool mWheelScrollEnabled = true;
    bool mWithoutBarV = false;
    bool mWithoutBarH = false;
    int mStepX = 16;
    int mStepY = 16;
    std::optional<std::pair<int, int>> mVerticalPlacement;
    std::optional<std::pair<int, int>> mHorizontalPlacement;
    BarPlacer mPlacer{*this};
    bool mPlacing = false;
};

}  // namespace Korvane::JuceKorvaneLib
