/*
 * Builds the input and output jacks from their XML nodes and draws the ring of the stackable ones.
 * Each Create resolves the style, collects the constructor arguments, lets the jack read its
 * optional attributes and returns a pointer released from a unique_ptr: an exception on the way
 * frees the jack, a normal return makes the caller the owner. The stackable jacks also register a
 * slot for changing the highlight colour later; slot and attribute both end in SetHighlightColour,
 * which repaints.
 */
#include "jucekorvanelib/widgets/routing/CableJacks.h"

#include <cstdlib>
#include <memory>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

namespace {
using DeclarativeUI::SShared;

// Text without a leading number gives 0, not the -1 that stands for an unset index.
int TextToInt(const XmlAttribute* a)
{
    return std::atoi(DeclarativeUI::AttributeText(a).c_str());
}

// Takes a setter because each stackable jack declares its own SetHighlightColour; their common
// base IStackableCableIO has none.
void RegisterHighlightSlot(DeclarativeUI::SmartComponent& jack, std::function<void(juce::Colour)> set)
{
    jack.RegisterSlot<void(const std::string&)>("SetHighlightColor", [set](const std::string& text) {
        set(juce::Colour(DeclarativeUI::SmartComponent::ParseHexColour(text)));
    });
}

void ReadHighlight(const XmlNode* node, const XmlNode* style, SShared& shared, std::function<void(juce::Colour)> set)
{
    if (const XmlAttribute* a = FindAttribute("highlight-color", node, style))
        set(AColour::GetColourFromAttribute(a, shared));
}
}  // namespace

void CableInput::ReadIndexes(const XmlNode* node, const XmlNode* style)
{
    // An absent attribute leaves the member at -1. CableManager tests the bypass index for that
    // value before it offers the bypass entry.
    if (const XmlAttribute* a = FindAttribute("none-index", node, style))
        mNoneIndex = TextToInt(a);
    if (const XmlAttribute* a = FindAttribute("bypass-index", node, style))
        mBypassIndex = TextToInt(a);
}

CableInput* CableInput::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared);
    auto jack = std::make_unique<CableInput>(name, params.mainId);
    jack->ReadIndexes(node, style);
    return jack.release();
}

void CableOutput::ReadCableColour(const XmlNode* node, const XmlNode* style, SShared& shared)
{
    if (const XmlAttribute* a = FindAttribute("cable-color", node, style))
        mCableColour = AColour::GetColourFromAttribute(a, shared);
}

CableOutput* CableOutput::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    // The target text must equal one of the parameter's value names, since CableManager finds the
    // jack's value index by comparing the two.
    auto jack = std::make_unique<CableOutput>(name, shared.GetRequiredAttribute("out-target", node, style, name));
    jack->ReadCableColour(node, style, shared);
    return jack.release();
}

// For bounds of 30 by 60 the smaller side is 30, so the ring is 20 wide and 2.4 thick, or 3.6 when
// emphasised. It is centred in the bounds, so a jack that isn't square still gets a circle.
void PaintStackRing(juce::Graphics& g, juce::Rectangle<int> bounds, juce::Colour highlight, bool emphasised)
{
    const float m = static_cast<float>(std::min(bounds.getWidth(), bounds.getHeight()));
    float thickness = 0.08f * m;
    juce::Colour colour = highlight;
    if (emphasised) {
        colour = colour.interpolatedWith(juce::Colours::white, 0.4f);
        thickness *= 1.5f;
    }
    const float d = 2.0f * m / 3.0f;
    const juce::Point<float> c = bounds.toFloat().getCentre();
    g.setColour(colour);
    g.drawEllipse(c.x - d / 2, c.y - d / 2, d, d, thickness);
}

// Hue 0 is red, and 153 / 255 makes it 60 % opaque, so the jack shows through the ring.
StackableCableInput::StackableCableInput(const std::string& name, int paramId, int secondParamId)
    : CableInput(name, paramId),
      mSecondParamId(secondParamId),
      mHighlight(juce::Colour::fromHSV(0.0f, 1.0f, 1.0f, 153.0f / 255.0f))
{
}

StackableCableInput* StackableCableInput::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared);
    const std::vector<int32_t> ids = params.List();
    // A missing id becomes -1: the list {7} gives 7 and -1, an empty list gives -1 twice.
    auto jack = std::make_unique<StackableCableInput>(name, ids.empty() ? -1 : ids[0], ids.size() > 1 ? ids[1] : -1);
    jack->ReadIndexes(node, style);
    StackableCableInput* raw = jack.get();
    RegisterHighlightSlot(*jack, [raw](juce::Colour c) { raw->SetHighlightColour(c); });
    ReadHighlight(node, style, shared, [raw](juce::Colour c) { raw->SetHighlightColour(c); });
    return jack.release();
}

void StackableCableInput::PaintContent(juce::Graphics& g)
{
    // The component's own content comes first, otherwise it would cover the ring.
    SmartComponent::PaintContent(g);
    if (mShown)
        PaintStackRing(g, getLocalBounds(), mHighlight, mEmphasised);
}

// Hue 0.36 is about 130 degrees, a green, which tells output rings from the red input rings.
StackableCableOutput::StackableCableOutput(const std::string& name, const std::string& target, int stackMax)
    : CableOutput(name, target),
      mStackMax(stackMax),
      mHighlight(juce::Colour::fromHSV(0.36f, 1.0f, 1.0f, 153.0f / 255.0f))
{
}

StackableCableOutput* StackableCableOutput::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const std::string target = shared.GetRequiredAttribute("out-target", node, style, name);
    const double stackMax =
        GetDoubleAttribute("stack-max", node, style, 1.0, shared.mNumericConstants, 2147483647.0);
    // The cast drops the fraction, so 2.9 allows two stacked cables. HasFreePlace compares the
    // count with this number.
    auto jack = std::make_unique<StackableCableOutput>(name, target, static_cast<int>(stackMax));
    StackableCableOutput* raw = jack.get();
    RegisterHighlightSlot(*jack, [raw](juce::Colour c) { raw->SetHighlightColour(c); });
    jack->ReadCableColour(node, style, shared);
    ReadHighlight(node, style, shared, [raw](juce::Colour c) { raw->SetHighlightColour(c); });
    return jack.release();
}

void StackableCableOutput::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    if (mShown)
        PaintStackRing(g, getLocalBounds(), mHighlight, mEmphasised);
}

}  // namespace Korvane::JuceKorvaneLib
