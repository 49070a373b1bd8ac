/*
 * Draws and edits four positions on a sample, its start and end and the loop's start and end, held
 * as fractions of the sample's length and kept in step with parameters. Mouse moves choose the
 * hovered marker, drags move it and push the others aside, and both go through one write path that
 * updates the cached position, the parameter and the pixel triangles. Changes coming from the
 * parameters are read back into the same cache and then constrained. Drawing first computes a list
 * of shapes from the cache and then sends it to OpenGL. A snapper can move dragged positions to
 * zero crossings of the audio.
 */
#include "jucekorvanelib/widgets/samples/SampleMarker.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include <juce_opengl/juce_opengl.h>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SShared;
using namespace juce::gl;

namespace {

constexpr const char* kMarkerSource = "jucekorvanelib/src/widgets/samples/SampleMarker";
// Marks a colour as not set. The drawing code compares against it to choose a fallback, so a
// colour given exactly this value counts as absent.
constexpr uint32_t kUnset = 0x00ffffffu;

// Barycentric test: inside when u >= 0, v >= 0 and u + v <= 1.
bool InsideTriangle(const SampleMarker::Triangle& t, juce::Point<float> p)
{
    // u is the weight along the edge to t[2] and v the weight along the edge to t[1].
    const juce::Point<float> v0 = t[2] - t[0], v1 = t[1] - t[0], v2 = p - t[0];
    const float d00 = v0.x * v0.x + v0.y * v0.y, d01 = v0.x * v1.x + v0.y * v1.y;
    const float d11 = v1.x * v1.x + v1.y * v1.y, d20 = v2.x * v0.x + v2.y * v0.y;
    const float d21 = v2.x * v1.x + v2.y * v1.y;
    const float denom = d00 * d11 - d01 * d01;
    // A triangle with no area, such as one from a marker height of zero, would divide by zero
    // below; it contains no point.
    if (denom == 0.0f)
        return false;
    const float u = (d11 * d20 - d01 * d21) / denom;
    const float v = (d00 * d21 - d01 * d20) / denom;
    return u >= 0.0f && v >= 0.0f && u + v <= 1.0f;
}

// The position of a crossing in pair (k, k + 1) of the values a, b, in frames.
double Crossing(std::size_t k, float a, float b)
{
    // Linear interpolation: for k = 10, a = 0.5 and b = -0.25 the line meets zero at 10 + 0.5 /
    // 0.75 = 10.667. The callers pass pairs whose product is not positive, so equal values are
    // both zero; the division would then fail, and the pair's first frame is the answer.
    return a == b ? static_cast<double>(k) : static_cast<double>(k) + static_cast<double>(a) / (a - b);
}

}  // namespace

// The position in this list is the role index. The first four must stay the markers in this order,
// because role < 4 is the test for a cached position and those indices also address the positions,
// shapes and colours.
const std::array<std::string, SampleMarker::kRoleCount>& SampleMarker::RoleNames()
{
    static const std::array<std::string, kRoleCount> names{"Sample Start", "Sample End",    "Loop Start",
                                                            "Loop End",     "Loop Active",   "Tune Position",
                                                            "Feedback",     "Snap To Zero Crossing Points"};
    return names;
}

// ------------------------------------------------------------------ zero crossings

SampleMarker::ZeroCrossingPointSnapper::ZeroCrossingPointSnapper(MultiSampleMemory* memory, uint64_t slot)
    : Listener(memory, slot)
{
}

// Without a memory or a sample in the slot the position comes back unchanged, not clamped to 0..1;
// mouseDrag bounds it afterwards against the other markers.
double SampleMarker::ZeroCrossingPointSnapper::Snap(double v) const
{
    const MultiSampleMemory* memory = GetMemory();
    if (memory == nullptr)
        return v;
    const SampleSlotData* sample = memory->GetSample(GetListenedSlot());
    return sample != nullptr ? Snap(*sample, v) : v;
}

