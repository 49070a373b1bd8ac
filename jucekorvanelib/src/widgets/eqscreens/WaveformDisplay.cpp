/*
 * Draws one cycle of a selectable waveform as a glowing curve with a faint fill below it. Create
 * reads ids, titles and colours from the XML node, and the constructor maps each id to its title.
 * UpdateViewFromModel uses that title to decide whether a value sets the shape or the phase, then
 * requests a repaint. PaintContent samples the shape once per pixel column through ShapeValues and
 * scales the samples to the component's height.
 */
#include "jucekorvanelib/widgets/eqscreens/WaveformDisplay.h"

#include <cmath>
#include <memory>
#include <stdexcept>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr float kTwoPi = 6.28318530717958647692f;
}  // namespace

WaveformDisplay* WaveformDisplay::Create(const XmlNode* node, const std::string& title,
                                         DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const std::vector<int32_t> ids = params.List();
    // A lone "param" attribute is titled by the parameter's name.
    std::vector<std::string> titles = params.titles;
    // Without this title the constructor would throw, as one id would face an empty title list.
    if (titles.empty() && ids.size() == 1 && params.ids.empty())
        titles.push_back(params.mainName);
    auto display = std::make_unique<WaveformDisplay>(title, shared.mControllerGenerator,
                                                     std::vector<int>(ids.begin(), ids.end()), titles);
    if (const XmlAttribute* a = node->first_attribute("wave_color"))
        display->mWaveColour = AColour::GetColourFromAttribute(a, shared);
    if (const XmlAttribute* a = node->first_attribute("centered"))
        display->mCentered = GetXmlBoolAttribute(a, DeclarativeUI::NodeNameOf(node));
    if (const XmlAttribute* a = node->first_attribute("axis_color"))
        display->mAxisColour = AColour::GetColourFromAttribute(a, shared);
    return display.release();
}

WaveformDisplay::WaveformDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                 const std::vector<int>& ids, const std::vector<std::string>& titles)
    : SmartComponent(name), IViewControlled(generator, ids, this)
{
    if (ids.size() != titles.size())
        throw std::runtime_error("The lists of param id and param name must have the same size");
    // Titles pair with ids by position; if an id occurs twice, the later title wins.
    for (std::size_t i = 0; i < ids.size(); ++i)
        mParamNames[ids[i]] = titles[i];
}

std::vector<float> WaveformDisplay::ShapeValues(int waveForm, int W, float phase, bool centered)
{
    std::vector<float> values;
    // An unknown shape or an empty width yields no samples, which PaintContent takes as a sign to
    // draw the axes alone.
    if (waveForm < 0 || waveForm > 4 || W <= 0)
        return values;
    values.reserve(static_cast<std::size_t>(W));
    for (int i = 0; i < W; ++i) {
        // Phase counts in whole cycles, so 0.25 starts the curve a quarter cycle in.
        const float x = static_cast<float>(i) / static_cast<float>(W) + phase;
        float v = 0;
        switch (waveForm) {
        // Flipping the sign of x shifts the sine by half a cycle, matching the 0.5 offsets in the
        // other shapes. Positive values are drawn downwards, so the uncentred sine at phase 0
        // first moves up on screen.
        case 0: v = std::sin((centered ? 1.0f : -1.0f) * x * kTwoPi); break;
        case 1: {
            const float e = std::fmod(x + (centered ? 0.0f : 0.5f), 1.0f);
            v = e >= 0.5f ? 3 - 4 * e : 4 * e - 1;
            break;
        }
        case 2: v = 2 * std::fmod(x + (centered ? 0.5f : 0.0f), 1.0f) - 1; break;
        case 3: v = 1 - 2 * std::fmod(x + (centered ? 0.5f : 0.0f), 1.0f); break;
        default: v = std::fmod(x + (centered ? 0.0f : 0.5f), 1.0f) >= 0.5f ? -1.0f : 1.0f; break;
        }
        values.push_back(v);
    }
    return values;
}

void WaveformDisplay::UpdateViewFromModel(int paramId)
{
    const auto it = mParamNames.find(paramId);
    if (it == mParamNames.end())
        throw std::out_of_range("invalid map<K, T> key");
    const std::string& title = it->second;
    const float v = GetParameterController(paramId)->GetValue();
    // Truncation maps 0..1 to shapes 0..4: 0.5 gives 2, 0.74 still gives 2, and 4 needs the full
    // value 1. Titles other than these two only cause a repaint.
    if (title == "WaveForm")
        mWaveForm = static_cast<int>(v * 4);
    else if (title == "Phase")
        mPhase = v;
    repaint();
}

void WaveformDisplay::UpdateAfterChildrenLoading()
{
    // The height after loading becomes the reference that PaintContent divides by to scale the
    // glow when the component is resized.
    mReferenceHeight = getHeight();
    UpdateChildrenBounds();
}

void WaveformDisplay::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    juce::Graphics::ScopedSaveState state(g);
    const int W = getWidth(), H = getHeight();
    const float s = mReferenceHeight > 0 ? static_cast<float>(H) / static_cast<float>(mReferenceHeight) : 1.0f;
    g.setColour(mAxisColour);
    if (W > 0)
        g.fillRect(0, H / 2, W, 1);
    if (mCentered && H > 0)
        g.fillRect(W / 2, 0, 1, H);
    const std::vector<float> values = ShapeValues(mWaveForm, W, mPhase, mCentered);
    if (values.empty())
        return;
    // Starting at 1 keeps normal shapes at their own scale. Larger samples are shrunk to fit: fmod
    // keeps the sign of a negative phase, so shape 2 uncentred at phase -0.5 starts at -2.
    float peak = 1;
    for (float v : values)
        peak = std::max(peak, std::abs(v));
    const float half = static_cast<float>(H - 10) / 2;
    // Leaves 5 pixels at the top and bottom: with H = 110 and peak 1, half is 50 and -1, 0, 1 land
    // on 5, 55, 105.
    auto y = [&](float v) { return static_cast<float>(static_cast<int>(v / peak * half + half) + 5); };
    juce::Path path;
    // The lead-in lies left of the component, so the stroke up from the bottom edge stays out of
    // view.
    path.startNewSubPath(-100, static_cast<float>(H));
    path.lineTo(-50, y(values[0]));
    for (std::size_t i = 0; i < values.size(); ++i)
        path.lineTo(static_cast<float>(i), y(values[i]));
    ALookAndFeel::GetInstance().DrawGlowingPath(g, path, 6 * s, 32 * s, mWaveColour);
    // Added only after the glow is drawn, so the right-hand drop bounds the fill without being
    // stroked; filling closes the path along the bottom.
    path.lineTo(static_cast<float>(W), static_cast<float>(H));
    g.setColour(mWaveColour.withAlpha(static_cast<uint8_t>(38)));
    g.fillPath(path);
}

}  // namespace Korvane::JuceKorvaneLib
