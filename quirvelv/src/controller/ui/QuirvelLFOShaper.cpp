/*
 * Turns parameter values into drawn LFO steps, and mouse gestures into parameter writes. Create
 * resolves the parameter ids in a fixed order, which the Family and Single offsets index. A
 * changed parameter reaches UpdateViewFromModel, which refreshes the cached settings and has
 * RebuildSteps derive mSteps and mOwnerOf; painting and hit-testing read those two arrays. The
 * mouse handlers look up the step under the pointer in mOwnerOf and store edits with Write,
 * leaving mSteps alone. mouseDown records the step and column that later mouseDrag calls continue
 * from, and mouseUp forgets them.
 */
#include "ui/QuirvelLFOShaper.h"

#include <algorithm>
#include <cmath>

#include "basictools/math/mapping/CurveMath.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/BaseLookAndFeel.h"
#include "ui/ProductScreenNames.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kShaperSource = "QuirvelLFOShaper";
// One sixteenth: the hovered-step parameter counts in these units, with 0 for no step and k + 1
// units for step k.
constexpr float kHoverStep = 0.0625f;

// A cursor picture: the glyph of the look-and-feel's glyph face ("Korvane.ttf",
// the face that holds the pencil and the cross-hair), in opaque white.
juce::Image GlyphCursorImage(juce::juce_wchar glyph)
{
    juce::Image image(juce::Image::ARGB, 30, 30, true);
    {
        // The inner scope ends the Graphics, and with it any pending drawing, before the image is
        // handed out.
        juce::Graphics g(image);
        juce::Font font = ALookAndFeel::GetInstance().GlyphFontOr(juce::Font(30.0f));
        const float ascent = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getAscent() : 1.0f;
        // The typeface ascent is a fraction of the font height, so dividing by it makes the ascent
        // exactly 30 pixels: 0.8 gives a height of 37.5. The glyph then fills the picture above
        // the baseline at y = 30. A missing typeface or a zero ascent falls back to 1.
        font.setHeight(30.0f / (ascent > 0.0f ? ascent : 1.0f));
        g.setFont(font);
        g.setColour(juce::Colours::white);
        g.drawSingleLineText(juce::String::charToString(glyph), -5, 30, juce::Justification::left);
    }
    return image;
}

}  // namespace

const std::vector<std::string>& QuirvelLFOShaper::RequiredNames()
{
    // Built once and kept for the whole run, so the returned reference stays valid. The order of
    // the names is significant: Create appends ids in this order, and Family and Single rely on
    // it.
    static const std::vector<std::string> names(Quirvel::ProductScreenNames::kLFOShaperParams.begin(),
                                                Quirvel::ProductScreenNames::kLFOShaperParams.end());
    return names;
}

QuirvelLFOShaper::QuirvelLFOShaper(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<int>& ids)
    : SmartComponent(name), IViewControlled(generator, ids, this), ISmartComponentListener(name), mIds(ids)
{
}

QuirvelLFOShaper::~QuirvelLFOShaper() = default;