double SampleMarker::ZeroCrossingPointSnapper::Snap(const SampleSlotData& sample, double v)
{
    // The smaller of the declared frame count and the stored left data, so that no index passes
    // the end of the left channel.
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(sample.frames, sample.left.size()));
    if (sample.channels <= 0 || n == 0)
        return v;
    const double e = static_cast<double>(n) * v;
    // Written as a negation so that NaN is turned away too; converting it to an index would be
    // undefined.
    if (!(e >= 0.0) || e >= static_cast<double>(n))
        return v;
    const auto start = static_cast<std::size_t>(e);
    // A right channel shorter than n is ignored and the sample is then searched as mono.
    const bool stereo = sample.channels > 1 && sample.right.size() >= n;
    const std::vector<float>& L = sample.left;
    const std::vector<float>& R = sample.right;
    // The crossing of pair k in frames, or a negative value when there is none.
    auto crossingAt = [&](std::size_t k) -> double {
        // Reads frame k + 1, so the caller must keep k + 1 < n. A value of exactly zero counts as
        // a crossing, hence a silent stretch snaps to the start of its frame.
        const bool left = L[k] * L[k + 1] <= 0.0f;
        if (!stereo)
            return left ? Crossing(k, L[k], L[k + 1]) : -1.0;
        const bool right = R[k] * R[k + 1] <= 0.0f;
        // When both channels cross within the same pair, the left channel's position is taken even
        // if the right one crosses at a slightly different point.
        if (left && right)
            return Crossing(k, L[k], L[k + 1]);
        if (left == right)
            return -1.0;
        // One channel crosses and the other does not. The other is interpolated at the crossing
        // and must be almost silent there, otherwise a cut at this point would click in that
        // channel.
        const std::vector<float>& crossing = left ? L : R;
        const std::vector<float>& other = left ? R : L;
        const double f = Crossing(k, crossing[k], crossing[k + 1]);
        const auto i = static_cast<std::size_t>(f);
        // When the pair's second value is zero, f is k + 1, which can be the last frame; there is
        // then no next value to interpolate with.
        const double otherValue = i + 1 < n ? other[i] + (other[i + 1] - other[i]) * (f - static_cast<double>(i))
                                            : other[n - 1];
        return std::abs(otherValue) < 0.001 ? f : -1.0;
    };
    std::size_t forward = start;
    // Signed, because it runs down to -1 to end the backward search. It starts one pair below the
    // forward search so that no pair is tested twice.
    long backward = static_cast<long>(start) - 1;
    bool forwardDone = false, backwardDone = false;
    // The two directions take turns, so the nearest pair wins and forward goes first. With n =
    // 1000 and v = 0.5 the pairs are 500, 499, 501, 498 and so on; a crossing from 0.2 to -0.2 in
    // pair 501 gives 501.5 / 1000 = 0.5015.
    while (!forwardDone || !backwardDone) {
        if (!forwardDone) {
            if (forward + 1 < n) {
                const double c = crossingAt(forward);
                if (c >= 0.0)
                    return c / static_cast<double>(n);
                ++forward;
            } else {
                forwardDone = true;
            }
        }
        if (!backwardDone) {
            if (backward >= 0) {
                const double c = crossingAt(static_cast<std::size_t>(backward));
                if (c >= 0.0)
                    return c / static_cast<double>(n);
                --backward;
            } else {
                backwardDone = true;
            }
        }
    }
    // The whole sample holds no acceptable crossing, so the position stays where it was.
    return v;
}

// ------------------------------------------------------------------ creation

SampleMarker* SampleMarker::Create(const XmlNode* node, const std::string& title, DeclarativeUI::UIBuilder& builder)
{
    SShared& shared = builder.GetShared();
    DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    const std::vector<int32_t> ids = params.List();
    if (ids.empty())
        throw CException("Missing parameters for component '" + title + "' ", kMarkerSource, __LINE__);
    std::vector<std::string> names = params.titles;
    // Held by a unique_ptr until the end because ReadAttributes can throw; the caller then
    // receives a raw pointer and the duty to delete it.
    auto marker = std::make_unique<SampleMarker>(title, shared.mControllerGenerator,
                                                 std::vector<int>(ids.begin(), ids.end()), names);
    marker->ReadAttributes(node, title, builder);
    // The parameters tell the widget only of their changes: the values they
    // hold when the editor is built are read now.
    marker->UpdateViewFromModel(-1);
    return marker.release();
}

SampleMarker::SampleMarker(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int>& ids, const std::vector<std::string>& names)
    : SmartComponent(name), IViewControlled(generator, ids, this), mIds(ids)
{
    // Names and ids are parallel lists: a name equal to a role's name stores its index for that
    // role. If two parameters carry the same name, the later one wins. Names that match no role
    // are still bound, but move nothing here.
    for (std::size_t i = 0; i < names.size() && i < ids.size(); ++i)
        for (int role = 0; role < kRoleCount; ++role)
            if (names[i] == RoleNames()[static_cast<std::size_t>(role)])
                mParamIndices[static_cast<std::size_t>(role)] = static_cast<int>(i);
    RegisterSignal("OptimalZoom", &mOptimalZoomSignal);
    SetOpenGLRendered(true);
    mMarkerColours = {mSampleMarkerColour, mSampleMarkerColour, mLoopMarkerColour, mLoopMarkerColour};
}

SampleMarker::~SampleMarker() = default;

