#pragma once
// The translucent layer a running tutorial lays over the editor: it darkens
// everything except the zones and components the screen points at, traces
// their outline in the focus colour, draws a badge with each labelled
// zone's id and, while the pointer rests on such a zone, its tooltips.
// Clicks inside the highlighted places reach the widgets below; the layer
// swallows the others. The geometry is recomputed on demand (a flag read
// by the next frame or paint) or at once for scrolling, new zones and hover
// changes.
#include <atomic>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/Tutorials/TutorialModel.h"
#include "jucekorvanelib/widgets/panels/OpenGLRenderedSmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class ZoomableComponent;

class TutoFocusComponent : public OpenGLRenderedSmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kSource = "jucekorvanelib/src/Tutorials/TutoFocusComponent";
    using Polyline = std::vector<juce::Point<float>>;

    TutoFocusComponent(const std::string& name, DeclarativeUI::SShared& shared);
    ~TutoFocusComponent() override;
    // "tuto_focus_component": "focus-color" and "viewport".
    static TutoFocusComponent* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // ---- the action's operations ----
    void SetZones(const std::vector<TutoZone>& zones);
    void SetTooltips(const TutoTooltipMap& tooltips);
    void SetFocusedComponents(const std::set<DeclarativeUI::SmartComponent*>& components);
    // Listens to every popup and window below the editor's root.
    void WatchTopLevelComponents();
    // Hides every watched popup or window that is visible.
    void HideVisibleTopLevelComponents();

    // ---- geometry ----
    void Recompute();
    void RescaleZones();
    void AddHole(juce::Rectangle<int> rect);

    // ---- toolkit and base ----
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    bool hitTest(int x, int y) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    // A recompute asked for since the last one runs before the next frame.
    void BeforeRender() override;
    // The shade (the overlay's area less its holes, in the dim colour) and
    // the outline of the holes in the focus colour.
    void PaintShadeAndOutline(juce::Graphics& g) const;

    // ---- listened components ----
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentMoved(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentLayoutChanged(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // ---- state ----
    const juce::RectangleList<int>& GetHoles() const { return mHoles; }
    const juce::RectangleList<int>& GetShade() const { return mShade; }
    const std::vector<Polyline>& GetOutline() const { return mOutline; }
    const std::vector<TutoZone>& GetZones() const { return mZones; }
    const TutoTooltipMap& GetTooltips() const { return mTooltips; }
    const std::set<DeclarativeUI::SmartComponent*>& GetFocusedComponents() const { return mFocusedComponents; }
    const std::set<DeclarativeUI::SmartComponent*>& GetTopLevelComponents() const { return mTopLevelComponents; }
    juce::Colour GetFocusColour() const { return mFocusColour; }
    juce::Colour GetTextColour() const { return mTextColour; }
    juce::Colour GetDimColour() const { return mDimColour; }
    void SetFocusColour(juce::Colour c);
    bool IsHovering() const { return mHovering; }
    bool IsHoverFrozen() const { return mHoverFrozen; }
    const std::string& GetHoveredZoneId() const { return mHoveredZoneId; }
    float GetBadgeSize() const { return mBadgeSize; }
    bool NeedsRecompute() const { return mNeedsRecompute.load(); }
    // The clusters whose outline fell back to their rectangles at the last
    // recompute.
    int GetOutlineFallbacks() const { return mOutlineFallbacks; }
    ZoomableComponent* GetViewportComponent() const { return mViewport; }

private:
    void AdjustZonesToReference(std::vector<TutoZone>& entries, bool addContentOffset);
    // Recomputes when asked for: at once on the message thread, else posted to it.
    void RecomputeIfDue();
    void RequestRecompute();
    void LayoutTooltip(TutoTooltip& tooltip, const TutoZone& zone);

    DeclarativeUI::SShared& mShared;
    juce::Colour mFocusColour{0xffffff00};
    juce::Colour mDimColour{0x64000000};
    juce::Colour mTextColour{0xff000000};
    juce::Colour mKeyboardColour;
    std::string mFontName = "Inter-Regular.ttf";
    juce::Font mFont;
    float mBadgeSize = 40.0f;
    float mTooltipFontSize = 34.0f;
    float mLastScale = 1.0f;
    int mLastScrollY = 0;
    std::atomic<bool> mNeedsRecompute{false};
    std::atomic<bool> mRecomputePosted{false};
    bool mHovering = false;
    bool mHoverFrozen = false;
    std::string mHoveredZoneId;
    std::vector<TutoZone> mZones;
    TutoTooltipMap mTooltips;
    std::set<DeclarativeUI::SmartComponent*> mFocusedComponents;
    std::set<DeclarativeUI::SmartComponent*> mTopLevelComponents;
    std::unordered_map<std::string, juce::Component*> mReferenceCache;
    juce::RectangleList<int> mHoles;
    juce::RectangleList<int> mShade;
    std::vector<Polyline> mOutline;
    int mOutlineFallbacks = 0;
    ZoomableComponent* mViewport = nullptr;
    DeclarativeUI::SmartComponent* mSidePanelTabs = nullptr;
    DeclarativeUI::SmartComponent* mKeyboard = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib
