#pragma once
// Handles in the bottom right corner of their parent that drag that corner:
// "scalecornercomponent" scales the whole editor between a minimum scale and
// its unscaled size, keeping its aspect ratio, and snaps to the nearest
// resolution of the GUI description at release; "resizablecornercomponent"
// resizes its parent freely, in one direction or with a fixed aspect ratio.
// Both follow their parent's corner and keep its bottom edge on the screens.
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/SizeConstraint.h"

namespace Korvane::JuceKorvaneLib {

class IWindowResizer;

namespace DeclarativeUI {
class UIBuilder;
}

// The limits the corners apply to their parent while dragging.
using BoundsConstraint = SizeConstraint;

// The top and the bottom of the screens (the displays' union): the top of the
// highest display and the bottom of the lowest; 0 and 0 without displays.
std::pair<int, int> ScreensTopAndBottom();

class ScaleCornerComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    ScaleCornerComponent(const std::string& name, DeclarativeUI::UIBuilder* builder);
    ~ScaleCornerComponent() override;

    static ScaleCornerComponent* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared,
                                        DeclarativeUI::UIBuilder* builder);

    void UpdateAfterChildrenLoading() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;

    // The index of the first resolution whose width / base width is nearest
    // to the scale; -1 without resolutions.
    static int NearestResolution(const std::vector<int>& widths, float baseWidth, float scale);

    float GetMinimumScale() const { return mMinScale; }
    float GetBaseWidth() const { return mBaseWidth; }
    const BoundsConstraint& GetConstraint() const { return mConstraint; }
    const std::vector<IWindowResizer*>& GetResizers() const { return mResizers; }

private:
    juce::Rectangle<float> mStartBounds;
    float mBaseWidth = 0.0f;
    float mMinScale = 0.25f;
    DeclarativeUI::UIBuilder* mBuilder = nullptr;
    std::vector<IWindowResizer*> mResizers;
    std::vector<std::string> mResizerNames;
    BoundsConstraint mConstraint;
    DeclarativeUI::SmartComponent* mListenedParent = nullptr;
};

class ResizableCornerComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    enum class Mode { kFree, kUniform, kVertical, kHorizontal };

    ResizableCornerComponent(const std::string& name, Mode mode, int minWidth, int minHeight, int maxHeight);
    ~ResizableCornerComponent() override;

    static ResizableCornerComponent* Create(const XmlNode* node, const std::string& name,
                                            DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;

    const BoundsConstraint& GetConstraint() const { return mConstraint; }
    const std::string& GetAttachedName() const { return mAttachedName; }

private:
    std::string mAttachedName;
    juce::Rectangle<int> mStartBounds;
    bool mUniform = false;
    bool mVerticalOnly = false;
    bool mHorizontalOnly = false;
    int mMinWidth = 0;
    int mMinHeight = 0;
    int mMaxHeight = 0x3FFFFFFF;
    int mBaseWidth = 0;
    BoundsConstraint mConstraint;
    bool mDragging = false;
    DeclarativeUI::SmartComponent* mListenedParent = nullptr;

};

}  // namespace Korvane::JuceKorvaneLib
