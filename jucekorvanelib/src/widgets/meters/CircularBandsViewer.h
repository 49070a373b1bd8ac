#pragma once
// n band levels drawn as a closed, smooth blob around the centre: band i
// pulls the curve out along its own direction; the inside glows in the
// curve's colour with a strength that follows the mean of the bands. Drawn in
// the editor's OpenGL pass.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"

namespace Korvane::JuceKorvaneLib {

class CircularBandsViewer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    static CircularBandsViewer* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    CircularBandsViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const DeclarativeUI::ParamList& list, std::size_t bandCount, juce::Colour curveColour);
    ~CircularBandsViewer() override;

    void UpdateViewFromModel(int paramId) override;
    void UpdateChildrenBounds() override;
    void RenderOpenGLContent() override;

    // The curve of the band values taken at the last change, for a w x h
    // component at scale s: the sampled curve (20 n + 1 points, OpenGL frame,
    // y up) and the level. Pure arithmetic.
    struct Geometry
    {
        std::vector<juce::Point<float>> curve;
        std::vector<float> outline;  // triangle strip
        float level = 0.0f;
    };
    static Geometry BuildGeometry(const std::vector<float>& values, float w, float h, float scale);
    // The alpha byte of a float alpha.
    static int AlphaByte(float a);

    std::size_t GetBandCount() const { return mBandCount; }
    std::vector<float> GetBandValues() const;
    bool IsGeometryDirty() const { return mDirty.load(); }

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return SmartComponent::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return SmartComponent::RegisterSlotImpl(name); }

private:
    std::size_t mBandCount;
    juce::Colour mCurveColour;
    std::atomic<bool> mDirty{false};
    mutable std::mutex mMutex;  // the values and size handed to the render pass
    std::vector<float> mValues;
    float mWidth = 0.0f, mHeight = 0.0f, mScale = 1.0f;
    Geometry mGeometry;  // render pass only
};

}  // namespace Korvane::JuceKorvaneLib
