/*
 * Draws a six-octave keyboard and a set of nested hexagons, both fed by parameter controllers. A
 * parameter change reaches a widget through UpdateViewFromModel, which stores the derived state
 * and asks for a repaint; the paint methods then work from that stored state. The keyboard also
 * emits its two range signals when a note changes or the shown octaves move, since either can push
 * a note past an edge. The hexagon paths depend on size and scale alone, so they are rebuilt on
 * layout, and the gate value only affects how the outermost one is coloured.
 */
#include "plugincommon/synth/controller/gui/ArpWidgets.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "basictools/math/mapping/MappingTools.h"
#include "basictools/CException.h"
#include "jucekorvanelib/Midi/MidiNoteNames.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ADrawable.h"
#include "plugincommon/synth/controller/gui/AngularGradient.h"

namespace Korvane::PluginCommon {

namespace {

using JuceKorvaneLib::XmlNode;
using JuceKorvaneLib::DeclarativeUI::ParamList;
using JuceKorvaneLib::DeclarativeUI::SShared;

// Leaves the member untouched when the attribute is not found, so the colour it already holds
// serves as the default.
void ReadColour(const char* attribute, juce::Colour& member, const XmlNode* node, const XmlNode* style,
                SShared& shared)
{
    if (const JuceKorvaneLib::XmlAttribute* a = JuceKorvaneLib::FindAttribute(attribute, node, style))
        member = JuceKorvaneLib::AColour::GetColourFromAttribute(a, shared);
}

// The order must match the Role enum of the keyboard: notes at 0 to 3, enables at 4 to 7, solos at
// 8 to 11. RoleOf turns a position in this list directly into a role.
ParamList KeyboardNames(const ParamList& list)
{
    return list.WithParamNames({"current-note-1", "current-note-2", "current-note-3", "current-note-4",
                                "enable-arp-1", "enable-arp-2", "enable-arp-3", "enable-arp-4", "solo-arp-1",
                                "solo-arp-2", "solo-arp-3", "solo-arp-4"});
}

// The outline's vertices, in units of the radius, y pointing down.
constexpr std::array<std::pair<float, float>, 6> kHexagon{
    {{0.0f, 1.0f}, {-0.8660254f, 0.5f}, {-0.8660254f, -0.5f}, {0.0f, -1.0f}, {0.8660254f, -0.5f}, {0.8660254f, 0.5f}}};
// Index 0 is the outermost hexagon, which carries the gate; each following one shrinks by 0.16 of
// the radius.
constexpr std::array<float, ArpGateVisualizer::kHexagons> kHexagonScales{1.0f, 0.84f, 0.68f, 0.52f, 0.36f};

}  // namespace

// ------------------------------------------------------------------ keyboard

ArpKeyboard::ArpKeyboard(const std::string& name, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                         const ParamList& list)
    : SmartComponent(name), IViewControlledWithParamList(generator, this, KeyboardNames(list))
{
    // Only the four note parameters are checked here. They need 129 values because indices 0 to
    // 127 are notes and 128 (kNoNote) stands for silence; the range test and the painting rely on
    // that index.
    for (std::size_t i = kCurrentNote1; i < kCurrentNote1 + kArpeggiators; ++i) {
        ThrowIfMissingParam(name, i);
        const int id = GetOrderedId(i);
        if (!IsParamDiscrete(id) || GetParamNbValues(id) != kNoNote + 1)
            throw CException("[ArpKeyboard] Parameter is not discrete or doesn't have 129 discrete values.",
                             "ArpKeyboard", 26);
    }
    RegisterSignal<void(int)>("OutOfRangeDown", &mOutOfRangeDown);
    RegisterSignal<void(int)>("OutOfRangeUp", &mOutOfRangeUp);
    RegisterSlot<void()>("PreviousOctave", [this] { ShiftOctaves(-1); });
    RegisterSlot<void()>("NextOctave", [this] { ShiftOctaves(1); });
}

void ArpKeyboard::ReadWidgetAttributes(const XmlNode* node, const XmlNode* style, SShared& shared)
{
    SmartComponent::ReadWidgetAttributes(node, style, shared);
    const auto& constants = shared.mNumericConstants;
    // Not limited to the number of arpeggiators: an index of 4 or more matches none of them, so
    // every lit key then takes the ordinary playing colour.
    mCurrentArp = JuceKorvaneLib::GetAttributeValue<uint64_t>("index", node, style, 0, constants, UINT64_MAX);
    ReadColour("black-key-color", mBlackKeyColour, node, style, shared);
    ReadColour("white-key-color", mWhiteKeyColour, node, style, shared);
    ReadColour("playing-key-color", mPlayingKeyColour, node, style, shared);
    ReadColour("current-playing-key-color", mCurrentPlayingKeyColour, node, style, shared);
    mNotePadding = static_cast<float>(
        JuceKorvaneLib::GetAttributeValue<double>("note-padding", node, style, 5.0, constants, 3.4028235e38));
}

const JuceKorvaneLib::AttributeDescriptionMap& ArpKeyboard::GetAttributeDescriptions() const
{
    // Built on the first call and shared by all keyboards afterwards. It holds member pointers
    // rather than values of this instance, and its defaults repeat the member initialisers, so
    // change both together.
    static const JuceKorvaneLib::AttributeDescriptionMap map = [this] {
        JuceKorvaneLib::AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "arp-keyboard";
        using K = ArpKeyboard;
        m.AddIntAccessors<K>("index", &K::GetIndexAttribute, &K::SetIndexAttribute, 0);
        m.AddMemberColour<K>("black-key-color", &K::mBlackKeyColour, juce::Colour(0xff808080));
        m.AddMemberColour<K>("white-key-color", &K::mWhiteKeyColour, juce::Colour(0xff808080));
        m.AddMemberColour<K>("playing-key-color", &K::mPlayingKeyColour, juce::Colour(0xffffc0cb));
        m.AddMemberColour<K>("current-playing-key-color", &K::mCurrentPlayingKeyColour, juce::Colour(0xffffc0cb));
        m.AddMemberFloat<K>("note-padding", &K::mNotePadding, 5.0f);
        return m;
    }();
    return map;
}

std::size_t ArpKeyboard::RoleOf(int paramId) const
{
    // An id of -1 is rejected first so that it cannot match an entry of -1 in the ordered ids.
    // kRoleCount is the answer for "no role".
    if (paramId == -1)
        return kRoleCount;
    const auto& ids = GetOrderedIds();
    for (std::size_t i = 0; i < ids.size() && i < kRoleCount; ++i)
        if (ids[i] == paramId)
            return i;
    return kRoleCount;
}

// The role ranges are tested in ascending order, so each branch can subtract its first role to get
// the arpeggiator: role 6 is enable 6 - 4 = 2, the third one.
void ArpKeyboard::UpdateViewFromModel(int paramId)
{
    const std::size_t role = RoleOf(paramId);
    if (role >= kRoleCount)
        return;
    const JuceKorvaneLib::DeclarativeUI::IParameterController& controller = *GetParameterController(paramId);
    if (role < kEnableArp1) {
        const int64_t note = controller.GetValueIndex();
        // An unchanged note causes neither signals nor a repaint.
        if (note == mNotes[role])
            return;
        mNotes[role] = note;
        EmitOutOfRange();
    } else if (role < kSoloArp1) {
        mEnabled[role - kEnableArp1] = controller.GetValue() == 1.0f;
    } else {
        mSolo[role - kSoloArp1] = controller.GetValue() == 1.0f;
    }
    repaint();
}

void ArpKeyboard::ShiftOctaves(int octaves)
{
    // The lowest note stays a multiple of 12, because it starts at 24, moves by 12 and is clamped
    // to 0 and 48. PaintContent needs this to place its octave gaps where KeyX expects them. From
    // 48, another step up stays at 48, with 119 as the highest key.
    mLowestNote = std::clamp(mLowestNote + 12 * octaves, 0, kHighestLowNote);
    EmitOutOfRange();
    repaint();
}

// Sends 1 or 0 on both signals each time, so a listener is also told when notes are back in range.
// kNoNote lies above every range and is excluded explicitly.
void ArpKeyboard::EmitOutOfRange()
{
    bool below = false;
    bool above = false;
    for (int64_t note : mNotes) {
        below = below || note < mLowestNote;
        above = above || (note >= mLowestNote + kKeys && note < kNoNote);
    }
    mOutOfRangeDown(below ? 1 : 0);
    mOutOfRangeUp(above ? 1 : 0);
}

// A solo counts even if its arpeggiator is disabled: with the first soloed but disabled and the
// second merely enabled, neither is shown.
bool ArpKeyboard::ShowsArp(std::size_t arp) const
{
    const bool anySolo = std::any_of(mSolo.begin(), mSolo.end(), [](bool s) { return s; });
    return mEnabled[arp] && (mSolo[arp] || !anySolo);
}

std::string ArpKeyboard::NoteName(int note)
{
    return JuceKorvaneLib::MidiNoteName(note);
}

// The 72 keys and 5 empty slots between octaves make 77 slots with 78 gaps around them. At scale 1
// and padding 5 the gap is 7, so a width of 1316 gives (1316 - 546) / 77 = 10.
float ArpKeyboard::KeyWidth() const
{
    const float s = GetScaleFactor();
    const float gap = s * mNotePadding + 2.0f * s;
    return (static_cast<float>(getWidth()) - 78.0f * gap) / 77.0f;
}

// With lowest note 24, note 36 has i = 12 and slot 13. Using the gap of 7 and key width of 10, its
// left edge is 7 + 13 * 17 = 228.
std::optional<float> ArpKeyboard::KeyX(int note) const
{
    if (note < mLowestNote || note >= mLowestNote + kKeys)
        return std::nullopt;
    const float s = GetScaleFactor();
    const float gap = s * mNotePadding + 2.0f * s;
    const int i = note - mLowestNote;
    // Each octave before the note adds an empty slot.
    const int slots = i + (i / 12);
    return gap + static_cast<float>(slots) * (KeyWidth() + gap);
}

void ArpKeyboard::PaintContent(juce::Graphics& g)
{
    const float s = GetScaleFactor();
    const float width = static_cast<float>(getWidth());
    const float height = static_cast<float>(getHeight());
    // The extra 2 * s makes room for the key outlines, which spill s beyond each key's edge, so
    // the padding itself remains clear between neighbours.
    const float gap = s * mNotePadding + 2.0f * s;
    const float k = (width - 78.0f * gap) / 77.0f;
    const float top = s;
    const float keyHeight = 0.67f * height - 2.0f * s;
    const JuceKorvaneLib::TextDrawable& text = GetCurrentDrawable().GetTextDrawable();
    g.setFont(text.GetFont());
    float x = gap;
    for (int i = mLowestNote; i < mLowestNote + kKeys; ++i) {
        const int inOctave = i % 12;
        const bool black = inOctave == 1 || inOctave == 3 || inOctave == 6 || inOctave == 8 || inOctave == 10;
        const juce::Colour keyColour = black ? mBlackKeyColour : mWhiteKeyColour;
        for (std::size_t j = 0; j < kArpeggiators; ++j) {
            if (ShowsArp(j) && mNotes[j] == i) {
                g.setColour(j == mCurrentArp ? mCurrentPlayingKeyColour : mPlayingKeyColour);
                g.fillRoundedRectangle(x, top, k, keyHeight, k / 2.0f);
            }
        }
        // The outline comes after the fill so that a lit key keeps its border.
        g.setColour(keyColour);
        g.drawRoundedRectangle(x, top, k, keyHeight, k / 2.0f, 2.0f * s);
        if (inOctave == 0) {
            g.setColour(text.GetTextColour());
            g.drawSingleLineText(NoteName(i), static_cast<int>(x), static_cast<int>(height));
        }
        x += k + gap;
        // x already points at the empty slot here: the divider is centred in it, then the slot is
        // skipped. The second condition prevents a divider after the last key.
        if ((i + 1) % 12 == 0 && i + 1 < mLowestNote + kKeys) {
            g.setColour(mWhiteKeyColour);
            g.fillRect(x + k / 2.0f - 2.0f * s, 0.0f, 4.0f * s, height);
            x += k + gap;
        }
    }
}

// ------------------------------------------------------------------ gate

ArpGateVisualizer::ArpGateVisualizer(const std::string& name,
                                     JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                                     const ParamList& list)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, list.WithParamNames({"master-gate", "gate-multiplier"}))
{
}

