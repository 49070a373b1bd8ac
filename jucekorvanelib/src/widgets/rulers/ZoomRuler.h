#pragma once
// A graduated ruler over a normalized range that is also the zoom and
// scroll control of the views it is connected to: a sideways drag scrolls
// the visible window, a vertical drag zooms around the pressed point, a
// double click shows the whole range. It talks to the views only through
// "ZoomChanged" (length, start) and its slots.
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class ZoomRuler : public DeclarativeUI::SmartComponent
{
public:
    // Element "zoomruler".
    static ZoomRuler* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    explicit ZoomRuler(const std::string& name);
    ~ZoomRuler() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;

    // The whole range, announced.
    void ResetZoom();
    void SetMaxValue(float value);

    double mViewStart = 0.0;
    double mViewEnd = 1.0;
    double mZoomAnchor = 0.0;
    int mLastMouseX = 0;
    int mLastMouseY = 0;
    float mMaxValue = 10.0f;
    double mMinViewLength = 1.0 / 512.0;
    bool mDisplayMouse = false;

private:
    void EmitZoomChanged();

    boost::signals2::signal<void(double, double)> mZoomChangedSignal;
};

}  // namespace Korvane::JuceKorvaneLib
