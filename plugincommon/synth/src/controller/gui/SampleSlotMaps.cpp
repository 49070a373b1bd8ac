/*
 * Keeps a flag per sample slot and paints the flagged slots as letters, in a grid or around a
 * ring. Notifications from the sample memory drive both views: OnSampleChanged queries the memory,
 * stores flags and asks for a repaint, and PaintContent later draws from those flags without
 * touching the memory. The grid updates the one slot it is told about, while the ring rescans its
 * slots because the loaded count sets the width of its sectors. Until a first notification the
 * flags are zero, so no letters appear.
 */
#include "plugincommon/synth/controller/gui/SampleSlotMaps.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/graphics/ADrawable.h"

namespace Korvane::PluginCommon {

namespace {

using JuceKorvaneLib::MultiSampleMemory;

// The lines are drawn in the border's colour and scaled thickness; without a
// border they are not visible.
float LineThickness(const JuceKorvaneLib::ADrawable& d)
{
    if (!d.HasVisibleBorder())
        return 0.0f;
    const float t = d.GetBorder().GetScaledThickness();
    // A visible border gets at least 0.1, so a scaled thickness of 0.04 is drawn as 0.1.
    return t < 0.1f ? 0.1f : t;
}

bool IsLoaded(const MultiSampleMemory* memory, uint64_t slot)
{
    return memory != nullptr && !memory->IsSlotEmpty(slot);
}

}  // namespace

std::string SampleSlotLetter(uint64_t slot)
{
    // Slot 25 gives "Z"; slots from 26 on share "0", so the text does not identify a slot.
    return slot < 26 ? std::string(1, static_cast<char>('A' + slot)) : std::string("0");
}

// ------------------------------------------------------------------ grid

GridSampleMap::GridSampleMap(const std::string& name, MultiSampleMemory* memory, uint64_t listenSlot,
                             uint32_t slotCount, bool split)
    : SmartComponent(name), Listener(memory, listenSlot), mSlotCount(slotCount), mSplit(split)
{
    // Both rows get slotCount entries even though split uses half of each and no split leaves row
    // 1 unused; every index used below therefore stays in range.
    mLoaded[0].assign(slotCount, 0);
    mLoaded[1].assign(slotCount, 0);
}

void GridSampleMap::OnSampleChanged(uint64_t slot)
{
    uint64_t position = slot;
    int row = 0;
    if (mSplit) {
        const uint64_t half = mSlotCount / 2;
        // Guards the modulo against a zero half and drops the odd slot out: with 7 slots, half is
        // 3 and slot 6 is ignored. With 12 slots, slot 8 becomes position 2 of row 1.
        if (half == 0 || slot >= 2 * half)
            return;
        position = slot % half;
        row = slot >= half ? 1 : 0;
    } else if (slot >= mSlotCount) {
        return;
    }
    mLoaded[row][position] = IsLoaded(mMemory, slot) ? 1 : 0;
    repaint();
}

void GridSampleMap::PaintContent(juce::Graphics& g)
{
    const JuceKorvaneLib::ADrawable& d = GetCurrentDrawable();
    d.DrawBorder(g);
    const int width = getWidth();
    const int height = getHeight();
    const int rows = mSplit ? 2 : 1;
    const uint32_t n = mSplit ? mSlotCount / 2 : mSlotCount;
    if (n == 0)
        return;
    const int rowHeight = mSplit ? height / 2 : height;
    const float inset = static_cast<float>(width) * (mSplit ? 0.028f : 0.014f);
    // Whole pixels: a width of 200 with 6 slots gives cells of 33 and leaves 2 pixels over at the
    // right.
    const int cell = width / static_cast<int>(n);
    const float e = LineThickness(d);
    const juce::Colour lineColour = d.GetBorder().GetColour();
    const JuceKorvaneLib::TextDrawable& text = d.GetTextDrawable();

    for (int k = 0; k < rows; ++k) {
        const int top = k * height / rows;
        // With split the top row shows the second half of the slots.
        const int flagRow = mSplit ? 1 - k : 0;
        // With 12 slots in split mode the top row is lettered G to L and the bottom row A to F.
        const uint32_t letterOffset = mSplit && k == 0 ? n : 0;
        const std::vector<uint8_t>& flags = mLoaded[flagRow];
        if (k + 1 < rows) {
            g.setColour(lineColour);
            g.drawLine(0.0f, static_cast<float>(top + rowHeight), static_cast<float>(width),
                       static_cast<float>(top + rowHeight), e);
        }
        // Stays at n for a row with nothing loaded, which makes the drawing loop below run zero
        // times.
        uint32_t first = n;
        for (uint32_t i = 0; i < n; ++i)
            if (flags[i] != 0) {
                first = i;
                break;
            }
        for (uint32_t i = first; i < n; ++i) {
            if (flags[i] == 0)
                continue;
            // The first loaded slot of a row goes to the left edge without a separator, whatever
            // its index; later ones keep their own column.
            const float x = i == first ? 0.0f : static_cast<float>(i) * static_cast<float>(cell);
            if (i > first) {
                g.setColour(lineColour);
                g.drawLine(x, static_cast<float>(top), x, static_cast<float>(top + rowHeight), e);
            }
            g.setColour(text.GetTextColour());
            g.setFont(text.GetFont());
            const int tx = static_cast<int>(x + inset);
            const int tw = static_cast<int>(static_cast<float>(cell) - inset);
            g.drawText(SampleSlotLetter(letterOffset + i), tx, top, tw, rowHeight, juce::Justification::centredLeft,
                       true);
        }
    }
}

// ------------------------------------------------------------------ knob ring

KnobRingSampleMap::KnobRingSampleMap(const std::string& name, MultiSampleMemory* memory, uint64_t listenSlot,
                                     uint32_t slotCount)
    : SmartComponent(name), Listener(memory, listenSlot), mSlotCount(slotCount), mLoaded(slotCount, 0)
{
}

void KnobRingSampleMap::OnSampleChanged(uint64_t)
{
    // Recounting from zero keeps mLoadedCount equal to the number of set flags; PaintContent needs
    // that for the sectors to fill the arc exactly.
    int32_t count = 0;
    for (uint32_t i = 0; i < mSlotCount; ++i) {
        mLoaded[i] = IsLoaded(mMemory, i) ? 1 : 0;
        count += mLoaded[i];
    }
    mLoadedCount = count;
    repaint();
}

void KnobRingSampleMap::PaintContent(juce::Graphics& g)
{
    const JuceKorvaneLib::ADrawable& d = GetCurrentDrawable();
    const float e = LineThickness(d);
    const float cx = static_cast<float>(getWidth()) / 2.0f;
    const float cy = static_cast<float>(getHeight()) / 2.0f;
    // Pulled in by one line thickness so the stroke, centred on the radius, is not clipped at the
    // component's edge.
    const float R = static_cast<float>(std::min(getWidth(), getHeight())) / 2.0f - e;
    const float r = 0.66f * R;
    constexpr float kPi = juce::MathConstants<float>::pi;
    const juce::Colour lineColour = d.GetBorder().GetColour();

    juce::Path ring;
    // JUCE measures these angles clockwise from twelve o'clock, so the gap is at the bottom.
    // Starting each arc as a new sub-path avoids a line joining the two.
    ring.addCentredArc(cx, cy, R, R, 0.0f, -0.75f * kPi, 0.75f * kPi, true);
    ring.addCentredArc(cx, cy, r, r, 0.0f, -0.75f * kPi, 0.75f * kPi, true);
    g.setColour(lineColour);
    g.strokePath(ring, juce::PathStrokeType(e, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    constexpr float kHalfRoot2 = 0.7071068f;
    g.drawLine(cx - kHalfRoot2 * r, cy + kHalfRoot2 * r, cx - kHalfRoot2 * R, cy + kHalfRoot2 * R, e);
    g.drawLine(cx + kHalfRoot2 * r, cy + kHalfRoot2 * r, cx + kHalfRoot2 * R, cy + kHalfRoot2 * R, e);

    if (mLoadedCount <= 0)
        return;
    const float sector = 1.5f * kPi / static_cast<float>(mLoadedCount);
    // From here angles run counter-clockwise from three o'clock, hence the minus before each sine.
    // The start is the lower left end of the ring, and subtracting moves clockwise: three loaded
    // slots start at 225, 135 and 45 degrees.
    float a = 1.25f * kPi;
    const JuceKorvaneLib::TextDrawable& text = d.GetTextDrawable();
    const juce::Font font = text.GetFont();
    g.setFont(font);
    bool first = true;
    for (uint32_t j = 0; j < mSlotCount; ++j) {
        if (mLoaded[j] == 0)
            continue;
        if (!first)
            a -= sector;
        first = false;
        g.setColour(lineColour);
        g.drawLine(cx + r * std::cos(a), cy - r * std::sin(a), cx + R * std::cos(a), cy - R * std::sin(a), e);
        const float m = (R + r) / 2.0f;
        // The letter is centred half a sector further on, midway between the radii; with three
        // sectors that is at 180, 90 and 0 degrees.
        const float px = cx + m * std::cos(a - sector / 2.0f);
        const float py = cy - m * std::sin(a - sector / 2.0f);
        const std::string letter = SampleSlotLetter(j);
        const float textWidth = font.getStringWidthFloat(letter);
        g.setColour(text.GetTextColour());
        // The y value is a baseline, so half the ascent is added to centre the letter vertically.
        g.drawSingleLineText(letter, static_cast<int>(px - std::ceil(textWidth / 2.0f)),
                             static_cast<int>(py + font.getAscent() / 2.0f));
    }
}

}  // namespace Korvane::PluginCommon