void SampleMarker::ReadAttributes(const XmlNode* node, const std::string& name, DeclarativeUI::UIBuilder& builder)
{
    SShared& shared = builder.GetShared();
    const XmlNode* style = shared.GetStyle(node);
    const NumericConstants& constants = shared.mNumericConstants;
    // Both attributes describe the same limit in different units. Each is used by a different
    // slot, SampleLength or SampleLengthAndSR, which turns it into a fraction of the sample.
    if (FindAttribute("min-loop-w", node, style) != nullptr && FindAttribute("min-loop-w-in-ms", node, style) != nullptr)
        throw CException(std::string("[SampleMarker] Attributes") + "min-loop-w" + " and " + "min-loop-w-in-ms" +
                             " are exclusive for component " + name,
                         kMarkerSource, __LINE__);
    mMinLoopWidthSamples = static_cast<int>(GetAttributeValue<double>("min-loop-w", node, style, 0.0, constants, DBL_MAX));
    mMinLoopWidthMs =
        static_cast<float>(GetAttributeValue<double>("min-loop-w-in-ms", node, style, 1.0, constants, DBL_MAX));
    mMarkerHeightRatio =
        static_cast<float>(GetAttributeValue<double>("marker-height-ratio", node, style, 0.15, constants, DBL_MAX));
    auto colour = [&](const char* attribute, juce::Colour& member) {
        if (const XmlAttribute* a = FindAttribute(attribute, node, style))
            member = AColour::GetColourFromAttribute(a, shared);
    };
    // Overwrites the member only when the attribute is present, so the class's own default
    // survives otherwise.
    auto flag = [&](const char* attribute, bool& member) {
        if (FindAttribute(attribute, node, style) != nullptr)
            member = GetBoolAttribute(attribute, node, style, member, constants);
    };
    colour("sample-marker-color", mSampleMarkerColour);
    // Drawing takes marker colours from this array, not from the two members, so the copies must
    // follow each change of a member.
    mMarkerColours[0] = mMarkerColours[1] = mSampleMarkerColour;
    colour("loop-marker-color", mLoopMarkerColour);
    mMarkerColours[2] = mMarkerColours[3] = mLoopMarkerColour;
    flag("fill-outside-markers", mFillOutsideMarkers);
    flag("hide-loop-markers-when-unactive", mHideLoopMarkersWhenInactive);
    colour("marker-hover-color", mMarkerHoverColour);
    flag("preserve-loop-size", mPreserveLoopSize);
    flag("with-bottom-line", mWithBottomLine);
    colour("loop-fill-color", mLoopFillColour);
    if (const XmlAttribute* a = FindAttribute("loop-markers-shape", node, style))
        mFullLoopMarkerShape = shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants) == "full";
    // The snapper exists only when a snap parameter is bound. This relies on the constructor
    // having matched the names to roles already.
    if (RoleId(kSnap) != -1) {
        MultiSampleMemory* memory = builder.FindMemoryByIndex(node);
        // The snapper reads and listens to a memory: without one the
        // description is wrong.
        if (memory == nullptr)
            throw CException("[SampleMarker] memory-index of component " + name + " names no sample memory",
                             kMarkerSource, __LINE__);
        mSnapper = std::make_unique<ZeroCrossingPointSnapper>(memory, ReadListenSlot(node, shared));
    }
}

// ------------------------------------------------------------------ roles and values

int SampleMarker::RoleId(int role) const
{
    // Goes from role to index to parameter id; -1 means that the role has no parameter, and
    // callers test for it before they touch a controller.
    const int index = mParamIndices[static_cast<std::size_t>(role)];
    return index >= 0 && static_cast<std::size_t>(index) < mIds.size() ? mIds[static_cast<std::size_t>(index)] : -1;
}

float SampleMarker::RoleValue(int role) const
{
    const int id = RoleId(role);
    // An unbound marker still has a position of its own, the cached one, while other unbound roles
    // read as zero.
    if (id == -1)
        return role < 4 ? mMarkers[static_cast<std::size_t>(role)] : 0.0f;
    return const_cast<SampleMarker*>(this)->GetParameterController(id)->GetValue();
}

void SampleMarker::WriteRole(int role, float value, bool notify)
{
    // The cache is set before the parameter, so that code reached from the parameter write already
    // sees the new position. Nothing is repainted here: callers may move several markers and then
    // call Refresh once.
    if (role < 4)
        mMarkers[static_cast<std::size_t>(role)] = value;
    // A role the description does not bind has no parameter to write.
    const int id = RoleId(role);
    if (id != -1)
        SetParamValue(id, value, notify);
    if (role < 4)
        UpdateMarkerShape(role);
}

void SampleMarker::Refresh()
{
    TriggerOpenGLRepaint();
    repaint();
}

// ------------------------------------------------------------------ shapes and layout

void SampleMarker::UpdateChildrenBounds()
{
    // The triangles are stored in pixels, so a new size requires them to be rebuilt after the
    // margin and drawing width are known.
    mMargin = GetHorizontalMargin(getWidth(), getHeight());
    mDrawWidth = static_cast<float>(getWidth()) - 2.0f * mMargin;
    UpdateAllMarkerShapes();
}