// Builds the widget from its XML node and passes ownership to the caller. Until the final release
// the unique_ptr holds it, so an exception while attributes are read does not leak it.
QuirvelLFOShaper* QuirvelLFOShaper::Create(const XmlNode* node, const std::string& name,
                                           DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    std::vector<int> ids;
    for (std::size_t r = 0; r < RequiredNames().size(); ++r) {
        const std::string& role = RequiredNames()[r];
        int found = -1;
        // Kept apart from the id, so that a listed parameter whose id is -1 still counts as found.
        bool present = false;
        for (std::size_t i = 0; i < params.titles.size() && i < params.ids.size(); ++i)
            if (params.titles[i] == role) {
                found = params.ids[i];
                present = true;
                break;
            }
        if (!present)
            throw CException(name + " : " + role + " required but not found.", kShaperSource, __LINE__);
        // The first four names are per-column families: only their first id is looked up, and the
        // other 15 must follow it consecutively. The remaining names stand for one parameter each.
        // This puts the slope of column 5 at position 16 + 5 = 21.
        const int count = r < 4 ? kColumns : 1;
        for (int k = 0; k < count; ++k)
            ids.push_back(found + k);
    }
    auto shaper = std::make_unique<QuirvelLFOShaper>(name, shared.mControllerGenerator, ids);
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    auto colour = [&](const char* attribute, juce::Colour c) {
        return AColour::GetColourAttribute(attribute, node, style, c, shared);
    };
    auto number = [&](const char* attribute, float d) {
        return static_cast<float>(GetDoubleAttribute(attribute, node, style, d, constants, 1e9));
    };
    shaper->mSegments = colour("segments-color", shaper->mSegments);
    shaper->mSegmentsInactive = colour("segments-inactive-color", shaper->mSegmentsInactive);
    shaper->mSegmentsWidth = number("segments-width", 1.0f);
    shaper->mStepsLine = colour("steps-line-color", shaper->mStepsLine);
    shaper->mStepsLineWidth = number("steps-line-width", 1.0f);
    shaper->mBgDark = colour("bg-dark", shaper->mBgDark);
    shaper->mBgLight = colour("bg-light", shaper->mBgLight);
    shaper->mBgHovered = colour("bg-hovered", shaper->mBgHovered);
    shaper->mTopBar = GetBoolAttribute("mode-top-bar", node, style, false, constants);
    shaper->mPrettyAlpha = GetBoolAttribute("pretty-alpha", node, style, true, constants);
    shaper->mPaddingY = static_cast<int32_t>(number("padding-y", 0.0f));
    shaper->mGlow = GetBoolAttribute("segments-glow", node, style, true, constants);
    shaper->mGlowSize = number("segments-glow-size", 30.0f);
    shaper->mEditingPoints = GetBoolAttribute("enable-editing-points", node, style, true, constants);
    return shaper.release();
}

// Maps a position (a Family offset plus a column, or a Single) to a parameter id. Positions
// outside the list give -1, which Value and ValueIndex read as 0 and Write ignores.
int QuirvelLFOShaper::Id(int position) const
{
    return position >= 0 && position < static_cast<int>(mIds.size()) ? mIds[static_cast<std::size_t>(position)] : -1;
}

float QuirvelLFOShaper::Value(int position)
{
    const int id = Id(position);
    auto* c = id == -1 ? nullptr : GetParameterController(id);
    return c != nullptr ? c->GetValue() : 0.0f;
}

int QuirvelLFOShaper::ValueIndex(int position)
{
    const int id = Id(position);
    auto* c = id == -1 ? nullptr : GetParameterController(id);
    return c != nullptr ? c->GetValueIndex() : 0;
}

void QuirvelLFOShaper::Write(int position, float value)
{
    const int id = Id(position);
    if (id == -1)
        return;
    if (auto* c = GetParameterController(id))
        c->SetValueFromGui(value, true);
}

// Step 3 is stored as 4 / 16 = 0.25, and step -1 would give 0, the value for no hover.
// UpdateViewFromModel takes the 1 off again.
void QuirvelLFOShaper::WriteHovered(int step)
{
    Write(kHoveredStep, static_cast<float>(step + 1) * kHoverStep);
}

void QuirvelLFOShaper::UpdateViewFromModel(int paramId)
{
    // Id also returns -1 for a position it does not have, so without this test an invalid id could
    // match one of the comparisons below.
    if (paramId == -1)
        return;
    // The value index starts at 0 while the grid has at least one column, so index 7 means 8
    // columns.
    if (paramId == Id(kNbGridSteps))
        mGridColumns = std::clamp(ValueIndex(kNbGridSteps) + 1, 1, kColumns);
    else if (paramId == Id(kWaveShape))
        mDefaultSlope = ValueIndex(kWaveShape);
    else if (paramId == Id(kWaveTension))
        mDefaultTension = Value(kWaveTension);
    else if (paramId == Id(kHoveredStep))
        mHoveredStep = ValueIndex(kHoveredStep) - 1;
    // Runs for the per-column parameters too, which have no branch above: one enable value can
    // change the length and owner of several columns, so the whole grid is derived again.
    RebuildSteps();
    repaint();
}

