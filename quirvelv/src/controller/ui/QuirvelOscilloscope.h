#pragma once
// The instrument's oscilloscope: the newest period of its stream as a
// thick line in the line colour, with a soft vertical gradient of the same
// colour filling the area between the trace and the centre line. Drawn
// through OpenGL.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "jucekorvanelib/widgets/scopes/Oscilloscopes.h"

namespace Korvane::JuceKorvaneLib {

class QuirvelOscilloscope : public FreePhaseOscilloscopeBase
{
public:
    static constexpr float kDefaultThickness = 4.0f;
    // The gradient's alpha at the top and bottom edges (0 at the centre line).
    static constexpr float kEdgeAlpha = 51.0f / 255.0f;

    static QuirvelOscilloscope* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared,
                                       DeclarativeUI::IFeedbackStreamLookup* lookup);
    QuirvelOscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const DeclarativeUI::ParamList& list, DeclarativeUI::IFeedbackStreamLookup* lookup);
    ~QuirvelOscilloscope() override;

    // "y-relative-padding" (0 <= x < 0.5), "line-color" and "thickness".
    void ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);
    void RenderOpenGLContent() override;

    // A hexadecimal ARGB text; anything else is logged and the colour kept.
    void SetLineColour(const std::string& text);
    juce::Colour GetLineColour() const { return juce::Colour(mLineColour.load()); }
    float GetThickness() const { return mThickness; }
    // Builds the trace strip and the fill polygon from the newest period when
    // the stream brought new data, and hands them to the OpenGL pass.
    void RebuildTrace();
    int GetTraceBuilds() const { return mTraceBuilds; }
    // What the OpenGL pass draws (x, y pairs).
    std::vector<float> GetTraceStrip();
    std::vector<float> GetFillPolygon();

protected:
    void OnTick() override;

private:
    std::atomic<uint32_t> mLineColour{0xFFFFFFFFu};
    float mThickness = kDefaultThickness;
    int mTraceBuilds = 0;
    // Built on the message thread, swapped with the drawn ones under the lock.
    std::vector<float> mBuildingStrip, mBuildingFill;
    std::mutex mDrawMutex;
    std::vector<float> mTraceStrip;   // under mDrawMutex
    std::vector<float> mFillPolygon;  // under mDrawMutex
    float mShownWidth = 0.0f, mShownHeight = 0.0f;  // under mDrawMutex
};

}  // namespace Korvane::JuceKorvaneLib
