#pragma once
// The base of the effect screens: a small OpenGL picture of what an effect
// does, bound to the effect's parameters by name, redrawn when one of them
// changes and usable as a control (a horizontal drag edits one parameter, a
// vertical drag another, 1/750 of the range per pixel after a 15-pixel dead
// zone).
//
// The message thread only stores scalar values (atomics) and the dirty flag
// and asks for a frame; the vertex lists are built and read inside the
// OpenGL pass alone.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <juce_opengl/juce_opengl.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::PluginCommon {

using JuceKorvaneLib::XmlNode;
using SShared = JuceKorvaneLib::DeclarativeUI::SShared;
using ParamList = JuceKorvaneLib::DeclarativeUI::ParamList;
using IParameterControllerGenerator = JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator;

// A proportion as an alpha byte: 0 at or below 0, 255 at or above 1, else
// rounded to the nearest integer with halves to even.
uint8_t AlphaOfProportion(float p);
// Rounded to the nearest integer, halves to even.
int RoundHalfEven(float v);
// The current OpenGL colour.
void SetGLColour(juce::Colour c);

class IFXScreen : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                  public JuceKorvaneLib::DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr uint32_t kNoColour = 0x00FFFFFFu;
    static constexpr int kDeadZone = 15;
    static constexpr float kDragStep = 0.0013333333f;

    IFXScreen(const std::string& name, IParameterControllerGenerator* generator, const ParamList& params,
              const std::vector<std::string>& expectedNames);
    ~IFXScreen() override;

    virtual void InitFromXML(const XmlNode* node, SShared& shared);
    virtual void ComputePadding(float width, float height);
    virtual void BuildGeometry() = 0;
    virtual void DrawMaskedContent() = 0;
    virtual void DrawBackground() {}
    virtual void DrawFill();
    virtual void DrawForeground() { DrawFill(); }
    virtual int GetHorizontalDragIndex() const { return -1; }
    virtual int GetVerticalDragIndex() const { return -1; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void RenderOpenGLContent() override;
    // Drawn through OpenGL only: a painted layer would cover the picture.
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;

    // The "SetAlphaColor" slot: a hexadecimal ARGB text; any other text is
    // logged and the colour kept.
    void SetAlphaColour(const std::string& text);

    juce::Colour GetBackgroundColour() const { return GetBackground().GetColour(); }
    juce::Colour GetForegroundColour() const { return GetForeground().GetColour(); }
    // The alpha colour when set, else the foreground colour.
    juce::Colour GetLineColour() const;
    uint32_t GetAlphaColour() const { return mAlphaColour.load(); }
    float GetPaddingX() const { return mPaddingX; }
    float GetPaddingY() const { return mPaddingY; }
    float GetDrawableWidth() const { return mDrawableWidth; }
    float GetDrawableHeight() const { return mDrawableHeight; }
    bool IsGeometryDirty() const { return mGeometryDirty.load(); }
    const std::vector<float>& GetStrokeStrip() const { return mStrokeStrip; }
    const std::vector<float>& GetMaskPolygon() const { return mMaskPolygon; }
    bool IsDraggingHorizontally() const { return mHorizontalDrag; }
    bool IsDraggingVertically() const { return mVerticalDrag; }
    // Builds the geometry now when dirty (the OpenGL pass does it per frame).
    void RebuildIfDirty();

protected:
    // The normalised value of the parameter bound at the index; 0 unbound.
    float ValueAt(std::size_t index);
    bool IsBoundAt(std::size_t index) const { return GetOrderedId(index) != -1; }
    bool Matches(int paramId, std::size_t index) const { return paramId != -1 && GetOrderedId(index) == paramId; }
    // The value index of the parameter bound at the index (its controller's
    // GetValueIndex); 0 unbound.
    int ValueIndexAt(std::size_t index);
    void MarkDirty() { mGeometryDirty.store(true); }
    float RootScale() const;
    // The shade that the mask cuts to the area between a curve and the centre
    // line: the colour at the top and bottom edges, transparent at the centre.
    void DrawCentreShade(juce::Colour shade);
    // The polyline as a strip of the thickness in pixels times the root scale.
    void StrokePolyline(const std::vector<juce::Point<float>>& points, float thickness);

    std::vector<float> mStrokeStrip;
    std::vector<float> mMaskPolygon;
    float mPaddingX = 0.0f, mPaddingY = 0.0f;
    float mPaddingRatioX = 0.0f, mPaddingRatioY = 0.0f;
    float mDrawableWidth = 0.0f, mDrawableHeight = 0.0f;

private:
    std::atomic<bool> mGeometryDirty{true};
    int mLastX = 0, mLastY = 0;
    bool mHorizontalDrag = false, mVerticalDrag = false;
    std::atomic<uint32_t> mAlphaColour{kNoColour};
};

}  // namespace Korvane::PluginCommon
