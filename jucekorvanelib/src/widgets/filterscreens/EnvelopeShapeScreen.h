#pragma once
// The base of the grain and trance-gate shape screens: the curve of one
// shape, chosen by a discrete shape parameter ("env-type") through the
// screen's shape order and bent by an amount ("env-param"), drawn over the
// widget's width through OpenGL with a translucent gradient under it; a
// vertical drag edits a continuous amount ("env-param-cont").
//
// Threads: the message thread stores the amount and the shape (atomics) and
// sets the dirty flag; the OpenGL pass rebuilds the stroke and the fill
// under a short lock that also guards the layout values.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"

namespace Korvane::JuceKorvaneLib {

class EnvelopeShapeScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Param { kEnvType, kEnvParam, kEnvParamCont };
    static constexpr float kDragFullScale = 600.0f;
    static const std::vector<std::string>& ParamNames();

    // "shape-order" of the element: its integers, or none when the attribute
    // is absent. No entry, or more than `shapeCount`, fails with `message`
    // at `location` and `line`.
    static std::vector<int> ReadShapeOrder(const XmlNode* node, DeclarativeUI::SShared& shared, int shapeCount,
                                           const std::string& message, const char* location, int line);

    EnvelopeShapeScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                        const DeclarativeUI::ParamList& params, std::vector<int> defaultOrder,
                        const std::vector<int>& order);
    ~EnvelopeShapeScreen() override;

    // The curve value f (0 baseline, 1 top line) of `shape` at t along the
    // curve; `x` is the pixel column, `w` the curve's width in pixels.
    virtual float ShapeValue(int shape, float amount, float t, float x, float w) const = 0;

    // What the OpenGL pass does first: rebuild when dirty. True when it did.
    bool PrepareFrame();

    // ---- state the tests read ----
    float GetAmount() const { return mAmount.load(); }
    int GetShapeNumber() const { return mShapeNumber.load(); }
    const std::vector<int>& GetShapeOrder() const { return mShapeOrder; }
    float GetYOffset();
    float GetYScale();
    bool IsDirty() const { return mDirty.load(); }
    // The curve samples (x, y upwards) of the last rebuild, W + 1 of them.
    std::vector<juce::Point<float>> GetSamples();
    std::vector<float> GetFillPolygon();
    std::vector<float> GetStrokeVertices();
    juce::Colour FillColour() const;

    // ---- SmartComponent ----
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    void RenderOpenGLContent() override;
    void UpdateChildrenBounds() override;

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;

protected:
    // The baseline and height of f = 1 for the current shape (lock held).
    virtual void Layout(float height, int shape, float& yOffset, float& yScale) const = 0;
    // The gradient's alpha at the top line.
    virtual uint8_t TopAlpha() const = 0;
    // The OpenGL primitive that draws the gradient's rectangle from its four
    // coloured corners: bottom left, bottom right, top left, top right.
    virtual unsigned int GradientMode() const = 0;

private:
    // The curve samples (one per pixel column), the stroke strip and the fill
    // polygon, from the current shape and amount (lock held).
    void RebuildCurve();

    std::vector<int> mShapeOrder;
    std::atomic<float> mAmount{0.0f};
    std::atomic<int> mShapeNumber{0};
    std::atomic<bool> mDirty{false};

    std::mutex mMutex;
    float mYOffset = 0.0f, mYScale = 0.0f;
    float mStart = 0.0f, mCurveWidth = 0.0f, mScale = 1.0f;
    int mWidth = 0;
    float mHeight = 0.0f;
    std::vector<juce::Point<float>> mSamples;
    std::vector<float> mStroke;
    std::vector<float> mFill;
    std::vector<OpenGLGraphicalUtility::ColouredVertex> mGradient;

    juce::Point<int> mLastMouse;
};

}  // namespace Korvane::JuceKorvaneLib