// Derives the steps from the enable indices: 0 is off, 1 starts a step and 2 ties the column to
// the step on its left. Indices 1, 2, 2, 0 give a step of length 3 at column 0, with owners 0, 0,
// 0, 3. Only columns inside the current grid are refreshed.
void QuirvelLFOShaper::RebuildSteps()
{
    const int n = std::clamp(mGridColumns, 1, kColumns);
    int i = 0;
    while (i < n) {
        const auto at = static_cast<std::size_t>(i);
        if (ValueIndex(kEnable + i) == 1) {
            int c = 1;
            // The run stops at the grid's edge, so a step never reaches past the visible columns.
            while (i + c < n && ValueIndex(kEnable + i + c) == 2)
                ++c;
            LFOShaperStep& step = mSteps[at];
            step.length = c;
            step.slope = ValueIndex(kSlope + i);
            // Parameter values from 0 to 1 become a curvature from -25 to 25 and, on the next
            // line, an amplitude from -1 to 1, with 0.5 as the neutral middle of both.
            step.curve = (Value(kCurve + i) - 0.5f) * 50.0f;
            step.amplitude = (Value(kAmplitude + i) - 0.5f) * 2.0f;
            for (int k = 0; k < c; ++k)
                mOwnerOf[static_cast<std::size_t>(i + k)] = i;
            // Tied columns get length 0, so length > 0 identifies the first column of a step.
            // Their other fields are left as they were; go through mOwnerOf to reach the step's
            // values.
            for (int k = 1; k < c; ++k)
                mSteps[static_cast<std::size_t>(i + k)].length = 0;
            i += c;
        } else {
            // An off column owns itself. A tied column with no step before it also lands here and
            // is treated as off.
            mOwnerOf[at] = i;
            mSteps[at] = LFOShaperStep{};
            ++i;
        }
    }
}

int QuirvelLFOShaper::ColumnAt(float x) const
{
    const int n = std::clamp(mGridColumns, 1, kColumns);
    const float w = static_cast<float>(std::max(1, getWidth()));
    return std::clamp(static_cast<int>(std::floor(x * static_cast<float>(n) / w)), 0, n - 1);
}

void QuirvelLFOShaper::ClearShaper()
{
    // Covers all kColumns and not just the current grid, so that enlarging the grid later does not
    // bring old steps back.
    for (int i = 0; i < kColumns; ++i)
        Write(kEnable + i, 0.0f);
}

// Turns off each column whose owner lies between the step under the pointer and mSelectedStep,
// then makes the step under the pointer the selected one. A fast leftward drag thus also clears
// the steps it jumped over.
void QuirvelLFOShaper::EraseSegments(int column)
{
    const int a = mOwnerOf[static_cast<std::size_t>(column)];
    // Goes from the last column down because a write may lead back to RebuildSteps. If the first
    // column of a step went first, its tied columns would become their own owners and could fall
    // outside the range being erased.
    for (int n = std::clamp(mGridColumns, 1, kColumns) - 1; n >= 0; --n) {
        const int o = mOwnerOf[static_cast<std::size_t>(n)];
        if (a <= o && o <= mSelectedStep)
            Write(kEnable + n, 0.0f);
    }
    mSelectedStep = a;
    mLastColumn = column;
}

void QuirvelLFOShaper::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mDrawCursorImage = GlyphCursorImage(kDrawGlyph);
    mEraseCursorImage = GlyphCursorImage(kEraseGlyph);
    // The hot spot is the bottom-left pixel of the 30 by 30 picture.
    mDrawCursor = juce::MouseCursor(mDrawCursorImage, 0, 29);
    mEraseCursor = juce::MouseCursor(mEraseCursorImage, 0, 29);
}

void QuirvelLFOShaper::UpdateCursor()
{
    switch (mMouseMode) {
    case ShaperMouseMode::Draw:
        setMouseCursor(mDrawCursor);
        break;
    case ShaperMouseMode::Curve:
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
        break;
    case ShaperMouseMode::Erase:
        setMouseCursor(mEraseCursor);
        break;
    case ShaperMouseMode::Resize:
        setMouseCursor(juce::MouseCursor::RightEdgeResizeCursor);
        break;
    }
}

void QuirvelLFOShaper::UpdateChildrenBounds()
{
    repaint();
}

