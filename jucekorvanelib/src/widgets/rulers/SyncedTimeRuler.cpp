/*
 * Draws a ruler of bars and steps whose lines and labels thin out as the room gets short. A step
 * has a level from 0, the start of a bar, to 4, the finest; ComputeLabelLevels and
 * ComputeTickLevels decide which levels fit, and PaintSynced looks each step up in their tables.
 * The tables depend on the width, the resolution and the time span, so a change to one of these
 * needs both computed again before painting. Create chooses between a fixed ruler, one that a
 * parameter switches to a plain time axis, and one whose parameter sets the resolution.
 */
#include "jucekorvanelib/widgets/rulers/SyncedTimeRuler.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::AttributeText;
using DeclarativeUI::SShared;

namespace {

constexpr const char* kSyncedCreate = "Korvane::JuceKorvaneLib::SyncedTimeRuler::Create";

// The discrete index of a parameter's value: trunc(n x v) within [0, n - 1].
int DiscreteIndex(const DeclarativeUI::IParameterController& c)
{
    const int n = c.GetNbValues();
    if (n < 1)
        return 0;
    // The clamp is for the value 1: with n = 7, 0.5 gives 3, but 1.0 gives 7 and is brought back
    // to 6. The early return keeps the upper bound from falling below the lower one.
    return std::clamp(static_cast<int>(static_cast<float>(n) * c.GetValue()), 0, n - 1);
}

// Joins numbers with dots, so {2, 3, 1} becomes "2.3.1"; the first number gets no dot before it.
std::string Joined(std::initializer_list<int> parts)
{
    std::string text;
    for (int p : parts)
        text += (text.empty() ? "" : ".") + std::to_string(p);
    return text;
}

}  // namespace

// The level, label and paint code checks this before dividing by the resolution, so a ruler with
// resolution 0 simply has no grid.
bool SyncedTimeRuler::IsResolution(int r)
{
    return std::find(kResolutions.begin(), kResolutions.end(), r) != kResolutions.end();
}

// The caller takes over the returned pointer. Height and length are mandatory, the resolution only
// when no parameter drives the ruler; a missing or unsupported value throws a CException.
TimeRuler* SyncedTimeRuler::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const NumericConstants& constants = shared.mNumericConstants;
    const std::optional<double> height = GetOptionalAttributeValue<double>("ruler_height", node, style, constants, DBL_MAX);
    if (!height)
        throw CException("Time Ruler - undefined ruler height", kSyncedCreate, __LINE__);
    const std::optional<double> length = GetOptionalAttributeValue<double>("length", node, style, constants, DBL_MAX);
    if (!length)
        throw CException("Synced Time Ruler - undefined length", kSyncedCreate, __LINE__);
    bool controlled = DeclarativeUI::OwnAttribute(node, "param") != nullptr;
    for (const XmlNode* child : DeclarativeUI::ElementChildren(node))
        controlled = controlled || DeclarativeUI::NodeNameOf(child) == "multiple_params";
    const auto zoom = static_cast<float>(GetAttributeValue<double>("default_zoom", node, style, 1.0, constants, DBL_MAX));
    const std::optional<double> resolutionValue =
        GetOptionalAttributeValue<double>("resolution", node, style, constants, DBL_MAX);
    if (!resolutionValue && !controlled)
        throw CException("Synced Time Ruler - undefined resolution", kSyncedCreate, __LINE__);
    // 0 means that no resolution was given, which only a ruler with parameters may do. A fraction
    // is cut off before the check.
    const int resolution = resolutionValue ? static_cast<int>(*resolutionValue) : 0;
    // Steps of other counts per bar have no levels (below 4 they would divide by zero).
    if (resolutionValue && !IsResolution(resolution))
        throw CException("Synced Time Ruler '" + title + "' - resolution " + std::to_string(resolution) +
                             " is not one of 32, 24, 16, 12, 8, 6 and 4",
                         kSyncedCreate, __LINE__);
    const int rulerHeight = static_cast<int>(*height);
    const int steps = static_cast<int>(*length);
    // Held in a unique_ptr until the end because reading the remaining attributes may throw.
    std::unique_ptr<SyncedTimeRuler> ruler;
    if (!controlled) {
        ruler = std::make_unique<SyncedTimeRuler>(title, rulerHeight, zoom, resolution, steps);
    } else {
        // A node without a list of ids has one main parameter, which sets the resolution. With a
        // list, the first parameter switches between grid and time axis, and the resolution stays
        // the one from the attributes.
        const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
        if (params.ids.empty())
            ruler = std::make_unique<SyncedTimeRulerControlled>(title, rulerHeight, zoom, steps,
                                                                shared.mControllerGenerator, params.mainId);
        else
            ruler = std::make_unique<SyncableTimeRuler>(title, rulerHeight, zoom, resolution, steps,
                                                        shared.mControllerGenerator,
                                                        std::vector<int>(params.ids.begin(), params.ids.end()));
    }
    if (FindAttribute("zoom_reset", node, style) != nullptr) {
        ruler->mZoomResetEnabled = GetBoolAttribute("zoom_reset", node, style, false, constants);
        ruler->mAutoZoomReset = GetBoolAttribute("auto_zoom_reset", node, style, false, constants);
    }
    // Replaces the limit the constructor set. std::stoi throws when the text does not start with a
    // number.
    if (const XmlAttribute* a = FindAttribute("max-synced-zoom", node, style))
        ruler->mMaxZoomFactor = std::stoi(AttributeText(a));
    ruler->mTrackpadScroll = GetBoolAttribute("trackpad-scroll", node, style, false, constants);
    ruler->mTrackpadZoom = GetBoolAttribute("trackpad-zoom", node, style, false, constants);
    return ruler.release();
}