float SampleMarker::GetHorizontalMargin(int, int)
{
    return 0.0f;
}

// Must run after each change of a position, as both the hit test and the drawing use these
// triangles. With a height of 100 and a ratio of 0.15, s is 15: the sample start gets (x, 15), (x
// + 15, 7.5), (x, 0) at the top edge, pointing into the sample, and the sample end its mirror
// image.
void SampleMarker::UpdateMarkerShape(int i)
{
    auto& shapes = mMarkerShapes[static_cast<std::size_t>(i)];
    shapes.clear();
    const float x = ToPixels(mMarkers[static_cast<std::size_t>(i)]);
    const float H = static_cast<float>(getHeight());
    const float s = mMarkerHeightRatio * H;
    // The height of the loop triangles' tip: with H = 100 and s = 15 the full shape has it at
    // 92.5, halfway up the flag, and the other shape at 100, level with the bottom edge.
    const float t = mFullLoopMarkerShape ? H - s / 2 : H;
    using P = juce::Point<float>;
    switch (i) {
    case kSampleStart:
        shapes.push_back({P(x, s), P(x + s, s / 2), P(x, 0)});
        break;
    case kSampleEnd:
        shapes.push_back({P(x, s), P(x - s, s / 2), P(x, 0)});
        break;
    case kLoopStart:
        shapes.push_back({P(x, H - s), P(x, H), P(x + s, t)});
        break;
    default:
        shapes.push_back({P(x, H - s), P(x, H), P(x - s, t)});
        break;
    }
}

void SampleMarker::UpdateAllMarkerShapes()
{
    for (int i = 0; i < 4; ++i)
        UpdateMarkerShape(i);
    Refresh();
}

// ------------------------------------------------------------------ mouse

int SampleMarker::HitTestMarker(juce::Point<float> p) const
{
    // Hidden loop markers must not be grabbed, so both searches below leave them out.
    const bool hidden = mHideLoopMarkersWhenInactive && !mLoopActive;
    int result = kNoMarker;
    for (int i = 0; i < 4 && result == kNoMarker; ++i) {
        if (hidden && i >= 2)
            break;
        for (const Triangle& t : mMarkerShapes[static_cast<std::size_t>(i)])
            if (InsideTriangle(t, p)) {
                result = i;
                break;
            }
    }
    // No triangle was hit, so the marker's vertical line is tried. The upper half of the widget
    // looks for the sample markers and the lower half for the loop markers, within 15 pixels for a
    // height of 100 and a ratio of 0.15. The first marker in range wins.
    if (result == kNoMarker) {
        const float H = static_cast<float>(getHeight());
        // Parsed as (upper half or hidden) ? 0 : 2, so with hidden loop markers the full height
        // belongs to the sample markers.
        const int first = p.y <= H / 2 || hidden ? 0 : 2;
        for (int i = first; i < first + 2; ++i)
            if (std::abs(ToPixels(mMarkers[static_cast<std::size_t>(i)]) - p.x) < H * mMarkerHeightRatio) {
                result = i;
                break;
            }
    }
    // Where markers lie on top of each other, the search finds the start first. A start marker at
    // the left edge, or a loop start resting on the sample start, has no room to move either way,
    // so the end marker is chosen and the pair can be pulled apart.
    const float xs = ToPixels(mMarkers[0]);
    if (result == kSampleStart && ToPixels(mMarkers[1]) <= xs + 1.5f && xs == 0.0f)
        result = kSampleEnd;
    else if (result == kLoopStart && ToPixels(mMarkers[2]) <= xs + 1.5f &&
             ToPixels(mMarkers[3]) <= ToPixels(mMarkers[2]) + 1.5f)
        result = kLoopEnd;
    return result;
}

bool SampleMarker::hitTest(int x, int y)
{
    // Claims the mouse only where a marker would be grabbed; elsewhere JUCE passes the event to
    // the component behind.
    return juce::Component::hitTest(x, y) &&
           HitTestMarker({static_cast<float>(x), static_cast<float>(y)}) != kNoMarker;
}

void SampleMarker::mouseMove(const juce::MouseEvent& e)
{
    // The marker is chosen here and not again during a drag, so a drag that passes over another
    // marker keeps its own.
    mHoveredMarker = HitTestMarker(e.position);
    setMouseCursor(mHoveredMarker != kNoMarker ? juce::MouseCursor::LeftRightResizeCursor
                                               : juce::MouseCursor::NormalCursor);
    Refresh();
}

void SampleMarker::mouseExit(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mHoveredMarker = kNoMarker;
    Refresh();
}