// The unique_ptr frees the widget if either check throws; after release the caller owns it.
ArpGateVisualizer* ArpGateVisualizer::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    ParamList list(JuceKorvaneLib::DeclarativeUI::GetParametersAttributes(node, name, shared));
    auto widget = std::make_unique<ArpGateVisualizer>(name, shared.mControllerGenerator, list);
    widget->ThrowIfMissingParam(name, kMasterGate);
    widget->ThrowIfMissingParam(name, kGateMultiplier);
    return widget.release();
}

void ArpGateVisualizer::ReadWidgetAttributes(const XmlNode* node, const XmlNode* style, SShared& shared)
{
    SmartComponent::ReadWidgetAttributes(node, style, shared);
    ReadColour("hexagon-color-1", mHexagonColour1, node, style, shared);
    ReadColour("hexagon-color-2", mHexagonColour2, node, style, shared);
    ReadColour("gate-color", mGateColour, node, style, shared);
}

void ArpGateVisualizer::UpdateViewFromModel(int paramId)
{
    const int master = GetOrderedId(kMasterGate);
    const int multiplier = GetOrderedId(kGateMultiplier);
    // The gate is a product of both parameters, so a change of either recomputes it, and nothing
    // happens until both exist.
    if (master == -1 || multiplier == -1 || (paramId != master && paramId != multiplier))
        return;
    const JuceKorvaneLib::DeclarativeUI::IParameterController& m = *GetParameterController(multiplier);
    const MappingTools::MappingHolder* mapping = m.GetMapping();
    // Only the multiplier goes through its mapping; the master value is used as it is. A plain
    // multiplier of 1.5 and a master of 0.5 give 0.75, while 2 and 0.8 give 1.6, clamped to 1.
    const float plain = mapping != nullptr ? mapping->ToPlain(m.GetValue()) : m.GetValue();
    const float gate = plain * GetParameterController(master)->GetValue();
    // NaN needs its own test, since clamp would pass it through and it would end up as a gradient
    // stop.
    mGate = std::isnan(gate) ? 0.0f : std::clamp(gate, 0.0f, 1.0f);
    repaint();
}