SyncedTimeRuler::SyncedTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int resolution,
                                 int length)
    : TimeRuler(name, 0.0f, rulerHeight, defaultZoom), mResolution(resolution), mLength(length)
{
    // Time is counted in steps here, so the length serves both as the end of the axis and as the
    // default zoom limit.
    mMaxZoomFactor = length;
    mMaxTime = static_cast<float>(length);
}

SyncedTimeRuler::~SyncedTimeRuler() = default;

// Gives 0 for the start of a bar, 1 for a beat and higher levels for finer steps; b is the number
// of steps in a beat. With r = 16, step 16 is level 0, step 4 level 1 and step 5 level 3. With r =
// 8, step 1 is level 2.
int SyncedTimeRuler::StepLevel(int i, int r)
{
    if (!IsResolution(r))
        return 4;
    const int b = r / 4;
    const int a = i % r;
    if (a == 0)
        return 0;
    const int k = a % b;
    if (k == 0)
        return 1;
    if (r == 6 || r == 8)
        return 2;
    // Only 12, 16, 24 and 32 get this far, so q is 1 or 2 and never zero. For 24 and 32 it is 2:
    // step 2 is level 3 and step 3 is level 4.
    const int q = r % 3 == 0 ? b / 3 : b / 4;
    return k % q != 0 ? 4 : 3;
}

std::string SyncedTimeRuler::StepLabel(int i) const
{
    return StepLabel(i, mResolution);
}

// Labels count from 1 as bar, beat and part of the beat, leaving out the parts that are not
// needed. With r = 16, step 21 is 5 steps into the second bar, so it reads "2.2.2", and step 20
// reads "2.2". An empty text means the step has no label.
std::string SyncedTimeRuler::StepLabel(int i, int r)
{
    if (!IsResolution(r))
        return {};
    const int B = i / r + 1;
    const int a = i % r;
    if (a == 0)
        return std::to_string(B);
    switch (r) {
    case 4:
        return Joined({B, a + 1});
    case 8:
        return a % 2 != 0 ? std::string() : Joined({B, a / 2 + 1});
    case 6:
        return {};
    case 16:
    case 12: {
        const int p = r == 16 ? 4 : 3;
        return a % p != 0 ? Joined({B, a / p + 1, a % p + 1}) : Joined({B, a / p + 1});
    }
    // Only every second step within a beat is numbered. With r = 32, step 10 is 2 steps into the
    // second beat and reads "1.2.2", while step 11 stays empty.
    default: {  // 32 and 24
        const int p = r == 32 ? 8 : 6;
        const int e = a % p;
        if (e == 0)
            return Joined({B, a / p + 1});
        if (e % 2 != 0)
            return {};
        return Joined({B, a / p + 1, e / 2 + 1});
    }
    }
}