void SampleMarker::mouseDoubleClick(const juce::MouseEvent& e)
{
    SmartComponent::mouseDoubleClick(e);
    if (mHoveredMarker >= 0 && mHoveredMarker < 4) {
        const int id = RoleId(mHoveredMarker);
        // Forced, because the default usually satisfies the constraints unchanged and would
        // otherwise not be written to the parameter.
        if (id != -1)
            ApplyMarkerConstraints(id, GetParamDefaultValue(id), true);
    }
}

float SampleMarker::SnapPosition(double v)
{
    if (mSnapEnabled && mSnapper)
        return static_cast<float>(mSnapper->Snap(v));
    return static_cast<float>(std::clamp(v, 0.0, 1.0));
}

void SampleMarker::mouseDrag(const juce::MouseEvent& e)
{
    if (mHoveredMarker < 0 || mHoveredMarker >= 4)
        return;
    const float p = SnapPosition(FromPixels(e.position.x));
    // The sample bounds are fixed for this event, while the loop bounds are updated as they are
    // pushed, so later steps see the moved values.
    const float S = mMarkers[0], E = mMarkers[1], W = mMinLoopWidth;
    float LS = mMarkers[2], LE = mMarkers[3];
    float value = p;
    // Remembers whether the loop was pushed while switched off; UpdateViewFromModel uses this when
    // the loop is switched on again.
    auto pushLoop = [&](int role, float v) {
        WriteRole(role, v, false);
        mLoopMovedWhileInactive = !mLoopActive;
    };
    switch (mHoveredMarker) {
    case kSampleStart:
        // The start stops one minimum loop width before the end and pushes the loop along. With E
        // = 0.8, W = 0.1 and p = 0.75 it stops at 0.7; a loop from 0.5 to 0.6 becomes 0.7 to 0.8.
        value = p < 0 ? 0.0f : std::min(p, std::min(1.0f, E - W));
        if (LS < value)
            pushLoop(kLoopStart, LS = value);
        if (LE < value + W)
            pushLoop(kLoopEnd, LE = value + W);
        if (mPreserveLoopSize)
            WriteRole(kLoopEnd, LE = std::min(LS + mLoopSize, E), false);
        break;
    case kSampleEnd: {
        // The mirror case: with S = 0.2, W = 0.1 and p = 0.1 the end stops at 0.3, and a loop from
        // 0.4 to 0.6 becomes 0.2 to 0.3.
        const float lower = std::max(S + W, 0.0f);
        value = p < lower ? lower : std::min(p, 1.0f);
        if (LS > value - W)
            pushLoop(kLoopStart, LS = value - W);
        if (LE > value)
            pushLoop(kLoopEnd, LE = value);
        break;
    }
    case kLoopStart: {
        const float q = std::max(p, S);
        // The end must move before the start is limited by it. With a loop size of 0.3, LE = 0.5,
        // E = 1, W = 0.1 and p = 0.6, the end goes to 0.9 and the start may reach 0.6; against the
        // old end it would stop at 0.4.
        if (mPreserveLoopSize)
            WriteRole(kLoopEnd, LE = std::min(q + mLoopSize, E), false);
        value = std::min(q, std::max(LE - W, 0.0f));
        LS = value;
        break;
    }
    default: {
        const float q = std::min(p, E);
        // Dragging the loop end resizes the loop even when its size is preserved; the new size is
        // taken over after the switch.
        value = std::max(q, std::min(LS + W, 1.0f));
        LE = value;
        break;
    }
    }
    WriteRole(mHoveredMarker, value, false);
    // Taken from the cached positions after all writes, and never below the minimum width.
    mLoopSize = std::max(mMarkers[3] - mMarkers[2], W);
    Refresh();
}

// ------------------------------------------------------------------ constraints and parameters

void SampleMarker::ApplyMarkerConstraints(int paramId, float x, bool force)
{
    // Switches off this function alone; the limits in mouseDrag still apply.
    if (mConstraintsDeactivated)
        return;
    int role = -1;
    for (int r = 0; r < 4; ++r)
        if (RoleId(r) == paramId && paramId != -1)
            role = r;
    // The id belongs to a parameter that is no marker, so there is nothing to constrain.
    if (role == -1)
        return;
    const float S = mMarkers[0], E = mMarkers[1], W = mMinLoopWidth;
    const float LS = mMarkers[2], LE = mMarkers[3];
    float d = x;
    // Writes only real changes, so an unaffected loop parameter is left alone.
    auto pushed = [&](int r, float current, float wanted) {
        if (wanted != current)
            WriteRole(r, wanted, false);
    };
    switch (role) {
    case kSampleStart:
        // With E = 0.8, W = 0.1 and x = 0.9, d becomes 0.7, and a loop from 0.5 to 0.6 is pushed
        // to 0.7 at both ends.
        d = x < 0 ? 0.0f : std::min(x, std::max(E - W, 0.0f));
        pushed(kLoopStart, LS, std::max(LS, d));
        pushed(kLoopEnd, LE, std::max(LE, d));
        break;
    case kSampleEnd: {
        const float lower = std::min(S + W, 1.0f);
        d = x < lower ? lower : std::min(x, 1.0f);
        pushed(kLoopEnd, LE, std::min(LE, d));
        pushed(kLoopStart, LS, std::min(LS, d));
        break;
    }
    case kLoopStart:
        // The outer bound is applied last, so the sample start wins when the loop has less room
        // than its minimum width. The loop end below treats the sample end the same way.
        d = std::max(std::min(x, LE - W), S);
        break;
    default:
        d = std::min(std::max(x, LS + W), E);
        break;
    }
    mMarkers[static_cast<std::size_t>(role)] = d;
    UpdateMarkerShape(role);
    // An accepted value is not written back, since the parameter normally holds it already; a
    // corrected one must be, or parameter and marker would differ.
    if (force || d != x)
        SetParamValue(paramId, d, false);
    Refresh();
}