void ArpGateVisualizer::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    RebuildPaths();
}

void ArpGateVisualizer::RebuildPaths()
{
    const float s = GetScaleFactor();
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // Inset by 2 * s, half the width of the thick stroke on the outermost hexagon. A 104 by 104
    // widget at scale 1 gets a radius of 50, and the next hexagon 42.
    const float radius = std::min(w, h) / 2.0f - 2.0f * s;
    const juce::Point<float> c(w / 2.0f, h / 2.0f);
    auto vertex = [&](std::size_t hexagon, std::size_t v) {
        const float r = radius * kHexagonScales[hexagon];
        return juce::Point<float>(c.x + r * kHexagon[v].first, c.y + r * kHexagon[v].second);
    };
    for (std::size_t i = 0; i < kHexagons; ++i) {
        juce::Path& path = mPaths[i];
        path.clear();
        path.startNewSubPath(vertex(i, 0));
        for (std::size_t v = 1; v < 6; ++v)
            path.lineTo(vertex(i, v));
        path.closeSubPath();
        // Joins hexagons 1 to 2 and 3 to 4 with three spokes at every other vertex. The spokes
        // belong to the inner path of each pair and so share its colour.
        if (i == 2 || i == 4)
            for (std::size_t v : {0u, 2u, 4u}) {
                path.startNewSubPath(vertex(i, v));
                path.lineTo(vertex(i - 1, v));
            }
    }
}

