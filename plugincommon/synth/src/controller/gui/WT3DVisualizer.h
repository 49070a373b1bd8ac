#pragma once
// A whole wavetable as a stack of 256 curves in an oblique projection: the
// first frame at the front (bottom left), the last at the back (top right).
// The stack is painted in software into a cached image once per change;
// the layer of the current position is drawn over it in the OpenGL pass as
// a thicker curve. A vertical drag edits "frame-index".
//
// Threads: the layers, the image and the layer points are made on the
// message thread; the OpenGL pass takes the highlighted layer's points under
// a short lock, and only when the highlight is marked dirty.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/samples/MultiSampleMemory.h"

namespace Korvane::PluginCommon {

class WT3DVisualizer : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                       public JuceKorvaneLib::DeclarativeUI::IViewControlledWithParamList,
                       public JuceKorvaneLib::MultiSampleMemory::Listener
{
public:
    static constexpr std::size_t kLayers = 256;
    static constexpr std::size_t kFrameSize = 2048;
    enum Param : std::size_t { kFrameIndex = 0, kFrameIndexMod = 1, kMorph = 2 };

    static const std::vector<std::string>& ExpectedNames();
    static WT3DVisualizer* Create(const XmlNode* node, const std::string& title,
                                  JuceKorvaneLib::MultiSampleMemory* memory,
                                  JuceKorvaneLib::DeclarativeUI::SShared& shared);

    WT3DVisualizer(const std::string& name, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                   const JuceKorvaneLib::DeclarativeUI::ParamList& params, JuceKorvaneLib::MultiSampleMemory* memory,
                   uint64_t listenSlot);
    ~WT3DVisualizer() override;

    // The attributes of the node or its style (what Create reads).
    void ReadAttributes(const XmlNode* node, JuceKorvaneLib::DeclarativeUI::SShared& shared);

    // ---- SmartComponent ----
    const JuceKorvaneLib::AttributeDescriptionMap& GetAttributeDescriptions() const override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void PaintBeforeContent() override;
    void PaintContent(juce::Graphics& g) override;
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

    // Interpolates the 256 layers from the slot's frames (message thread).
    void RebuildLayers();
    // Paints the stack into the cached image (message thread).
    void RenderLayerImage();
    // The highlight strip, rebuilt when marked (the OpenGL pass).
    void PrepareHighlight();

    // The layer the current position highlights.
    std::size_t HighlightedLayer() const;
    // The alphas of the other layers and of the frame layers.
    float LayerAlpha() const;
    float HighlightAlpha() const;

    const juce::Image& GetLayerImage() const { return mImage; }
    bool IsImageDirty() const { return mImageDirty; }
    uint64_t GetFrameCount() const { return mFrameCount; }
    float GetLayerWidthFraction() const { return mLayerWidth; }
    float GetLayerHeightFraction() const { return mLayerHeight; }
    juce::Rectangle<float> GetInnerArea() const { return {mXOffset, mYOffset, mInnerWidth, mInnerHeight}; }
    const std::vector<float>& GetLayer(std::size_t i) const { return mLayers[i]; }
    std::vector<juce::Point<float>> GetLayerPoints(std::size_t i) const;
    // Which layers the last image drew with the frame alpha.
    const std::vector<std::size_t>& GetFrameLayers() const { return mFrameLayers; }
    const std::vector<float>& GetHighlightStrip() const { return mStrip; }

    juce::Colour GetLayerColourAttribute() const { return mLayerColour; }
    void SetLayerColourAttribute(juce::Colour c);
    juce::Colour GetHighlightColourAttribute() const { return mHighlightColour; }
    void SetHighlightColourAttribute(juce::Colour c);

private:
    void ComputeLayout();

    std::vector<std::vector<float>> mLayers;
    mutable std::mutex mPointsMutex;
    std::array<std::vector<juce::Point<float>>, kLayers> mLayerPoints;
    std::vector<float> mStrip;
    std::atomic<bool> mStripDirty{true};
    juce::Image mImage;
    bool mImageDirty = false;
    uint64_t mFrameCount = 1;
    std::atomic<uint64_t> mHighlightFrames{1};
    std::atomic<float> mPosition{0.0f};
    std::atomic<bool> mMorph{false};
    float mXOffset = 0.0f, mYOffset = 0.0f, mInnerWidth = 0.0f, mInnerHeight = 0.0f;
    float mXMargin = 0.0f, mYMargin = 0.0f;
    float mLayerWidth = -1.0f, mLayerHeight = -1.0f;
    juce::Colour mLayerColour{0xff00ffffu};
    std::atomic<uint32_t> mHighlightArgb{0xffffffffu};
    juce::Colour mHighlightColour{0xffffffffu};
    float mAlpha = 0.1f, mAlphaNoMorph = 0.1f, mAlphaHl = 0.3f, mAlphaHlNoMorph = 0.3f;
    float mMinFrameSpacing = 6.0f;
    std::vector<std::size_t> mFrameLayers;
    juce::Point<int> mLastMouse;
};

}  // namespace Korvane::PluginCommon