void SampleMarker::UpdateViewFromModel(int paramId)
{
    // Only the bound parameters concern the markers.
    if (paramId != -1 && std::find(mIds.begin(), mIds.end(), paramId) == mIds.end())
        return;
    // An id of -1 asks for all bound roles at once, as Create does for the first read.
    auto is = [&](int role) { return paramId == -1 ? RoleId(role) != -1 : RoleId(role) == paramId && paramId != -1; };
    bool handled = false;
    if (is(kLoopActive)) {
        // The old state is needed to recognise the moment the loop is switched on.
        const bool was = mLoopActive;
        mLoopActive = RoleValue(kLoopActive) > 0.0f;
        // The hidden loop markers were pushed out of sight by a sample marker, so on activation
        // the loop is reset to span the whole trimmed sample.
        if (mHideLoopMarkersWhenInactive && mLoopMovedWhileInactive && !was && mLoopActive) {
            WriteRole(kLoopStart, mMarkers[0], true);
            WriteRole(kLoopEnd, mMarkers[1], true);
            mLoopMovedWhileInactive = false;
        }
        Refresh();
        handled = true;
    }
    if (is(kFeedback)) {
        mFeedbackPosition = RoleValue(kFeedback);
        if (mShowFeedback)
            Refresh();
        handled = true;
    }
    if (is(kTunePosition)) {
        mTunePosition = RoleValue(kTunePosition);
        Refresh();
        handled = true;
    }
    if (is(kSnap)) {
        mSnapEnabled = RoleValue(kSnap) > 0.5f;
        handled = true;
    }
    // A change of one non-marker parameter ends here. A full read goes on to the markers.
    if (handled && paramId != -1)
        return;
    // Reads all bound markers, not just the changed one, because the constraints below compare it
    // with the current values of the others.
    for (int r = 0; r < 4; ++r)
        if (RoleId(r) != -1) {
            mMarkers[static_cast<std::size_t>(r)] = RoleValue(r);
            UpdateMarkerShape(r);
        }
    // ApplyMarkerConstraints writes parameters, which may lead back here. The lock lets such a
    // nested call read values but not start another round of corrections. A full read with -1
    // applies no constraints either.
    if (!mUpdateLock && paramId != -1) {
        mUpdateLock = true;
        ApplyMarkerConstraints(paramId, GetParameterController(paramId)->GetValue(), false);
        mUpdateLock = false;
    }
    mLoopSize = std::max(mMarkers[3] - mMarkers[2], mMinLoopWidth);
    Refresh();
}

