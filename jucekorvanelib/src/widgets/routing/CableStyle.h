#pragma once
// One patch cable: a rope of 40 simulated points hung between two ends,
// pulled down by gravity, held together by springs between neighbours and
// pushed away by the mouse pointer (the "finger"), drawn as a shaded tube.
// The owner (the cable manager) shares one set of physical parameters with
// all its cables, steps them on its timer and repaints only the areas a
// visible movement touched.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <juce_graphics/juce_graphics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

// The rope parameters a cable manager reads from its element and shares
// with its cables.
struct CablePhysics
{
    double gravity = 500.0;
    double springDamping = 2.0;
    double airDamping = 0.04;
    double springStrength = 15.0;
    double deltaTime = 0.01;
    double mass = 0.01;
    bool fingerActive = true;
    double fingerX = -40.0;
    double fingerY = -40.0;
    double fingerStrength = 50.0;
    double fingerSize = 20.0;
    double cableTension = 1.3;
    double parallaxAmount = 0.0;
    double parallaxCentreX = 0.0;
    double parallaxCentreY = 0.0;
};
using CablePhysicsParams = CablePhysics;

class CableRope;

// The component of one cable: the rope's state and its tube drawing. The
// rope record that holds it (CableRope) runs the simulation.
class CableStyle : public DeclarativeUI::SmartComponent
{
public:
    static constexpr std::size_t kPointCount = 40;
    // Sub-steps of one call: one per 10 ms, at least 1 and at most this.
    static constexpr int kMaxSubSteps = 100;

    struct RopePoint
    {
        double forceX = 0, forceY = 0;
        double accelerationX = 0, accelerationY = 0;
        double gravityFactor = 1;
        double bending = 0;
        double x = 0, y = 0;
        double sagWeight = 0;
        double velocityX = 0, velocityY = 0;
        double mass = 0, inverseMass = 0;
        bool movable = true;
        RopePoint* previous = nullptr;
        RopePoint* next = nullptr;
    };

    // Transparent shades, zeroed screen points and no rope yet.
    CableStyle(const std::string& name, CablePhysics* physics);
    ~CableStyle() override;

    void SetPressed(bool pressed) { mPressed = pressed; }
    bool IsPressed() const { return mPressed; }
    void SetThickness(int thickness) { mThickness = thickness; }
    int GetThickness() const { return mThickness; }
    float GetOpacity() const { return mOpacity; }
    // The rope length the simulation holds (the distance between the ends
    // while a drag carries the free end).
    void SetLength(double length) { mLength = length; }
    double GetLength() const { return mLength; }
    std::vector<RopePoint>& GetPoints() { return mPoints; }
    const std::vector<RopePoint>& GetPoints() const { return mPoints; }
    const std::array<juce::Point<int>, kPointCount>& GetScreenPoints() const { return mScreenPoints; }
    const juce::Path& GetPath() const { return mPath; }
    juce::Colour GetShade(int index) const { return mShades[static_cast<std::size_t>(index)]; }
    // The areas the last path rebuild repainted (component coordinates).
    const juce::RectangleList<int>& GetLastRepaintArea() const { return mLastRepaint; }
    juce::Point<double> ReferencePosition(const RopePoint& p) const;

    // ---- SmartComponent ----
    void PaintContent(juce::Graphics& g) override;
    // The width a cable is given is its thickness, not its size.
    void SetComponentWidth(int w) override { mThickness = w; }
    bool hitTest(int, int) override { return false; }

private:
    friend class CableRope;

    void BuildStrokes(float pixelScale);

    std::array<juce::Colour, 256> mShades{};
    int mThickness = 5;
    std::array<juce::Point<int>, kPointCount> mScreenPoints{};
    juce::Path mPath;
    int32_t mLastTime = 0;
    int32_t mLastFarTime = 0;
    bool mTimed = false;
    std::vector<RopePoint> mPoints;
    CablePhysics* mPhysics = nullptr;
    bool mPressed = false;
    float mOpacity = 0.8f;
    double mLength = 0.0;
    juce::Point<int> mStart, mEnd;
    juce::RectangleList<int> mLastRepaint;
    std::vector<juce::Path> mStrokes;
    int mStrokesThickness = -1;
    float mStrokesScale = 0.0f;  // the physical pixel scale the strokes were outlined at
    bool mStrokesValid = false;
};

// One cable as its manager keeps it: the point count and the cable's
// component, with the rope's simulation.
class CableRope
{
public:
    CableRope(const std::string& name, int startX, int startY, int endX, int endY, CablePhysics* physics);
    ~CableRope();
    CableRope(const CableRope&) = delete;
    CableRope& operator=(const CableRope&) = delete;

    // Rebuilds the rope on the straight line between the two ends.
    void Init(int startX, int startY, int endX, int endY);
    // The ends the manager gives: a rope already between these ends is kept
    // (it keeps swinging), another one is rebuilt.
    void SetEndpoints(juce::Point<int> start, juce::Point<int> end);
    // The shade table: 256 steps from the shadow (0) to the highlight (255).
    void SetColour(juce::Colour colour);
    // Advances the rope to `nowMs`; answers the number of sub-steps run.
    int Simulate(int32_t nowMs);
    // Rebuilds the path and repaints the touched area after a visible
    // movement; answers whether it did.
    bool UpdateIfMoved();

    std::size_t GetPointCount() const { return mPointCount; }
    CableStyle& GetCable() { return mCable; }
    const CableStyle& GetCable() const { return mCable; }

private:
    void ForcePass(CableStyle::RopePoint& p);
    void UpdatePath();

    std::size_t mPointCount = CableStyle::kPointCount;
    CableStyle mCable;
};

}  // namespace Korvane::JuceKorvaneLib
