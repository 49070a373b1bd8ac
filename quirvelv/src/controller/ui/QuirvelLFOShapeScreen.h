#pragma once
// The waveform display of the LFO page: the shape chosen by "Shape" drawn as
// a thick line across the width, a centre line, an optional gradient between
// the curve and the centre line and a dot that follows the LFO's phase. A
// vertical drag changes the amplitude (600 pixels span the range, after a
// 15-pixel dead zone). The user shape (index 8) is drawn by the LFO's step
// shaper, which this screen does not hold: it shows no curve for it, only
// the centre line and a dot at the value the LFO reports.
//
// The message thread stores scalars (atomics) and the rebuild flag, and
// hands the shape tables, made on resize, over under a short lock; the
// displayed curve, its strip and its fill polygon belong to the OpenGL pass.
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SShared;
}

namespace Korvane::JuceKorvaneLib {

class QuirvelLFOShapeScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : std::size_t { kShape, kPhaseFeedback, kValueFeedback, kAmplitude, kAmplitudeControl, kRoleCount };
    static constexpr int kShapeCount = 8;
    // The "Shape" index of the user shape; larger indexes show it too.
    static constexpr int kUserShape = 8;
    static constexpr int kDeadZone = 15;
    static constexpr float kDragStep = 1.0f / 600.0f;

    QuirvelLFOShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const DeclarativeUI::ParamList& params);
    ~QuirvelLFOShapeScreen() override;

    static QuirvelLFOShapeScreen* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    // The role names in role order.
    static const std::vector<std::string>& RoleNames();

    void UpdateViewFromModel(int paramId) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void RenderOpenGLContent() override;
    // Everything it shows is drawn by the OpenGL pass, which the painted
    // layer lies over: that layer stays empty.
    void PaintContent(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // The shape tables of the current width (a copy, taken under the lock).
    std::array<std::vector<float>, kShapeCount> GetTables() const;
    // Rebuilds the curve, strip and polygon when flagged (the OpenGL pass
    // does it per frame; tests call it with no pass running).
    void RebuildIfNeeded();
    const std::vector<float>& GetCurve() const { return mCurve; }
    const std::vector<float>& GetLineStrip() const { return mLineStrip; }
    const std::vector<float>& GetFillPolygon() const { return mFillPolygon; }
    // Where the phase dot goes (drawing coordinates, y upwards); none at
    // phase 0 or with an empty curve.
    std::optional<juce::Point<float>> GetPhaseDot() const;

    int GetShape() const { return static_cast<int>(mShape.load()); }
    float GetWarp() const { return mWarp.load(); }
    float GetPhaseOffset() const { return mPhaseOffset.load(); }
    float GetDisplayAmplitude() const { return mDisplayAmplitude.load(); }
    // Whether the phase dot follows the reported value (the random shapes
    // and the user shape).
    bool IsRandomShape() const { return mRandom.load() > 0.0f; }
    bool IsDragging() const { return mDragging.load(); }
    bool NeedsRebuild() const { return mNeedsRebuild.load(); }
    float GetLineThickness() const { return mLineThickness; }
    float GetFillAlphaAmount() const { return mFillAlphaAmount; }
    bool DrawsFill() const { return mDrawFill; }
    float GetBandOffset() const { return mBandOffset.load(); }
    float GetBandHeight() const { return mBandHeight.load(); }
    // Repaints asked for since construction (the OpenGL repaint requests).
    int GetRepaintCount() const { return mRepaints; }

private:
    void Repaint();
    void SelectShape(float index);
    float RenderScale() const;

    std::atomic<float> mShape{0.0f};
    std::atomic<float> mWarp{0.5f};
    std::atomic<float> mRandom{0.0f};
    std::atomic<float> mPhase{0.0f};
    std::atomic<float> mValueFeedback{0.0f};
    std::atomic<float> mPhaseOffset{0.0f};
    std::atomic<float> mDisplayAmplitude{1.0f};

    // Written on resize, read by the rebuild: handed over under the lock.
    mutable std::mutex mTablesLock;
    std::array<std::vector<float>, kShapeCount> mTables;

    // The OpenGL pass's own.
    std::vector<float> mCurve;
    std::vector<float> mLineStrip;
    std::vector<float> mFillPolygon;

    bool mDrawFill = true;
    std::atomic<bool> mDragging{false};
    bool mDragStarted = false;
    std::atomic<float> mBandOffset{0.0f};
    std::atomic<float> mBandHeight{0.0f};
    std::atomic<int> mWidth{0};
    std::atomic<int> mHeight{0};
    float mLineThickness = 3.0f;
    float mFillAlphaAmount = 0.3f;
    std::atomic<bool> mNeedsRebuild{true};
    juce::Point<int> mLastPoint;
    int mRepaints = 0;
};

}  // namespace Korvane::JuceKorvaneLib
