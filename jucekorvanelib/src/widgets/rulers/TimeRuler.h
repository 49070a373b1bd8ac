#pragma once
// The zoomable time axis of the editors: ticks and numbers from 0 to a
// maximum time along a strip at the top. It lives in a parent that clips it
// and zooms by making itself wider than the visible window, scrolling by
// moving its own x into negative values. A vertical drag in the strip (or a
// trackpad pinch) zooms around the pressed point, a horizontal drag (or a
// trackpad swipe) scrolls; the visible window goes out through "ZoomChanged"
// (visible fraction, start fraction) and comes in through "NewZoom".
//
// The bounds-scroll action of the envelope editors moves the ruler within
// mVisibleWidth and adds its shift to mAnchorX.
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class TimeRuler : public DeclarativeUI::SmartComponent
{
public:
    // Element "timeruler"; the description errors throw CException.
    static TimeRuler* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    explicit TimeRuler(const std::string& name, float maxTime = 0.0f, int rulerHeight = 0, float defaultZoom = 1.0f);
    ~TimeRuler() override;

    void ZoomBy(float factor);
    void ScrollBy(int dx);
    // A zoom not above 0 stands for the default zoom.
    void ResetZoom(float zoom);
    void SetMaxValue(float value);
    void EmitZoomChanged();

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    void PaintContent(juce::Graphics& g) override;
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared) override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void mouseMagnify(const juce::MouseEvent& e, float scaleFactor) override;

    // A tick's number: "%.f" for whole values, "%.2f" for quarters, "%.3f"
    // otherwise (at most 15 characters).
    static std::string LabelText(double t);
    // The minor and major tick steps for a label width and pixels per unit.
    static std::pair<double, double> ChooseSteps(const std::vector<float>& levels, double labelWidth,
                                                 double pixelsPerUnit);
    // The "specific-zoom-levels" list, or nothing when the text does not
    // have its form.
    static std::optional<std::vector<float>> ParseZoomLevels(const std::string& text);

private:
    boost::signals2::signal<void(double, double)> mZoomChangedSignal;

public:
    float mMaxTime = 0.0f;
    float mRulerRatio = 1.0f;
    int mRulerHeight = 0;
    int mVisibleWidth = 0;
    float mZoom = 1.0f;
    float mAnchorFraction = 0.0f;
    int mAnchorX = 0;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    bool mMoved = false;
    int mLastHeight = 0;
    int mLastWidth = 0;
    bool mDragging = false;
    bool mZoomResetEnabled = false;
    bool mAutoZoomReset = false;
    float mDefaultZoom = 1.0f;
    int mMaxZoomFactor = 256;
    float mMinTimeInterval = -1.0f;
    bool mDisplayMouse = true;
    bool mTrackpadScroll = false;
    bool mTrackpadZoom = false;
    juce::Colour mTextColour{0xffffffffu};
    juce::Colour mLineColour{0xffffffffu};
    std::vector<float> mZoomLevels{0.125f, 0.25f, 0.5f, 1.0f, 5.0f, 10.0f, 20.0f, 100.0f, 500.0f, 1000.0f};
    bool mLayoutInProgress = false;
    bool mEmitting = false;

private:
    boost::signals2::signal<void()> mAutoZoomResetSignal;
    // The layout before the builder loaded the ruler leaves it where code put it.
    bool mLoaded = false;

protected:
    // The time axis' own drawing (the synced rulers may draw another).
    void PaintTimeAxis(juce::Graphics& g);
    // The layout step of every ruler.
    void LayoutRuler();

private:
    // The screen x of an event as the drag steps count it; false when no
    // display holds the press.
    bool PointerX(const juce::MouseEvent& e, int& x) const;
};

}  // namespace Korvane::JuceKorvaneLib