void QuirvelLFOShaper::mouseMove(const juce::MouseEvent& e)
{
    SmartComponent::mouseMove(e);
    const int column = ColumnAt(e.position.x);
    // Reports the owner and not the column, so a tied step is hovered as a whole.
    WriteHovered(mOwnerOf[static_cast<std::size_t>(column)]);
    if (mTopBar) {
        const float width = static_cast<float>(getWidth());
        const float w = width / static_cast<float>(std::clamp(mGridColumns, 1, kColumns));
        // The pointer's place within its column, from 0 to 1. The last fifth resizes and the rest
        // erases: with columns 20 pixels wide, x = 57 is 17 pixels into column 2, which gives 0.85
        // and so Resize.
        const float f = (std::clamp(e.position.x, 0.0f, width - 1.0f) - static_cast<float>(column) * w) / w;
        mMouseMode = f > 0.8f ? ShaperMouseMode::Resize : ShaperMouseMode::Erase;
        UpdateCursor();
    }
    repaint();
}

void QuirvelLFOShaper::mouseEnter(const juce::MouseEvent& e)
{
    SmartComponent::mouseEnter(e);
    WriteHovered(mOwnerOf[static_cast<std::size_t>(ColumnAt(e.position.x))]);
    UpdateCursor();
    repaint();
}

void QuirvelLFOShaper::mouseExit(const juce::MouseEvent& e)
{
    SmartComponent::mouseExit(e);
    // Zero means no hovered step; it reads back as index 0 and so as mHoveredStep = -1.
    Write(kHoveredStep, 0.0f);
    repaint();
}

// Starts a gesture. In the editor the button picks the mode and no step is written until
// mouseDrag. In the top bar the mode was already chosen by mouseMove, and Erase acts on the press
// itself.
void QuirvelLFOShaper::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    const int column = ColumnAt(e.position.x);
    // Must be set before EraseSegments, which uses it as the right end of its range; Curve keeps
    // bending this step even when the pointer moves over another one.
    mSelectedStep = mOwnerOf[static_cast<std::size_t>(column)];
    mLastColumn = column;
    mLastMouseY = static_cast<int32_t>(e.position.y);
    if (!mTopBar) {
        if (e.mods.isLeftButtonDown())
            mMouseMode = ShaperMouseMode::Draw;
        else if (e.mods.isRightButtonDown())
            mMouseMode = ShaperMouseMode::Curve;
        else
            return;
        UpdateCursor();
        repaint();
    } else if (mMouseMode == ShaperMouseMode::Erase) {
        EraseSegments(column);
    }
}

void QuirvelLFOShaper::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const bool shift = e.mods.isShiftDown();
    if (shift) {
        // Holding shift turns the gesture into a resize. Releasing shift does not restore the
        // earlier mode; in the editor mouseUp does that.
        mMouseMode = ShaperMouseMode::Resize;
        UpdateCursor();
        repaint();
    }
    const int column = ColumnAt(e.position.x);
    const int s = mOwnerOf[static_cast<std::size_t>(column)];
    Write(kHoveredStep, static_cast<float>(column + 1) * kHoverStep);
    const float height = static_cast<float>(std::max(1, getHeight()));
    switch (mMouseMode) {
    case ShaperMouseMode::Draw: {
        // An existing step keeps its slope and curve while its level is drawn. An off column takes
        // the default slope and tension.
        const bool hasLength = mSteps[static_cast<std::size_t>(s)].length > 0;
        // The top edge is 1 and the bottom edge 0: y = 25 in a height of 100 stores 0.75, which
        // RebuildSteps turns into an amplitude of 0.5.
        Write(kAmplitude + s, 1.0f - std::clamp(e.position.y, 0.0f, height) / height);
        Write(kSlope + s, static_cast<float>(hasLength ? ValueIndex(kSlope + s) : mDefaultSlope) / 3.0f);
        float curve = hasLength ? Value(kCurve + s) : mDefaultTension;
        // An exact 0.5 would give zero curvature, which DrawPiece draws as a plain line without
        // glow. The nudged value gives about 0.0005, above the 0.0001 limit, so the step takes the
        // path branch and still looks straight.
        if (curve == 0.5f)
            curve = 0.50001f;
        Write(kCurve + s, curve);
        // Only the first column of a step, or an off column, is written: 0.5 is the start index,
        // and storing it in a tied column would split the step there.
        if (e.mods.isLeftButtonDown() && column == s) {
            mSelectedStep = s;
            mLastColumn = column;
            if (!shift)
                Write(kEnable + column, 0.5f);
        }
        break;
    }
    case ShaperMouseMode::Resize: {
        const int i = mLastColumn;
        if (i < 0 || column == i)
            break;
        // Moving right ties the columns passed over, and moving left turns them off. From column 2
        // to 5, columns 5, 4 and 3 become tied; going back to 3 then turns off 5 and 4. The
        // starting column itself is not changed.
        if (column > i)
            for (int k = column; k >= i + 1; --k)
                Write(kEnable + k, 1.0f);
        else
            for (int k = i; k >= column + 1; --k)
                Write(kEnable + k, 0.0f);
        mLastColumn = column;
        break;
    }
    case ShaperMouseMode::Curve: {
        // The movement since the last event as a share of the height. Dragging up raises the
        // value: 20 pixels in a height of 200 add 0.1, which is 5 units of curvature.
        const float d = (e.position.y - static_cast<float>(mLastMouseY)) / height;
        if (mSelectedStep >= 0)
            Write(kCurve + mSelectedStep, std::clamp(Value(kCurve + mSelectedStep) - d, 0.0f, 1.0f));
        mLastMouseY = static_cast<int32_t>(e.position.y);
        break;
    }
    case ShaperMouseMode::Erase:
        EraseSegments(column);
        break;
    }
}