void ArpGateVisualizer::PaintContent(juce::Graphics& g)
{
    const float s = GetScaleFactor();
    const juce::PathStrokeType thin(2.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    // Runs from 4 down to 1, innermost first; the outermost hexagon is left for the gate drawing
    // below.
    for (std::size_t i = kHexagons; i-- > 1;) {
        g.setColour(i >= 2 ? mHexagonColour2 : mHexagonColour1);
        g.strokePath(mPaths[i], thin);
    }
    const juce::PathStrokeType thick(4.0f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    // An empty or full gate needs just one colour, so the gradient is kept for values strictly
    // between 0 and 1.
    if (mGate <= 0.0f || mGate >= 1.0f) {
        g.setColour(mGate >= 1.0f ? mGateColour : mHexagonColour1);
        g.strokePath(mPaths[0], thick);
        return;
    }
    juce::Path outline;
    // The gradient fills a shape, so the stroke is first converted into its outline.
    thick.createStrokedPath(outline, mPaths[0]);
    AngularGradient gradient;
    gradient.centre = {static_cast<float>(getWidth()) / 2.0f, static_cast<float>(getHeight()) / 2.0f};
    gradient.zeroAngle = 0.0f;
    // Two stops at the same position make a hard edge instead of a blend: a gate of 0.25 colours
    // the first quarter turn and leaves the rest in the hexagon colour.
    gradient.stops = {{0.0f, mGateColour}, {mGate, mGateColour}, {mGate, mHexagonColour1}, {1.0f, mHexagonColour1}};
    gradient.Fill(g, outline);
}

}  // namespace Korvane::PluginCommon