// Returns true once a slot of the given name is registered; unknown names go on to the base class.
bool SampleMarker::RegisterSlotImpl(const std::string& name)
{
    auto none = [&](std::function<void()> f) {
        RegisterSlot<void()>(name, f);
        return true;
    };
    auto hover = [&](int marker) {
        // The marker index is captured by value because the slot outlives this call.
        return none([this, marker] {
            mHoveredMarker = marker;
            Refresh();
        });
    };
    if (name == "DeactivateConstraints")
        return none([this] { mConstraintsDeactivated = true; });
    if (name == "ActivateConstraints")
        return none([this] { mConstraintsDeactivated = false; });
    if (name == "MarkerChanged") {
        RegisterSlot<void(int, float)>(name, [this](int id, float v) {
            ApplyMarkerConstraints(id, v, false);
            Refresh();
        });
        return true;
    }
    if (name == "TrimStartHover")
        return hover(0);
    if (name == "TrimEndHover")
        return hover(1);
    if (name == "LoopStartHover")
        return hover(2);
    if (name == "LoopEndHover")
        return hover(3);
    if (name == "NoHover")
        return hover(kNoMarker);
    if (name == "LockUpdate") {
        // A non-zero value keeps changed parameters from being constrained; their values are still
        // read and shown.
        RegisterSlot<void(int)>(name, [this](int v) { mUpdateLock = v != 0; });
        return true;
    }
    if (name == "SampleLength") {
        RegisterSlot<void(int)>(name, [this](int n) {
            // Converts samples to a fraction, at most the whole sample: 100 samples of 50000 give
            // 0.002, and 100 of 50 give 1. An empty sample gives 0. Markers already placed are not
            // moved; the new width takes effect at the next change.
            mMinLoopWidth = n >= 1 ? std::min(1.0f, static_cast<float>(mMinLoopWidthSamples) / static_cast<float>(n)) : 0.0f;
        });
        return true;
    }
    if (name == "SampleLengthAndSR") {
        RegisterSlot<void(double, double)>(name, [this](double n, double rate) {
            // Milliseconds to frames to a fraction: 1 ms at 48000 Hz is 48 frames, which is 0.0005
            // of a sample of 96000 frames.
            mMinLoopWidth =
                n >= 1 ? static_cast<float>(std::min(1.0, static_cast<double>(mMinLoopWidthMs) * 0.001 * rate / n)) : 0.0f;
        });
        return true;
    }
    // Sends the length first and the start second, the same order in which NewZoom receives them.
    if (name == "SendOptimalZoom")
        return none([this] { mOptimalZoomSignal(mMarkers[1] - mMarkers[0], mMarkers[0]); });
    if (name == "NewZoom") {
        RegisterSlot<void(double, double)>(name, [this](double length, double start) {
            // The view must be stored before the shapes are rebuilt, since their pixel positions
            // depend on it.
            mViewLength = static_cast<float>(length);
            mViewStart = static_cast<float>(start);
            OnZoomChanged();
            UpdateAllMarkerShapes();
            Refresh();
        });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// ------------------------------------------------------------------ colours

const AttributeDescriptionMap& SampleMarker::GetAttributeDescriptions() const
{
    using V = SampleMarker;
    // Built once, on the first call, from a copy of the base class's map; later calls from any
    // instance share it.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "samplemarker";
        m.AddColourAccessors("sample-marker-color", &V::GetSampleMarkerColour, &V::SetSampleMarkerColour);
        m.AddColourAccessors("loop-marker-color", &V::GetLoopMarkerColour, &V::SetLoopMarkerColour);
        m.AddColourAccessors("marker-hover-color", &V::GetMarkerHoverColour, &V::SetMarkerHoverColour);
        m.AddColourAccessors("loop-fill-color", &V::GetLoopFillColour, &V::SetLoopFillColour);
        return m;
    }();
    return map;
}

void SampleMarker::SetSampleMarkerColour(juce::Colour c)
{
    mSampleMarkerColour = c;
    mMarkerColours[0] = mMarkerColours[1] = c;
    Refresh();
}

void SampleMarker::SetLoopMarkerColour(juce::Colour c)
{
    mLoopMarkerColour = c;
    mMarkerColours[2] = mMarkerColours[3] = c;
    Refresh();
}

void SampleMarker::SetMarkerHoverColour(juce::Colour c)
{
    if (c == mMarkerHoverColour)
        return;
    mMarkerHoverColour = c;
    Refresh();
}

void SampleMarker::SetLoopFillColour(juce::Colour c)
{
    if (c == mLoopFillColour)
        return;
    mLoopFillColour = c;
    Refresh();
}

// ------------------------------------------------------------------ drawing

SampleMarker::Geometry SampleMarker::ComputeGeometry(float width, float height, float w) const
{
    // Rectangles and triangles live in separate lists, and order records the sequence in which
    // they were added. That sequence is the painting order, so later shapes cover earlier ones.
    Geometry g;
    auto rect = [&](float x0, float y0, float x1, float y1, juce::Colour c) {
        g.order.push_back({false, g.rects.size()});
        // The corners are sorted, so callers may give them in either direction, as the bottom line
        // does with height before height - w.
        g.rects.push_back({juce::Rectangle<float>::leftTopRightBottom(std::min(x0, x1), std::min(y0, y1),
                                                                      std::max(x0, x1), std::max(y0, y1)),
                           c});
    };
    const float xs = ToPixels(mMarkers[0]), xe = ToPixels(mMarkers[1]);
    const float xls = ToPixels(mMarkers[2]), xle = ToPixels(mMarkers[3]);
    if (mFillOutsideMarkers) {
        // Without a usable foreground colour the areas outside the markers get light grey at an
        // alpha of 51 of 255, that is 20 percent.
        juce::Colour fill = GetForeground().GetColour();
        if (fill.getARGB() == kUnset || fill.getARGB() == 0)
            fill = juce::Colour(static_cast<juce::uint8>(0xd3), static_cast<juce::uint8>(0xd3), static_cast<juce::uint8>(0xd3), static_cast<juce::uint8>(51));
        rect(0, 0, xs, height, fill);
        rect(xe, 0, width, height, fill);
    }
    const bool loopShown = mLoopActive || !mHideLoopMarkersWhenInactive;
    // Skipped when the loop lies wholly outside the zoomed view.
    if (loopShown && mLoopFillColour.getARGB() != kUnset && xle >= 0 && xls <= width)
        rect(xls, 0, xle, height, mLoopFillColour);
    for (int i = 0; i < 4; ++i) {
        if (i >= 2 && !loopShown)
            continue;
        juce::Colour c = mMarkerColours[static_cast<std::size_t>(i)];
        // Without a hover colour of its own the marker is mixed half and half with white.
        if (i == mHoveredMarker)
            c = mMarkerHoverColour.getARGB() != kUnset ? mMarkerHoverColour : c.interpolatedWith(juce::Colours::white, 0.5f);
        // Applied after the hover colour, so a marker of an inactive loop stays at 40 percent
        // opacity (102 of 255) even when hovered.
        if (i >= 2 && !mLoopActive)
            c = c.withAlpha(static_cast<juce::uint8>(102));
        const float x = ToPixels(mMarkers[static_cast<std::size_t>(i)]);
        rect(x - w / 2, 0, x + w / 2, height, c);
        for (const Triangle& t : mMarkerShapes[static_cast<std::size_t>(i)]) {
            g.order.push_back({true, g.triangles.size()});
            g.triangles.emplace_back(t, c);
        }
    }
    if (mWithBottomLine && xe >= 0 && xs <= width)
        rect(xs, height, xe, height - w, mMarkerColours[0]);
    if (RoleId(kTunePosition) != -1) {
        const float x = ToPixels(mTunePosition);
        rect(x - w / 2, 0, x + w / 2, height, juce::Colour(0x66ffffffu));
    }
    // At exactly 0 or 1 the playback feedback line is not drawn.
    if (mShowFeedback && mFeedbackPosition != 0.0f && mFeedbackPosition != 1.0f) {
        const float x = ToPixels(mFeedbackPosition);
        rect(x - w / 2, 0, x + w / 2, height, mMarkerColours[0].withAlpha(static_cast<juce::uint8>(204)));
    }
    return g;
}

void SampleMarker::RenderOpenGLContent()
{
    RootRenderContext* ctx = GetRenderContext();
    if (ctx != nullptr) {
        ctx->SetShader(RootRenderContext::kDefaultShader);
        // The drawing below uses the fixed-function pipeline, which needs no shader program bound.
        // The default shader is set again at the end for whatever the context draws next.
        glUseProgram(0);
    }
    const float W = static_cast<float>(getWidth()), H = static_cast<float>(getHeight());
    const float pixelScale = ctx != nullptr && ctx->mRenderScale > 0 ? ctx->mRenderScale : 1.0f;
    // Two units times the scale factor, but not thinner than one physical pixel: at a render scale
    // of 2 and a scale factor of 0.2 the result is max(0.4, 0.5) = 0.5.
    const float lineWidth = std::max(2.0f * GetScaleFactor(), 1.0f / pixelScale);
    const Geometry geometry = ComputeGeometry(W, H, lineWidth);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Puts the origin at the top left with y pointing down, so that the component's pixel
    // coordinates can be used as vertices directly.
    glOrtho(0, W, H, 0, -W, 0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Both hooks run inside this projection and blend state, one beneath the markers and one above
    // them. They must leave the matrix stacks as they found them, or the pops below restore the
    // wrong matrices.
    BeforeDrawMarkers(getWidth(), getHeight());
    DrawMarkers(geometry);
    AfterDrawMarkers(getWidth(), getHeight());
    // Each pop must act on the stack that was pushed, so the matrix mode is selected again before
    // each one.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    if (ctx != nullptr)
        ctx->SetShader(RootRenderContext::kDefaultShader);
}

void SampleMarker::DrawMarkers(const Geometry& geometry)
{
    auto colour = [](juce::Colour c) {
        glColor4f(c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha());
    };
    // Follows the recorded sequence, because with blending the result depends on the painting
    // order. It relies on the projection and blend state set by RenderOpenGLContent.
    for (const Geometry::Step& step : geometry.order) {
        if (step.triangle) {
            const auto& [t, c] = geometry.triangles[step.index];
            colour(c);
            glBegin(GL_TRIANGLES);
            for (const juce::Point<float>& p : t)
                glVertex2f(p.x, p.y);
            glEnd();
            continue;
        }
        const Geometry::Rect& r = geometry.rects[step.index];
        colour(r.colour);
        glBegin(GL_QUADS);
        glVertex2f(r.area.getX(), r.area.getY());
        glVertex2f(r.area.getRight(), r.area.getY());
        glVertex2f(r.area.getRight(), r.area.getBottom());
        glVertex2f(r.area.getX(), r.area.getBottom());
        glEnd();
    }
}

}  // namespace Korvane::JuceKorvaneLib
