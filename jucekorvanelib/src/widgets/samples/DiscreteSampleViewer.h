#pragma once
// The bar views of a sample slot: DiscreteSampleViewer groups the pixel
// columns into rounded bars of a fixed width with a gap between them, each
// spanning the extremes of its columns over both channels;
// CreativeSamplerVisualizer adds a sample player's trim range, loop region
// with its fades, and playhead.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/widgets/samples/ISampleViewer.h"

namespace Korvane::JuceKorvaneLib {

// "discretesampleviewer".
class DiscreteSampleViewer : public ISampleViewer
{
public:
    using Point = juce::Point<float>;

    using ISampleViewer::ISampleViewer;

    static DiscreteSampleViewer* Create(const XmlNode* node, const std::string& title,
                                        DeclarativeUI::UIBuilder& builder);

    void BuildGeometry(const SampleSlotData& record, uint64_t frames) override;
    void DrawWaveform() override;
    // The base's layout, then the bar template.
    void UpdateChildrenBounds() override;
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared) override;
    virtual void FillColour();

    // The outline of one rounded square of the bar width (times the scale),
    // centred on y = 0, from x = 0 to the width.
    void BuildBarTemplate();

    float GetBarWidth() const { return mBarWidth; }
    float GetBarGap() const { return mBarGap; }
    const std::vector<Point>& GetBarTemplate() const { return mTemplate; }
    // Three points per triangle, every bar's fan.
    const std::vector<Point>& GetVertices() const { return mVertices; }
    std::size_t GetBarCount() const { return mTemplate.empty() ? 0 : mVertices.size() / (3 * mTemplate.size()); }

protected:
    float mBarWidth = 6.0f;
    float mBarGap = 4.0f;
    std::vector<Point> mTemplate;
    std::vector<Point> mVertices;
};

// "creative-sampler-visualizer".
class CreativeSamplerVisualizer : public DiscreteSampleViewer, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Param { kPlayhead, kTrimStart, kTrimStop, kLoopStart, kLoopStop, kLoopMode, kLoopFade, kReverse, kParamCount };
    static const std::vector<std::string>& ParamNames();

    CreativeSamplerVisualizer(const std::string& name, MultiSampleMemory* memory, uint64_t slot,
                              DeclarativeUI::IParameterControllerGenerator* generator,
                              const DeclarativeUI::ParamList& params);

    static CreativeSamplerVisualizer* Create(const XmlNode* node, const std::string& title,
                                             DeclarativeUI::UIBuilder& builder);

    void DrawBackground() override;
    void DrawOverlay() override;
    void FillColour() override;
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int paramId) override;

    // x of a fraction of the sample in the zoom window.
    float X(float v) const;

    float mPlayhead = 0.0f;
    float mTrimStart = 0.0f;
    float mTrimStop = 1.0f;
    float mLoopStart = 0.0f;
    float mLoopStop = 0.0f;
    float mLoopFade = 0.0f;
    int mLoopMode = 0;
    bool mReverse = false;
    uint32_t mPlayheadColour = 0xff000000;
    uint32_t mOutOfTrimColour = 0xff808080;
    StateColour mLoopColour{juce::Colour(0xffffa500u)};
    StateColour mLoopFadeColour{juce::Colour(0xffff0000u)};
    // Frames asked for by parameter changes (the tests count them).
    int mRepaintRequests = 0;

private:
    void RequestRepaint();
};

}  // namespace Korvane::JuceKorvaneLib