// Fixed sample texts stand for labels of two and three parts, so the room reckoned for a label
// does not depend on the numbers shown.
std::pair<int, int> SyncedTimeRuler::SampleWidths() const
{
    const juce::Font font = GetTextDrawable().GetFont();
    return {static_cast<int>(std::ceil(font.getStringWidthFloat("XX.X"))),
            static_cast<int>(std::ceil(font.getStringWidthFloat("X.X.X")))};
}

// Goes from coarse to fine and stops at the first level that does not fit. Take r = 16, 64 steps
// and w1 = 20: that is 4 bars and 16 beats. At a width of 800 the bars need 80 of 680 and fit, but
// the beats need 320 of 240, so only level 0 is on.
void SyncedTimeRuler::ComputeLabelLevels()
{
    mLabelLevels.fill(false);
    const int r = mResolution;
    if (!IsResolution(r))
        return;
    const double W = getWidth();
    const int n = static_cast<int>(mMaxTime);
    const int bars = n / r;
    // An unfinished last bar adds its whole beats: 40 steps at r = 16 are 2 bars and 8 steps, so 8
    // + 2 = 10 beats.
    const int beats = bars * 4 + (n % r) * 4 / r;
    const auto [w1, w2] = SampleWidths();
    if (w1 * bars > 0.85 * W)
        return;
    mLabelLevels[0] = true;
    if (0.3 * W < w1 * beats)
        return;
    mLabelLevels[1] = true;
    if ((r == 6 || r == 8) && 0.3 * W >= w1 * static_cast<double>(mMaxTime)) {
        mLabelLevels[2] = true;
        return;
    }
    // The number of steps down to level 3: all of them for 12 and 16, every second one for 24 and
    // 32. For the other resolutions it is 0 and the test passes, which has no effect as none of
    // their steps has level 3.
    const int m = r == 12 || r == 16 ? n : r == 24 || r == 32 ? n / 2 : 0;
    if (0.3 * W < w2 * m)
        return;
    mLabelLevels[3] = true;
    if (r == 24 || r == 32)
        mLabelLevels[4] = 0.3 * W >= w2 * static_cast<double>(mMaxTime);
}

// Works like the label levels, but asks for 30 pixels a line within 70 percent of the width, and
// bar lines are always on. With a width of 800, r = 16 and 64 steps, 560 covers the 480 for 16
// beats but not the 1920 for all steps, so levels 0 and 1 are drawn.
void SyncedTimeRuler::ComputeTickLevels()
{
    mTickLevels.fill(false);
    const int r = mResolution;
    if (!IsResolution(r))
        return;
    mTickLevels[0] = true;
    const double g = 0.7 * getWidth();
    const int n = static_cast<int>(mMaxTime);
    const int beats = n / r * 4 + (n % r) * 4 / r;
    if (g < 30.0 * beats)
        return;
    mTickLevels[1] = true;
    if ((r == 6 || r == 8) && g >= 30.0 * n) {
        mTickLevels[2] = true;
        return;
    }
    const int m = r == 12 || r == 16 ? n : r == 24 || r == 32 ? n / 2 : 0;
    if (g < 30.0 * m)
        return;
    mTickLevels[3] = true;
    if (r == 24 || r == 32)
        mTickLevels[4] = g >= 30.0 * n;
}

void SyncedTimeRuler::UpdateChildrenBounds()
{
    // Both tables follow the width, so they are computed anew with each layout.
    LayoutRuler();
    ComputeLabelLevels();
    ComputeTickLevels();
}

void SyncedTimeRuler::PaintContent(juce::Graphics& g)
{
    PaintSynced(g);
}

