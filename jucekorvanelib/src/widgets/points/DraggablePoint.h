#pragma once
// The round or square handle that editors put on their curves, envelopes and
// paths, and the mix-in base of the editors that own such handles. A point
// never moves itself: it reports its gestures to its owner with the centre
// the gesture asks for, and the owner places it.
#include <cstdint>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
}

class DraggablePoint : public DeclarativeUI::SmartComponent, public juce::Timer
{
public:
    // The point look that an owner reads from its own element.
    struct PointStyle
    {
        int32_t shape = 0;  // 0 circle, 1 square
        bool fill = false;
        uint32_t colour = 0xFFFFFFFFu;
        uint32_t fillColour = 0x00FFFFFFu;  // 0x00FFFFFF: the point colour
        uint32_t ringColour = 0x00FFFFFFu;  // 0x00FFFFFF: the point colour
        bool ring = false;
        std::string imagePath;
        bool showImage = false;
        bool showOnlyOnHover = false;
        bool shadow = false;
        uint32_t shadowColour = 0xFF000000u;
        float shadowSize = 0.0f;
        float shadowX = 0.0f;
        float shadowY = 0.0f;
        float borderThickness = 2.0f;
        uint32_t dotColour = 0x00000000u;
        float dotSize = 0.0f;
        bool flatDesign = false;
    };

    // The widget that owns points; always also a SmartComponent, the points
    // being its children (their positions are in its coordinates).
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void PointDragged(DraggablePoint*, int /*index*/, juce::Point<int> /*centre*/,
                                  const juce::MouseEvent&) {}
        virtual void PointReleased(DraggablePoint*, int, juce::Point<int>, const juce::MouseEvent&) {}
        virtual void PointPressed(DraggablePoint*, int, juce::Point<int>, const juce::MouseEvent&) {}
        virtual void PointDoubleClicked(DraggablePoint*, int, const juce::MouseEvent&) {}
        virtual void PointEntered(DraggablePoint*, int, const juce::MouseEvent&) {}
        virtual void PointExited(DraggablePoint*, int, const juce::MouseEvent&) {}
        virtual void PointWheelMoved(DraggablePoint*, int, const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
        // How far to the right the owner's content reaches, as a fraction of
        // its width (the multi-envelope auto-zoom takes the largest).
        virtual float GetUsedWidthRatio() { return 0.0f; }
        // The query the auto-zoom action asks; the used width ratio unless an
        // owner answers it otherwise.
        virtual float GetLastPointPosition() { return GetUsedWidthRatio(); }

        // Reads the point look from the owner's element (then its style).
        void InitFromXML(const XmlNode* node, DeclarativeUI::SShared& shared);

        PointStyle mPointStyle;
    };

    static constexpr int kBaseSize = 26;
    static constexpr float kRestRatio = 10.400001f;  // rest diameter at scale 1
    static constexpr float kHoverRatio = 15.6f;
    static constexpr float kRingRatio = 23.4f;
    static constexpr int kTimerPeriodMs = 20;
    static constexpr int64_t kStepNs = 20'000'000;  // one pixel of hover growth per 20 ms
    static constexpr float kFineFactor = 0.25f;
    static constexpr uint8_t kIdleFillAlpha = 76;
    static constexpr uint8_t kHoverFillAlpha = 153;

    DraggablePoint(const std::string& name, Owner* owner = nullptr, int index = 0, int x = 0, int y = 0);
    ~DraggablePoint() override;

    void SetCentre(float x, float y);
    void SetCentreX(int x);
    void SetCentreY(int y);
    // The centre in owner coordinates (integer halving of the width).
    juce::Point<int> GetCentre() const;
    void ApplyPointStyle(const PointStyle& style);

    int GetIndex() const { return mIndex; }
    void SetIndex(int index) { mIndex = index; }
    Owner* GetOwner() const { return mOwner; }
    float GetDiameter() const { return mRadius; }
    bool IsGrowing() const { return mGrowing; }
    bool IsShrinking() const { return mShrinking; }
    // Whether the fill is drawn at the hover alpha (mouse over or dragging).
    bool IsHoverLook() const;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    bool hitTest(int x, int y) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void timerCallback() override;

    // Tests and owners force the hover look without a real mouse.
    void SetForcedHover(bool on) { mForcedHover = on; }
    // Starts the growth or shrink steps, counted from now, unless running.
    void StartHoverTimer();

    Owner* mOwner{};
    int mIndex{};
    int mDragOriginX = 0;  // centre at the last mouse-down; owners may re-anchor
    int mDragOriginY = 0;
    int mBaseSize = kBaseSize;
    float mRadius = 10.4f;  // drawn diameter (rest or hover size)
    float mBorderThickness = 2.0f;
    float mRingAlphaFactor = 0.6f;
    uint32_t mColour = 0;
    int32_t mShape = 0;
    bool mFill = false;
    uint32_t mFillColour = 0;
    bool mRing = false;
    uint32_t mRingColour = 0;
    bool mShowOnlyOnHover = false;
    bool mShowImage = false;
    bool mShadow = false;
    uint32_t mShadowColour = 0;
    float mShadowSize = 0.0f;
    float mShadowX = 0.0f;
    float mShadowY = 0.0f;
    uint32_t mDotColour = 0;
    float mDotSize = 0.0f;
    bool mFlatDesign = false;
    bool mGrowing = false;
    bool mShrinking = false;

private:
    juce::Point<int> Clamped(juce::Point<int> p) const;

    int64_t mLastStepNs = 0;
    bool mForcedHover = false;
};

}  // namespace Korvane::JuceKorvaneLib
