#pragma once
// One frame of the wavetable loaded in a slot of a sample memory, as a thick
// curve drawn in the OpenGL pass and optionally filled down to its base. The
// frame follows "wt-pos" (interpolated between the two frames around it
// when morphing, else jumping from frame to frame); a vertical drag edits
// "wt-pos-cont".
//
// Threads: parameter, sample and mouse notifications (message thread) store
// scalars in atomics and rebuild the resampled frames under a short lock;
// the OpenGL pass rebuilds the curve and its fill only when the geometry is
// marked dirty, from a copy of the frames taken under that lock.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/routing/StateColour.h"
#include "jucekorvanelib/widgets/samples/MultiSampleMemory.h"

namespace Korvane::PluginCommon {

class WTFrameVisualizer : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                          public JuceKorvaneLib::DeclarativeUI::IViewControlledWithParamList,
                          public JuceKorvaneLib::MultiSampleMemory::Listener
{
public:
    static constexpr std::size_t kFrameSize = 2048;
    enum Param : std::size_t { kWtPos = 0, kWtPosCont = 1, kMorph = 2 };
    enum class FillMode { None = 0, Plain = 1, Gradient = 2 };

    static const std::vector<std::string>& ExpectedNames();

    WTFrameVisualizer(const std::string& name, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                      const JuceKorvaneLib::DeclarativeUI::ParamList& params, JuceKorvaneLib::MultiSampleMemory* memory,
                      uint64_t listenSlot);
    ~WTFrameVisualizer() override;

    // ---- SmartComponent ----
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode,
                              JuceKorvaneLib::DeclarativeUI::SShared& shared) override;
    const JuceKorvaneLib::AttributeDescriptionMap& GetAttributeDescriptions() const override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void RenderOpenGLContent() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

    // ---- MultiSampleMemory::Listener ----
    void OnSampleChanged(uint64_t slot) override;

    // ---- what the warped view replaces ----
    // The normalized horizontal sampling positions, one per curve point.
    virtual void ComputeXPositions(std::vector<float>& xs);
    // Where the curve and its fill are drawn, in component pixels (y up).
    virtual juce::Rectangle<float> GetCurveBounds() const;
    // The curve: x the point index, y the sample value.
    virtual void ComputeCurvePoints(std::vector<juce::Point<float>>& points);

    // Resamples every frame of the slot to the point count (message thread).
    void RebuildFrameCurves();
    // Rebuilds the curve strip and the fill polygon when the geometry is
    // marked dirty (the OpenGL pass; the tests and the bench call it alone).
    // Nothing is built before the first layout.
    void PrepareGeometry();

    // The curve strip and the fill polygon of the last PrepareGeometry.
    const std::vector<float>& GetCurveStrip() const { return mCurveStrip; }
    const std::vector<float>& GetFillPolygon() const { return mFillPolygon; }
    const std::vector<juce::Point<float>>& GetCurvePoints() const { return mPoints; }
    uint64_t GetPointCount() const { return mPointCount.load(); }
    uint64_t GetFrameCount() const;
    float GetPosition() const { return mPosition.load(); }
    bool IsMorphing() const { return mMorph.load(); }
    bool IsGeometryDirty() const { return mGeometryDirty.load(); }
    FillMode GetFillMode() const { return mFillMode.load(); }
    void SetFillMode(FillMode mode);
    float GetCurveThickness() const { return mCurveThickness.load(); }
    void SetCurveThickness(float thickness);
    bool IsUnipolarFill() const { return mUnipolarFill.load(); }
    void SetUnipolarFill(bool on);
    JuceKorvaneLib::StateColour& GetCurveColour() { return mCurveColour; }
    JuceKorvaneLib::StateColour& GetFillColour() { return mFillColour; }

    static FillMode ParseFillMode(const std::string& text, FillMode current);

protected:
    // Marks the curve to be rebuilt and asks for a frame.
    void MarkGeometryDirty();
    void RequestFrame();

    JuceKorvaneLib::MultiSampleMemory* SampleMemory() const { return mMemory; }

    // Frames resampled to the point count; guarded by mFramesMutex.
    mutable std::mutex mFramesMutex;
    std::vector<std::vector<float>> mFrames;
    // The render pass's own copy of the frames, refreshed when they change.
    std::vector<std::vector<float>> mRenderFrames;
    std::atomic<uint64_t> mFramesVersion{0};
    uint64_t mRenderFramesVersion = ~uint64_t{0};

    std::atomic<uint64_t> mPointCount{1};
    std::atomic<bool> mGeometryDirty{true};
    std::atomic<bool> mXPositionsDirty{false};
    std::atomic<bool> mLaidOut{false};
    std::vector<float> mXPositions;
    std::atomic<float> mPosition{0.0f};
    std::atomic<bool> mMorph{false};

    std::vector<juce::Point<float>> mPoints;
    std::vector<float> mCurveStrip;
    std::vector<float> mFillPolygon;

    JuceKorvaneLib::StateColour mCurveColour{juce::Colour(0xffffffffu)};
    std::atomic<float> mCurveThickness{3.0f};
    JuceKorvaneLib::StateColour mFillColour{juce::Colour(0xffffffffu)};
    std::atomic<FillMode> mFillMode{FillMode::Gradient};
    std::atomic<bool> mUnipolarFill{false};
    juce::Point<float> mLastMouse;

private:
    void DrawFill(juce::Rectangle<float> bounds, float base);
};

}  // namespace Korvane::PluginCommon
