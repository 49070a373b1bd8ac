#pragma once
// The sample view of the sample and granular oscillator: the waveform of one
// slot normalized to its peak, bright inside the trim range and dim outside,
// the loop and its crossfade, the start position and the grains the engine
// plays (from its feedback block); the view zooms to the trim range, and a
// horizontal drag moves the start position.
//
// Threads: the notifications store the values in atomics and the grains
// under a short lock, and mark what changed; the OpenGL pass rebuilds the
// regions, the marker and the grain positions only when marked.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/widgets/samples/ISampleViewer.h"

namespace Korvane::PluginCommon {

class SampleGranularVisualizer : public JuceKorvaneLib::SampleViewer,
                                 public JuceKorvaneLib::DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Param : std::size_t {
        kTrimStart = 0, kTrimEnd, kLoopStart, kLoopEnd, kLoopOn, kLoopCrossfade, kLoopMode, kStartPos, kStartPosCont,
        kEditMode, kGrainsFeedback, kReverse, kGranularOn, kDisplayedSlot
    };
    static constexpr std::size_t kMaxGrains = 20;
    // The count, the 20 grains' slots and their positions.
    static constexpr int32_t kGrainBlockSize = 4 + 2 * 4 * static_cast<int32_t>(kMaxGrains);

    static const std::vector<std::string>& ExpectedNames();

    SampleGranularVisualizer(const std::string& name, JuceKorvaneLib::MultiSampleMemory* memory, uint64_t listenSlot,
                             JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                             const JuceKorvaneLib::DeclarativeUI::ParamList& params);
    ~SampleGranularVisualizer() override;

    // ---- SmartComponent ----
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode,
                              JuceKorvaneLib::DeclarativeUI::SShared& shared) override;
    const JuceKorvaneLib::AttributeDescriptionMap& GetAttributeDescriptions() const override;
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

    // ---- sample views ----
    void OnSampleChanged(uint64_t slot) override;
    void BuildGeometry(const JuceKorvaneLib::SampleSlotData& record, uint64_t frames) override;
    void DrawBackground() override;
    void DrawOverlay() override;
    void FillColour() override;
    void MarkDirty() override;

    // Rebuilds what is marked: positions, loop region, grain positions
    // (the OpenGL pass; the tests call it alone).
    void UpdateDrawingData();

    float GetGain() const { return mGain.load(); }
    juce::Rectangle<float> GetTrimRect() const { return mTrimRect; }
    juce::Rectangle<float> GetLoopRect() const { return mLoopRect; }
    const std::vector<juce::Point<float>>& GetCrossfade() const { return mCrossfade; }
    float GetStartMarkerX() const { return mMarkerX; }
    const std::vector<float>& GetGrainXs() const { return mGrainXs; }
    uint32_t GetGrainCount() const;
    bool IsShown() const;

    juce::Colour GetMarkerColourAttribute() const { return mMarkerColour; }
    void SetMarkerColourAttribute(juce::Colour c);
    juce::Colour GetLoopColourAttribute() const { return mLoopColour; }
    void SetLoopColourAttribute(juce::Colour c);

private:
    void ZoomToTrim();
    void UpdatePositions();
    void UpdateLoopRegion();
    void UpdateGrainPositions();
    float ComputeMarkerX() const;
    float Normalized(std::size_t position);
    void ReadGrains(int paramId);

    juce::Rectangle<float> mLoopRect, mTrimRect;
    std::vector<juce::Point<float>> mCrossfade;
    float mMarkerX = -1.0f;
    std::vector<float> mGrainXs;
    juce::Colour mMarkerColour{0xffffffffu};
    juce::Colour mLoopColour{0xffffffffu};
    std::atomic<bool> mLoopDirty{false}, mPositionsDirty{false}, mGrainsDirty{false};
    std::atomic<float> mGain{1.0f};
    std::atomic<float> mTrimStart{0.0f}, mTrimEnd{1.0f}, mLoopStart{0.0f}, mLoopEnd{0.0f}, mLoopFade{0.0f};
    std::atomic<bool> mLoopMode{false}, mLoopOn{false};
    std::atomic<float> mStartPos{-1.0f};
    std::atomic<int> mEditMode{0};
    std::atomic<bool> mReverse{false}, mGranularOn{false};
    mutable std::mutex mGrainMutex;
    uint32_t mGrainCount = 0;
    std::array<float, kMaxGrains> mGrainSlots{};
    std::array<float, kMaxGrains> mGrainPositions{};
    juce::Point<int> mLastMouse;
};

}  // namespace Korvane::PluginCommon