void QuirvelLFOShaper::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    // With -1 in both, a Resize or Curve drag finds nothing to continue from and does nothing.
    mLastColumn = -1;
    mSelectedStep = -1;
    if (!mTopBar) {
        mMouseMode = ShaperMouseMode::Draw;
        UpdateCursor();
        repaint();
    }
}

void QuirvelLFOShaper::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.position.x < 0.0f || e.position.y < 0.0f || e.position.x >= static_cast<float>(getWidth()) ||
        e.position.y >= static_cast<float>(getHeight()))
        return;
    const int s = mOwnerOf[static_cast<std::size_t>(ColumnAt(e.position.x))];
    // Small deltas add up until they pass 0.2 in either direction, so smooth scrolling does not
    // race through the slopes. Two moves of 0.15 make one change, after which the sum starts again
    // from 0.
    mWheel += wheel.deltaY;
    int slope = mSteps[static_cast<std::size_t>(s)].slope;
    if (mWheel > 0.2f)
        slope = (slope + 1) % 4;
    else if (mWheel < -0.2f)
        slope = (slope + 3) % 4;
    else
        return;
    Write(kSlope + s, static_cast<float>(slope) / 3.0f);
    mWheel = 0.0f;
}

bool QuirvelLFOShaper::RegisterSlotImpl(const std::string& name)
{
    if (name == "ClearShaper") {
        RegisterSlot<void()>(name, std::function<void()>([this] { ClearShaper(); }));
        return true;
    }
    if (name == "SetLFOShaperMode") {
        // The slot exists so that connections to this name succeed; the mode passed in is ignored.
        RegisterSlot<void(int)>(name, std::function<void(int)>([](int) {}));
        return true;
    }
    if (name == "SetNbGridSteps") {
        // Stored as given. The code that lays out, paints or hit-tests the grid clamps it to
        // 1..kColumns at each use.
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int n) { mGridColumns = n; }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// Converts an amplitude to a y position, with the padding kept free at both edges. For a height of
// 100 and a padding of 10, amplitude 0.5 gives 50 - 0.5 * 40 = 30.
float QuirvelLFOShaper::Level(float amplitude) const
{
    const float centre = static_cast<float>(getHeight()) * 0.5f;
    return centre - amplitude * (centre - static_cast<float>(mPaddingY));
}

// Shades only the half of the component that holds the level: strongest at the outer edge, fully
// clear at the centre line and beyond it.
juce::ColourGradient QuirvelLFOShaper::Gradient(float level) const
{
    const float centre = static_cast<float>(getHeight()) * 0.5f, height = static_cast<float>(getHeight());
    // The cast selects the 8-bit overload of withAlpha, where 255 is opaque; the float overload
    // expects 0 to 1.
    const juce::Colour clear = mSegments.withAlpha(static_cast<juce::uint8>(0));
    const juce::Colour shade = mSegments.withAlpha(static_cast<juce::uint8>(76));
    if (level > centre)
        return juce::ColourGradient(clear, 0.0f, centre, shade, 0.0f, height, false);
    return juce::ColourGradient(shade, 0.0f, 0.0f, clear, 0.0f, centre, false);
}

// Draws one piece of the curve, then its editing dot and its fill when those are switched on.
// Positive and negative curvature bend the piece in opposite ways, and a nearly zero one gives a
// plain line.
void QuirvelLFOShaper::DrawPiece(juce::Graphics& g, juce::Colour colour, juce::Point<float> start,
                                 juce::Point<float> end, float curvature, const juce::ColourGradient& gradient)
{
    const float scale = GetScaleFactor();
    const float thickness = scale * mSegmentsWidth;
    g.setColour(colour);
    const juce::Path path = PiecePath(start, end, curvature);
    if (std::abs(curvature) >= 0.0001f) {
        // The glow needs the project's own look-and-feel; under another one the path is simply
        // stroked.
        auto* lookAndFeel = dynamic_cast<BaseLookAndFeel*>(&getLookAndFeel());
        if (mGlow && lookAndFeel != nullptr)
            lookAndFeel->DrawGlowingPath(g, path, thickness, mGlowSize * scale, mSegments);
        else
            g.strokePath(path, juce::PathStrokeType(thickness, juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::butt));
    } else {
        g.drawLine({start, end}, thickness);
    }
    if (mEditingPoints) {
        // This is the diameter of the dot, cut to whole pixels.
        const float r = static_cast<float>(static_cast<int>(15.0f * scale));
        g.setColour(colour);
        if (mMouseMode == ShaperMouseMode::Draw)
            g.fillEllipse(start.x - r / 2.0f, start.y - r / 2.0f, r, r);
        else if (mMouseMode == ShaperMouseMode::Curve && start.x != end.x) {
            const float mx = (start.x + end.x) / 2.0f;
            const float my = MappingTools::InterpolateOnCurve(start.x, start.y, end.x, end.y, mx, curvature);
            g.fillEllipse(mx - r / 2.0f, my - r / 2.0f, r, r);
        }
    }
    if (mPrettyAlpha)
        FillPiece(g, start, end, curvature, gradient);
}

juce::Path QuirvelLFOShaper::PiecePath(juce::Point<float> start, juce::Point<float> end, float curvature)
{
    juce::Path path;
    path.startNewSubPath(start);
    // For a vertical piece the loop body never runs, and the path is just the line from start to
    // end.
    if (std::abs(curvature) >= 0.0001f)
        for (float x = start.x; x < end.x; x += 1.0f)
            path.lineTo(x + 1.0f, MappingTools::InterpolateOnCurve(start.x, start.y, end.x, end.y, x, curvature));
    path.lineTo(end);
    return path;
}

void QuirvelLFOShaper::FillPiece(juce::Graphics& g, juce::Point<float> start, juce::Point<float> end,
                                 float curvature, const juce::ColourGradient& gradient)
{
    const float centre = static_cast<float>(getHeight()) * 0.5f;
    juce::Path fill = PiecePath(start, end, curvature);
    // Going back along the centre line closes the shape, so the fill lies between the curve and
    // the centre whichever side the curve is on.
    fill.lineTo(end.x, centre);
    fill.lineTo(start.x, centre);
    fill.closeSubPath();
    g.setGradientFill(gradient);
    g.fillPath(fill);
}

// Paints in two passes, backgrounds first so that they cannot cover the curves. Both walk from
// step to step: a step advances by its length, an off column by one.
void QuirvelLFOShaper::PaintContent(juce::Graphics& g)
{
    const int n = std::clamp(mGridColumns, 1, kColumns);
    const float width = static_cast<float>(getWidth()), height = static_cast<float>(getHeight());
    const float w = width / static_cast<float>(n), centre = height * 0.5f;
    const float scale = GetScaleFactor();
    g.fillAll(juce::Colour(0xFF1E1E1Eu));
    // Backgrounds and the separators at the left of each step.
    for (int e = 0; e < n;) {
        const LFOShaperStep& step = mSteps[static_cast<std::size_t>(e)];
        const float x = static_cast<float>(e) * w;
        if (step.length == 0) {
            g.setColour(e == mHoveredStep ? mBgHovered : mBgDark);
            g.fillRect(x, 0.0f, w, height);
            ++e;
            continue;
        }
        const int h = mHoveredStep;
        // The range checks come before mSteps is indexed, as mHoveredStep is -1 when nothing is
        // hovered.
        const bool hovered = h >= 0 && h < kColumns && h <= e && e < h + mSteps[static_cast<std::size_t>(h)].length;
        g.setColour(hovered ? mBgHovered : mBgLight);
        g.fillRect(x, 0.0f, static_cast<float>(step.length) * w, height);
        g.setColour(mStepsLine);
        g.drawLine(x, 0.0f, x, height, scale * mStepsLineWidth);
        e += step.length;
    }
    if (mTopBar)
        return;
    // The curves.
    float c = centre;
    const float halfHeight = static_cast<float>(getHeight() / 2);
    for (int e = 0; e < n;) {
        const LFOShaperStep& step = mSteps[static_cast<std::size_t>(e)];
        const float x = static_cast<float>(e) * w;
        if (step.length == 0) {
            g.setColour(mSegmentsInactive);
            if (c != centre)
                g.drawLine(x, c, x, centre, scale * mSegmentsWidth);
            g.drawLine(x, centre, x + w, centre, scale * mSegmentsWidth);
            c = centre;
            ++e;
            continue;
        }
        const int length = step.length;
        g.setColour(mStepsLine);
        g.drawLine(x, halfHeight, x + static_cast<float>(length) * w, halfHeight, 2.0f * scale);
        float t = static_cast<float>(length) * w;
        // The last step ends one pixel early to stay inside the right edge; the min keeps its
        // width from going negative.
        if (e + length >= n)
            t -= std::min(t, 1.0f);
        const float b = Level(step.amplitude);
        const juce::ColourGradient gradient = Gradient(b);
        const float k = step.curve;
        // Only there to be non-zero, so that connectors take the same path branch, with glow, as
        // the curves. It cannot bend them, because a vertical piece is not interpolated.
        const float connector = -(scale * mSegmentsWidth);
        auto connect = [&](float to) {
            // Exact comparison works here: a slope 3 step ends on the Level of the next amplitude,
            // and the next step computes the same value.
            if (c != to)
                DrawPiece(g, mSegments, {x, c}, {x, to}, connector, gradient);
        };
        // Slope 0 runs from the centre to the level, 1 from the level to the centre, 2 to the
        // level and back, and 3 from the level to where the next step starts. Pieces leaving the
        // centre use the negated curvature.
        switch (step.slope) {
        case 0:
            connect(centre);
            DrawPiece(g, mSegments, {x, centre}, {x + t, b}, -k, gradient);
            c = b;
            break;
        case 1:
            connect(b);
            DrawPiece(g, mSegments, {x, b}, {x + t, centre}, k, gradient);
            c = centre;
            break;
        case 2:
            connect(centre);
            DrawPiece(g, mSegments, {x, centre}, {x + t / 2.0f, b}, -k, gradient);
            DrawPiece(g, mSegments, {x + t / 2.0f, b}, {x + t, centre}, k, gradient);
            c = centre;
            break;
        default: {
            float m = centre;
            const int next = e + length;
            // Only slopes 1 and 3 start at their own level. Before other steps, an off column or
            // the end of the grid, the piece returns to the centre.
            if (next < n) {
                const LFOShaperStep& after = mSteps[static_cast<std::size_t>(next)];
                if (after.length > 0 && (after.slope == 1 || after.slope == 3))
                    m = Level(after.amplitude);
            }
            connect(b);
            DrawPiece(g, mSegments, {x, b}, {x + t, m}, k, gradient);
            // The piece crosses the centre line, and the first gradient is clear beyond it. A
            // second pass shades the half that holds the end. With b = 0, m = 75 and a centre of
            // 50, the product is negative and the lower half is added.
            if ((b - centre) * (m - centre) < 0.0f)
                DrawPiece(g, juce::Colours::transparentBlack, {x, b}, {x + t, m}, k,
                          Gradient(m >= centre ? height : 0.0f));
            c = m;
            break;
        }
        }
        e += length;
    }
}

}  // namespace Korvane::JuceKorvaneLib
