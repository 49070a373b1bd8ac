/*
 * Turns two parameter values into a drawn box. Create gathers the ids and colour from the XML
 * node, and the constructor checks the id count before it first reads the values. Each model
 * update reads both values again into mSize and mTint and asks for a repaint. PaintContent then
 * derives the geometry from mSize and the fill opacity from mTint, so nothing else is cached
 * between paints.
 */
#include "jucekorvanelib/widgets/eqscreens/ReverbScreen.h"

#include <cmath>
#include <memory>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/eqscreens/EqScreenSupport.h"

namespace Korvane::JuceKorvaneLib {

ReverbScreen* ReverbScreen::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    uint32_t colour = 0xff808080u;
    if (const XmlAttribute* a = FindAttribute("color", node, shared.GetStyle(node)))
        colour = AColour::GetColourFromAttribute(a, shared).getARGB();
    const std::vector<int32_t> ids = params.List();
    // The unique_ptr keeps ownership until release, so an exception while the tooltips are
    // registered still frees the screen.
    auto screen = std::make_unique<ReverbScreen>(title, colour, shared.mControllerGenerator,
                                                 std::vector<int>(ids.begin(), ids.end()));
    DeclarativeUI::RegisterParamTooltip(screen.get(), *screen, shared.mParamTooltipManager, params);
    return screen.release();
}

ReverbScreen::ReverbScreen(const std::string& name, uint32_t colour,
                           DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), mColour(colour), mIds(ids)
{
    // Has to precede ReadValues, which indexes mIds[0] and mIds[1] without a check.
    EqScreens::RequireParamCount("ReverbScreen", name, mIds.size(), kParamCount);
    SetClickOnPress(true);
    ReadValues();
    repaint();
}

void ReverbScreen::ReadValues()
{
    mSize = GetParameterController(mIds[0])->GetValue();
    mTint = GetParameterController(mIds[1])->GetValue();
}

ReverbScreen::Box ReverbScreen::BoxOf(int W, int H, float s0)
{
    // Size 0 still gives a half-size box and size 1 fills the component. With W = 200, H = 100, s0
    // = 0: k = 0.5, c = 50, d = 5, e = 25, h = 100, l = 10, x0 = 50, x1 = 69, so the front is (50,
    // 30, 90, 45) and the smaller back, up and to the right, is (69, 25, 81, 40).
    const float k = (s0 + 1) * 0.5f;
    const int c = static_cast<int>(static_cast<float>(H) * k);
    const int d = static_cast<int>(static_cast<float>(c) * 0.1f);
    const int e = (H - c) / 2;
    const int h = static_cast<int>(static_cast<float>(W) * k);
    const int l = static_cast<int>(static_cast<float>(h) * 0.1f);
    const int x0 = (W - h) / 2;
    const int x1 = static_cast<int>(0.1f * static_cast<float>(h - l)) + l + x0;
    return {{x0, e + d, h - l, c - d},
            {x1, e, static_cast<int>(0.9f * static_cast<float>(h - l)), static_cast<int>(0.9f * static_cast<float>(c - d))}};
}

uint8_t ReverbScreen::FaceAlpha(float s1)
{
    const float v = s1 * 0.5f;
    // Written as a negation so that NaN also ends up fully transparent; a tint of 1 gives 127.5,
    // rounded to 128.
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

void ReverbScreen::UpdateViewFromModel(int)
{
    ReadValues();
    repaint();
}

void ReverbScreen::PaintContent(juce::Graphics& g)
{
    const Box box = BoxOf(getWidth(), getHeight(), mSize);
    juce::Path path;
    path.addRectangle(box.front.toFloat());
    path.addRectangle(box.back.toFloat());
    const juce::Rectangle<float> f = box.front.toFloat(), b = box.back.toFloat();
    path.addLineSegment({f.getTopLeft(), b.getTopLeft()}, 0.5f);
    path.addLineSegment({f.getTopRight(), b.getTopRight()}, 0.5f);
    path.addLineSegment({f.getBottomLeft(), b.getBottomLeft()}, 0.5f);
    path.addLineSegment({f.getBottomRight(), b.getBottomRight()}, 0.5f);
    const juce::Colour colour(mColour);
    // The tint replaces the colour's own alpha for the fill only; the outline keeps it.
    g.setColour(colour.withAlpha(FaceAlpha(mTint)));
    g.fillPath(path);
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(1.0f));
}

}  // namespace Korvane::JuceKorvaneLib