void SyncedTimeRuler::PaintSynced(juce::Graphics& g)
{
    const int H = getHeight();
    const int W = getWidth();
    const int strip = static_cast<int>(static_cast<float>(H) * mRulerRatio);
    g.setColour(GetBackground().GetColour());
    g.fillRect(0, 0, W, strip);
    // The strip's background is painted even when there is no grid. A time span of zero must stop
    // here, as it is the divisor for the step width below.
    if (!IsResolution(mResolution) || mMaxTime <= 0.0f)
        return;
    const int n = static_cast<int>(mMaxTime);
    const double px = static_cast<double>(W) / static_cast<double>(mMaxTime);
    g.setFont(GetTextDrawable().GetFont());
    const auto [w1, w2] = SampleWidths();
    const int labelW = std::max(w1, w2);
    constexpr float kOpacity[5] = {0.5f, 0.4f, 0.3f, 0.25f, 0.2f};
    for (int i = 0; i < n; ++i) {
        const int level = StepLevel(i, mResolution);
        if (!mTickLevels[static_cast<std::size_t>(level)])
            continue;
        // Multiplied from the start each time, so rounding does not add up: at 12.5 pixels a step,
        // step 3 is at 37 and step 4 at 50.
        const int x = static_cast<int>(i * px);
        if (H > 0) {
            g.setColour(mLineColour);
            g.fillRect(x, 0, 1, H);
        }
        if (strip < H) {
            g.setColour(mLineColour.withAlpha(kOpacity[level]));
            g.fillRect(x, strip, 1, H - strip);
        }
    }
    const float scale = GetScaleFactor();
    g.setColour(mTextColour);
    for (int j = 0; j < n; ++j) {
        const int level = StepLevel(j, mResolution);
        // Every fourth bar keeps its label even when the bar level is off, so a crowded ruler
        // still shows where it is; with r = 16 these are steps 0, 64, 128 and so on.
        const bool labelled =
            mLabelLevels[static_cast<std::size_t>(level)] || (level == 0 && j % (4 * mResolution) == 0);
        if (!labelled)
            continue;
        const int x = static_cast<int>(scale * 10.0f + static_cast<float>(j * px));
        g.drawFittedText(StepLabel(j), x, 0, labelW, strip / 2, juce::Justification::centredLeft, 1);
    }
}

// ------------------------------------------------------------------ syncable

SyncableTimeRuler::SyncableTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int resolution,
                                     int length, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<int>& ids)
    : SyncedTimeRuler(name, rulerHeight, defaultZoom, resolution, length), IViewControlled(generator, ids, this),
      mParamIds(ids)
{
}

SyncableTimeRuler::~SyncableTimeRuler() = default;

void SyncableTimeRuler::PaintContent(juce::Graphics& g)
{
    // Without steps per bar (none given) there is no grid to draw.
    if (mSynced && IsResolution(mResolution))
        PaintSynced(g);
    else
        PaintTimeAxis(g);
}

// Only the first parameter matters here, and -1 stands for an update of all.
void SyncableTimeRuler::UpdateViewFromModel(int paramId)
{
    if (mParamIds.empty() || (paramId != -1 && paramId != mParamIds.front()))
        return;
    // Index 0 selects the time axis, any other the grid. With two values, 0.5 already gives index
    // 1.
    mSynced = DiscreteIndex(*GetParameterController(mParamIds.front())) != 0;
    repaint();
}

// ------------------------------------------------------------------ controlled

SyncedTimeRulerControlled::SyncedTimeRulerControlled(const std::string& name, int rulerHeight, float defaultZoom,
                                                     int length, DeclarativeUI::IParameterControllerGenerator* generator,
                                                     int id)
    : SyncedTimeRuler(name, rulerHeight, defaultZoom, 32, length), IViewControlled(generator, id, this), mParamId(id)
{
    // The base class got 32 only as a starting value; the parameter is read here, once its
    // controller is in place, to set the real resolution.
    UpdateViewFromModel(id);
}

SyncedTimeRulerControlled::~SyncedTimeRulerControlled() = default;

void SyncedTimeRulerControlled::UpdateViewFromModel(int)
{
    // A parameter of more values than the table's keeps the last entry.
    const int k = std::min(DiscreteIndex(*GetParameterController(mParamId)), static_cast<int>(kResolutions.size()) - 1);
    mResolution = kResolutions[static_cast<std::size_t>(k)];
    mMaxZoomFactor = 32;
    // The length is given in steps of 32 to a bar, so the number of bars stays the same at each
    // resolution: 64 steps are 2 bars, or 32 steps at 16 to a bar. Multiplying first avoids losing
    // the fraction of resolution / 32.
    mMaxTime = static_cast<float>(mResolution * mLength / 32);
    // A parameter change brings no new layout, so the tables must be brought up to date here
    // before the repaint.
    ComputeLabelLevels();
    ComputeTickLevels();
    repaint();
}

}  // namespace Korvane::JuceKorvaneLib
