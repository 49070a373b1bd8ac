/*
 * Draws an envelope as a bent curve through five points and lets the user drag the points and
 * curve handles to change the bound parameters. Parameter values are turned into one pixel figure
 * per role, the figures place the points, and the curve is built from the point centres. Dragging
 * runs the other way, from a pixel position to a normalised value. Without feedback the curve is
 * painted in software. With feedback it is drawn through OpenGL from a snapshot taken under a
 * mutex, so a change of state has to end in MarkDirty to reach the screen.
 */
#include "jucekorvanelib/widgets/envelopes/ADSREnvelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <juce_opengl/juce_opengl.h>

#include "basictools/math/mapping/MappingTools.h"
#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/ALookAndFeel.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/OpenGLGraphicalUtility.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::AttributeText;
using DeclarativeUI::IParameterController;
using DeclarativeUI::SShared;
using ADSRGeometry::Point;

namespace {

constexpr const char* kADSRSource = "jucekorvanelib/src/widgets/envelopes/ADSREnvelope.cpp";
// The lines the description errors report, kept fixed so that log readers can
// match them whatever this file's layout.
constexpr int kBothFeedbacksLine = 36;
constexpr int kPhaseNotDiscreteLine = 89;
constexpr int kUnknownFeedbackTypeLine = 1516;
// The largest finite float, passed as the last argument of the float attribute reads, so that no
// finite value lies above it.
constexpr float kADSRMaxFloat = 3.4028235e38f;

// Looks the attribute up in the node and its style and resolves string constants in its text. The
// fallback is returned as it stands, without being resolved.
std::string ResolvedText(const char* name, const XmlNode* node, const XmlNode* style, const SShared& shared,
                         const std::string& fallback)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    return a != nullptr ? shared.ResolveText(AttributeText(a), shared.mStringConstants) : fallback;
}

// Scales the alpha the colour already has, so a translucent colour gets fainter still; the red,
// green and blue parts stay as they are.
juce::Colour WithAlphaFactor(juce::Colour c, float factor)
{
    return c.withAlpha(ADSRGeometry::ScaledAlpha(c.getAlpha(), factor));
}

}  // namespace

const std::vector<std::string>& ADSREnvelope::RoleNames()
{
    // The position of a name is its role number, so the order must match the role constants. The
    // three curve names have to stay together, because the code reaches them as kAttackCurve + k.
    static const std::vector<std::string> names = {
        "attack",          "decay",        "sustain",       "release",
        "delay",           "att_curve",    "dec_curve",     "rel_curve",
        "peak",            "initialPeak",  "releaseLevel",  "feedback_current_phase",
        "feedback_phase_position", "edited_point", "amplitudeStart", "feedback_value"};
    return names;
}

// Reads the element's attributes and returns a new envelope that the caller owns. Placement waits
// for UpdateAfterChildrenLoading, when the children and the final size are known.
ADSREnvelope* ADSREnvelope::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    // The index is read as a double and its fraction cut off, so 2.9 becomes 2. Left out, it is
    // -1, which matches no editor number from 0 up.
    const int index = static_cast<int>(std::trunc(GetAttributeValue<double>(
        "index", node, style, -1.0, constants, static_cast<double>(std::numeric_limits<int>::max()))));
    int sustainStyle = kSustainNone;
    float sustainSize = 0.0f;
    // Text other than "img" or "line" means no sustain style. Only "line" reads a size; with the
    // others it stays 0, so the sustain part takes up no width.
    const std::string sustain = ResolvedText("sustain-style", node, style, shared, "none");
    if (sustain == "img") {
        sustainStyle = kSustainImage;
    } else if (sustain == "line") {
        sustainStyle = kSustainLine;
        sustainSize = GetAttributeValue<float>("sustain-size", node, style, 1.0f, constants, kADSRMaxFloat);
    }
    const bool usingRates = GetBoolAttribute("using-rates", node, style, false, constants);
    const bool linearTime = GetBoolAttribute("linear-time", node, style, true, constants);
    const bool shiftDrag = GetBoolAttribute("shift-drag-enable", node, style, false, constants);
    const bool drawGlow = GetBoolAttribute("draw-glow", node, style, true, constants);
    const bool fillBelow = GetBoolAttribute("fill-below", node, style, true, constants);
    const bool prettyAlpha = GetBoolAttribute("pretty-alpha", node, style, false, constants);
    const bool bipolar = GetBoolAttribute("bipolar", node, style, false, constants);
    const float lineThickness = GetAttributeValue<float>("line-thickness", node, style, 4.0f, constants, kADSRMaxFloat);
    const float prettyAmount =
        GetAttributeValue<float>("pretty-alpha-amount", node, style, 0.3f, constants, kADSRMaxFloat);

    DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, title, shared);
    DeclarativeUI::ParamList list(std::move(params));
    // Held by a unique_ptr until the end, because later steps can throw, for instance on an
    // unknown feedback type or an unreadable scale, and the envelope must not leak then.
    auto env = std::make_unique<ADSREnvelope>(title, list, shared.mControllerGenerator, shiftDrag);
    env->mIndex = index;
    env->mSustainStyle = sustainStyle;
    env->mSustainSize = sustainSize;
    env->mUsingRates = usingRates;
    env->mLinearTime = linearTime;
    env->mDrawGlow = drawGlow;
    env->mFillBelow = fillBelow;
    env->mPrettyAlpha = prettyAlpha;
    env->mBipolar = bipolar;
    env->mLineThickness = lineThickness;
    env->mPrettyAlphaAmount = prettyAmount;
    env->DraggablePoint::Owner::InitFromXML(node, shared);

    auto colour = [&](const char* name, uint32_t fallback) {
        return AColour::GetColourAttribute(name, node, style, juce::Colour(fallback), shared).getARGB();
    };
    env->mDefaultColour = colour("default-color", env->mDefaultColour);
    env->mHighlightColour = colour("hl-color", env->mHighlightColour);
    env->mFakeDecayReleaseCurve = GetAttributeValue<float>("fake-decay-release-curve", node, style,
                                                           env->mFakeDecayReleaseCurve, constants, kADSRMaxFloat);
    // The default 0 means "not set": BendOf then gives the release the bend of the fake decay
    // curve.
    env->mFakeReleaseCurve = GetAttributeValue<float>("fake-release-curve", node, style, 0.0f, constants, kADSRMaxFloat);
    // Has to come before ReadFeedbackAttributes, which multiplies its default sizes by this scale.
    // std::stof throws if the text does not start with a number.
    if (const XmlAttribute* a = FindAttribute("widgets-scale", node, style))
        env->mWidgetsScale = std::stof(AttributeText(a));
    env->mAllowCurveEdition = GetBoolAttribute("allow-curve-edition", node, style, false, constants);
    env->mGridColour = colour("grid-color", env->mGridColour);
    const auto maxU64 = std::numeric_limits<uint64_t>::max();
    // At least one column and one row, because the grid drawing divides by these counts.
    env->mHorizontalGrid = std::max<uint64_t>(1, GetAttributeValue<uint64_t>("horizontal-grid", node, style, 1, constants, maxU64));
    env->mVerticalGrid = std::max<uint64_t>(1, GetAttributeValue<uint64_t>("vertical-grid", node, style, 1, constants, maxU64));
    // With no colour given, the marker value stays and BuildCurveHandles takes the colour of the
    // points instead.
    env->mSegmentColour = colour("seg-pt-color", kNoColour);
    env->ReadFeedbackAttributes(node, style, shared);
    // Flagged before the builder attaches it, so that its root view knows it
    // has OpenGL content.
    env->SetOpenGLRendered(env->mFeedbackType != kNoFeedback);
    return env.release();
}

void ADSREnvelope::ReadFeedbackAttributes(const XmlNode* node, const XmlNode* style, SShared& shared)
{
    const auto& constants = shared.mNumericConstants;
    mFeedbackColour = AColour::GetColourAttribute("feedback-color", node, style, juce::Colour(mFeedbackColour), shared)
                          .getARGB();
    mFeedbackWidth = GetAttributeValue<float>("feedback-width", node, style, mFeedbackWidth, constants, kADSRMaxFloat);
    // The default sizes follow the widget scale: at 0.5 the marker is 12.8 and a point 32 before
    // the view's own scale factor is applied.
    mFeedbackPointSize =
        GetAttributeValue<float>("feedback-point-size", node, style, mWidgetsScale * 25.6f, constants, kADSRMaxFloat);
    mPointSize = GetAttributeValue<float>("point-size", node, style, mWidgetsScale * 64.0f, constants, kADSRMaxFloat);
    // Taken as written, not resolved.
    const XmlAttribute* a = FindAttribute("feedback-type", node, style);
    // A missing or empty attribute leaves the type as it was; other unknown text is an error, so a
    // typing mistake does not silently turn the feedback off.
    const std::string type = a != nullptr ? AttributeText(a) : std::string();
    if (type == "smooth-scanner")
        mFeedbackType = kSmoothScanner;
    else if (type == "hard-scanner")
        mFeedbackType = kHardScanner;
    else if (type == "vertical-bar")
        mFeedbackType = kVerticalBar;
    else if (!type.empty())
        throw CException("[ADSR] Unknown feedback type " + type, kADSRSource, kUnknownFeedbackTypeLine);
}

// Binds the parameters by role name, checks that the combination makes sense and creates the five
// points. No point is placed here, as the component has no size yet.
ADSREnvelope::ADSREnvelope(const std::string& title, const DeclarativeUI::ParamList& params,
                           DeclarativeUI::IParameterControllerGenerator* generator, bool shiftDrag)
    : SmartComponent(title),
      IViewControlledWithParamList(generator, this, params.WithParamNames(RoleNames())),
      mShiftDrag(shiftDrag)
{
    RegisterSlot<void(int, int)>("adsrenvelope_status", [this](int editor, int status) {
        // The editor number counts from 0 and the index attribute from 1, so editor 0 addresses
        // the envelope with index 1.
        if (mIndex == editor + 1)
            SetStatus(status);
    });
    RegisterSignal<void(double)>("SendLastPtPosition", &mSendLastPtPosition);
    RegisterSlot<void()>("LastPtPositionAsked", [this] { SendLastPointPosition(); });
    RegisterSlot<void(const std::string&)>("SetPointInnerDotColor", [this](const std::string& text) {
        const uint32_t colour = ParseHexColour(text);
        for (auto& p : mPoints) {
            p->mDotSize = mPointStyle.dotSize;
            p->mDotColour = colour;
            p->repaint();
        }
    });
    // Decay is the one stage that must be there, which is why point 3 exists in every envelope. A
    // delay also needs an attack to lead into.
    CheckRequiredParam(kDecay);
    if (Bound(kDelay))
        CheckRequiredParam(kAttack);
    // Both roles would decide where the feedback marker sits, one by level and one by progress
    // through the stage.
    if (Bound(kFeedbackPhasePosition) && Bound(kFeedbackValue))
        throw CException("(" + title + ") can't use both feedback_value and feedback_phase_position", kADSRSource,
                         kBothFeedbacksLine);
    mHasAttack = Bound(kAttack);
    mHasDelay = Bound(kDelay);
    mHasSustain = Bound(kSustain);
    mHasRelease = Bound(kRelease);
    mHasStartPoint = Bound(kDelay) && Bound(kAmplitudeStart);
    // Until a role has been computed its pixel is kUnset, and ApplyRoleToPoints leaves the points
    // alone for it.
    mRolePixels.fill(kUnset);
    for (int i = 0; i < 5; ++i) {
        auto& p = mPoints[static_cast<std::size_t>(i)];
        p = std::make_unique<DraggablePoint>("Point " + std::to_string(i), this, i, 0, 0);
        // JUCE does not own child components, so mPoints keeps the ownership. addChildComponent
        // also leaves the point hidden until its visibility is set.
        addChildComponent(p.get());
    }
    for (int i : {2, 3, 4})
        mPoints[static_cast<std::size_t>(i)]->setVisible(PointExists(i));
    // Point 0 is still needed as the start of the curve when there is no start level to edit, so
    // it is hidden and disabled instead of left out.
    if (!mHasStartPoint) {
        mPoints[0]->setVisible(false);
        mPoints[0]->setEnabled(false);
    }
    // The stage number is worked out from the number of discrete values, so a continuous parameter
    // could not name a stage.
    if (Bound(kFeedbackPhase) && !GetParameterController(IdOf(kFeedbackPhase))->IsDiscrete())
        throw CException("[ADSR] Feedback Current Phase must be discrete", kADSRSource, kPhaseNotDiscreteLine);
}

ADSREnvelope::~ADSREnvelope()
{
    // The points are taken out of the child list while they are still alive, before the
    // unique_ptrs delete them.
    for (auto& p : mPoints)
        if (p != nullptr)
            removeChildComponent(p.get());
}

const AttributeDescriptionMap& ADSREnvelope::GetAttributeDescriptions() const
{
    // Built once, on the first call, and shared by all envelopes. The entries refer to members and
    // accessors of the class, not to the object that happened to ask first.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "adsrenvelope";
        m.AddMemberInt("index", &ADSREnvelope::mIndex, 0);
        m.AddMemberInt("sustain-style", &ADSREnvelope::mSustainStyle, 0);
        m.AddMemberFloat("sustain-size", &ADSREnvelope::mSustainSize, 0.0f);
        m.AddMemberBool("using-rates", &ADSREnvelope::mUsingRates, false);
        m.AddMemberBool("linear-time", &ADSREnvelope::mLinearTime, true);
        m.AddMemberBool("draw-glow", &ADSREnvelope::mDrawGlow, true);
        m.AddMemberBool("shift-drag-enable", &ADSREnvelope::mShiftDrag, false);
        m.AddColourAccessors("default-color", &ADSREnvelope::GetDefaultColour, &ADSREnvelope::SetDefaultColour);
        m.AddColourAccessors("hl-color", &ADSREnvelope::GetHighlightColour, &ADSREnvelope::SetHighlightColour);
        return m;
    }();
    return map;
}

// ---------------------------------------------------------------- roles and points

bool ADSREnvelope::PointExists(int i) const
{
    // A point exists if at least one of its two coordinates can be edited: a peak without an
    // attack still gives point 2. Point 3 closes the required decay.
    switch (i) {
    case 0: return mHasStartPoint;
    case 1: return Bound(kDelay) || Bound(kInitialPeak);
    case 2: return Bound(kAttack) || Bound(kPeak);
    case 3: return true;
    case 4: return Bound(kRelease) || Bound(kReleaseLevel);
    default: return false;
    }
}

int ADSREnvelope::GetSegmentCount() const
{
    return ADSRGeometry::SegmentCount(mHasAttack, mHasDelay, mHasRelease);
}

// The role must be bound, since the controller is looked up by its parameter id.
float ADSREnvelope::ValueOf(int role)
{
    return GetParameterController(IdOf(role))->GetValue();
}

// Converts a normalised value to the parameter's own unit after limiting it to 0 to 1. Without a
// mapping the normalised value itself is used.
float ADSREnvelope::PlainOf(int role, float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    const MappingTools::MappingHolder* m = GetParameterController(IdOf(role))->GetMapping();
    return m != nullptr ? m->ToPlain(v) : v;
}

float ADSREnvelope::MaxOf(int role)
{
    // The top of the range: an inverted mapping has it at 0.
    const MappingTools::MappingHolder* m = GetParameterController(IdOf(role))->GetMapping();
    return m != nullptr ? m->ToPlain(m->inverted ? 0.0f : 1.0f) : 1.0f;
}

// Works out the figure stored for one role and returns whether it changed, so that
// UpdateViewFromModel can skip needless moves. Levels are heights above the bottom and times are
// widths; curves, stage number and phase are kept as plain numbers.
bool ADSREnvelope::ComputeRolePixel(int role)
{
    if (!Bound(role))
        return false;
    const float v = ValueOf(role);
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float d = std::trunc(GetScaleFactor() * mPointSize);
    float p = 0.0f;
    switch (role) {
    case kSustain:
    case kPeak:
    case kInitialPeak:
    case kReleaseLevel:
    case kAmplitudeStart:
    case kFeedbackValue:
        p = ADSRGeometry::LevelPixel(v, h, d, mBipolar);
        break;
    case kAttackCurve:
    case kDecayCurve:
    case kReleaseCurve:
        p = PlainOf(role, v);
        // Values this close to zero are stored as exactly 0, so that rounding in a mapping does
        // not count as a bend.
        if (std::abs(p) < 1e-5f)
            p = 0.0f;
        break;
    case kFeedbackPhase: {
        const int n = GetParameterController(IdOf(role))->GetNbValues();
        // The normalised value picks one of n stages: with n = 5, 0.5 gives 2, and 1.0 would give
        // 5 and is limited to 4.
        const int index = n < 1 ? 0 : std::clamp(static_cast<int>(std::trunc(static_cast<float>(n) * v)), 0, n - 1);
        // Stage 1 is the delay. Without one, the numbers from 1 up move by one, so index 2 becomes
        // stage 3, the decay; index 0 stays as it is.
        p = static_cast<float>(index + (index != 0 && !mHasDelay ? 1 : 0));
        break;
    }
    case kFeedbackPhasePosition:
        p = v;
        break;
    case kEditedPoint:
        // This role is only written, when a point is pressed, and moves nothing on the screen.
        p = 0.0f;
        break;
    default: {
        const ADSRGeometry::TimeValue t{v, PlainOf(role, v), MaxOf(role)};
        p = ADSRGeometry::TimePixel(t, mLinearTime, mUsingRates, GetSegmentCount(), w, mSustainLine);
        break;
    }
    }
    const bool changed = p != mRolePixels[static_cast<std::size_t>(role)];
    mRolePixels[static_cast<std::size_t>(role)] = p;
    return changed;
}

// Moves the points that depend on one role. Times are widths measured from the previous point, so
// a change to one of them has to run on through the later points: delay, attack, decay, release.
// With onlyThis the chain stops after the first.
void ADSREnvelope::ApplyRoleToPoints(int role, bool onlyThis)
{
    const float p = mRolePixels[static_cast<std::size_t>(role)];
    if (p == kUnset)
        return;
    // Role pixels count up from the bottom while component coordinates count down from the top:
    // height 200 and pixel 50 give y = 150.
    const int y = static_cast<int>(static_cast<float>(getHeight()) - std::trunc(p));
    auto point = [this](int i) { return mPoints[static_cast<std::size_t>(i)].get(); };
    auto placeX = [&](int i, int x) { point(i)->SetCentreX(x); };
    switch (role) {
    case kSustain: point(3)->SetCentreY(y); break;
    case kPeak: point(2)->SetCentreY(y); break;
    case kInitialPeak: point(1)->SetCentreY(y); break;
    case kReleaseLevel:
        point(4)->SetCentreY(y);
        // With no start level of its own, the curve begins at the height at which the release
        // ends.
        if (!mHasStartPoint)
            point(0)->SetCentreY(y);
        break;
    case kAmplitudeStart:
        point(0)->SetCentreY(y);
        ApplyRoleToPoints(kDelay, onlyThis);
        break;
    case kDelay:
        placeX(1, static_cast<int>(p));
        if (!onlyThis)
            ApplyRoleToPoints(kAttack, false);
        break;
    case kAttack:
        // Measured from where point 1 stands now, so the delay must have been applied first.
        placeX(2, point(1)->GetCentre().x + static_cast<int>(std::trunc(p)));
        LayoutCurveHandle(0);
        if (!onlyThis)
            ApplyRoleToPoints(kDecay, false);
        break;
    case kDecay:
        placeX(3, point(2)->GetCentre().x + static_cast<int>(std::trunc(p)));
        LayoutCurveHandle(1);
        if (!onlyThis)
            ApplyRoleToPoints(kRelease, false);
        break;
    case kRelease:
        // The flat sustain stretch lies between points 3 and 4, so its length is added to the
        // release width. It is 0 unless the "line" style has set a size.
        placeX(4, point(3)->GetCentre().x + static_cast<int>(std::trunc(mSustainLine + p)));
        LayoutCurveHandle(2);
        break;
    default: break;
    }
    // Levels and curves also move the handles, since a handle sits on the drawn segment and not on
    // its points. A level shared by two segments, such as the sustain, shifts both handles.
    if (mAllowCurveEdition) {
        if (role == kAttack || role == kPeak)
            LayoutCurveHandle(0);
        else if (role == kDecay || role == kSustain || role == kDecayCurve) {
            LayoutCurveHandle(1);
            LayoutCurveHandle(2);
        } else if (role == kRelease || role == kReleaseCurve || role == kReleaseLevel)
            LayoutCurveHandle(2);
        else if (role <= kReleaseLevel)
            LayoutCurveHandle(0);
    }
    repaint();
}

// Gives the bend of the attack (0), decay (1) or release (2) segment. The stored figure is read
// only for a bound curve role, because UpdateChildrenBounds fills unbound slots with a height,
// which is no bend.
float ADSREnvelope::BendOf(int segment) const
{
    const auto px = [this](int role) { return mRolePixels[static_cast<std::size_t>(role)]; };
    switch (segment) {
    case 0: return Bound(kAttackCurve) ? px(kAttackCurve) : 0.0f;
    case 1: return Bound(kDecayCurve) ? px(kDecayCurve) : mFakeDecayReleaseCurve;
    default:
        if (Bound(kReleaseCurve))
            return px(kReleaseCurve);
        // The release has its own substitute bend and borrows the decay's when that is 0.
        return mFakeReleaseCurve != 0.0f ? mFakeReleaseCurve : mFakeDecayReleaseCurve;
    }
}

// Builds the curve in component coordinates, with y counting down, for the software drawing. The
// OpenGL side builds its own from the snapshot.
std::vector<Point> ADSREnvelope::BuildCurvePoints() const
{
    std::array<Point, 5> centres;
    for (std::size_t i = 0; i < centres.size(); ++i)
        centres[i] = mPoints[i]->GetCentre().toFloat();
    const std::array<float, 3> bends{BendOf(0), BendOf(1), BendOf(2)};
    return ADSRGeometry::BuildCurve(centres, bends, mSustainStyle == kSustainLine ? mSustainLine : 0.0f);
}

// Recomputes the whole layout for the current size. Later value changes go through
// UpdateViewFromModel, which touches only the roles concerned.
void ADSREnvelope::UpdateChildrenBounds()
{
    // Children of the element's description keep their places first; the
    // points and curve handles are placed from the parameters below.
    SmartComponent::UpdateChildrenBounds();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const int d = static_cast<int>(std::trunc(GetScaleFactor() * mPointSize));
    // Needed before the loop, because the time pixels are shares of what the sustain line leaves
    // over. With width 400, size 1 and 4 segments the line is 100, and each segment can take (400
    // - 100) / 4 = 75.
    mSustainLine = w * mSustainSize / static_cast<float>(GetSegmentCount());
    for (auto& p : mPoints)
        p->setBounds(p->getX(), p->getY(), d, d);
    for (int role = 0; role < kRoleCount; ++role) {
        if (Bound(role))
            ComputeRolePixel(role);
        else if (role == kPeak)
            mRolePixels[kPeak] = h - static_cast<float>(d) / 2.0f;
        else
            mRolePixels[static_cast<std::size_t>(role)] = mBipolar ? h / 2.0f : 0.0f;
        // A chain started by an early role can still meet old or unset pixels of later ones. The
        // later roles apply themselves in their own turn, so the points are right when the loop
        // ends.
        ApplyRoleToPoints(role, false);
    }
    // The curve starts at the left edge whatever the parameters say.
    mPoints[0]->SetCentreX(0);
    MarkDirty();
    repaint();
}

void ADSREnvelope::UpdateViewFromModel(int paramId)
{
    // The loop runs on after a match, since one parameter may serve several roles. The id -1 marks
    // an unbound role and must not match a call made with -1.
    for (int role = 0; role < kRoleCount; ++role)
        if (IdOf(role) == paramId && paramId != -1 && ComputeRolePixel(role))
            ApplyRoleToPoints(role, false);
    MarkDirty();
    repaint();
}

// ---------------------------------------------------------------- status, slots, signals

void ADSREnvelope::SetStatus(int status)
{
    // Stored first, because SendLastPointPosition reads it to decide whether the position counts.
    mStatus = status;
    if (status == 0)
        toBack();
    else
        toFront(false);
    if (status == 3)
        SendLastPointPosition();
    for (auto& p : mPoints) {
        // Only status 3 makes the points visible and usable. The lines below then hide again those
        // whose stage is not bound; point 3 needs no such test, since decay is required.
        p->setVisible(status == 3);
        p->setEnabled(status == 3);
    }
    if (!mHasStartPoint)
        mPoints[0]->setVisible(false);
    if (!mHasDelay)
        mPoints[1]->setVisible(false);
    if (!mHasAttack)
        mPoints[2]->setVisible(false);
    if (!mHasRelease)
        mPoints[4]->setVisible(false);
    repaint();
}

// Sends the right edge of point 4 as a share of the width: x = 280 with size 20 in a width of 400
// gives 0.75. The fixed 0.3 goes out when the envelope is hidden, not in status 2 or 3, or not
// laid out yet.
void ADSREnvelope::SendLastPointPosition()
{
    double ratio = 0.3;
    const DraggablePoint& p4 = *mPoints[4];
    if ((mStatus == 2 || mStatus == 3) && isVisible() && p4.getX() > 0 && getWidth() > 0)
        ratio = static_cast<double>(p4.getX() + p4.getWidth()) / getWidth();
    mSendLastPtPosition(ratio);
}

// The same share as in SendLastPointPosition, but 0 stands for "nothing to report" here.
float ADSREnvelope::GetUsedWidthRatio()
{
    const DraggablePoint& p4 = *mPoints[4];
    if ((mStatus == 2 || mStatus == 3) && isVisible() && p4.getX() > 0 && getWidth() > 0)
        return static_cast<float>(p4.getX() + p4.getWidth()) / static_cast<float>(getWidth());
    return 0.0f;
}

bool ADSREnvelope::RegisterSignalImpl(const std::string& name)
{
    if (name == "PointHovered") {
        // The signal is created when it is first asked for, and a repeated request finds it in
        // place. Until then the pointer is null, which is why PointEntered and PointExited test
        // it.
        if (!mPointHovered) {
            mPointHovered = std::make_unique<boost::signals2::signal<void(int)>>();
            RegisterSignal<void(int)>(name, mPointHovered.get());
        }
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

bool ADSREnvelope::RegisterSlotImpl(const std::string& name)
{
    if (name == "SetSegmentPointColor") {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& text) {
            const juce::Colour colour(ParseHexColour(text));
            // Entries are null for segments whose curve role is not bound.
            for (BendableSegment* s : mCurveHandles)
                if (s != nullptr)
                    s->mColour = colour;
            repaint();
        });
        return true;
    }
    // Accepts the names HighlightPoint_0 to HighlightPoint_4. The slot keeps its own copy of n, as
    // the loop variable is gone by the time it runs.
    for (int n = 0; n < 5; ++n) {
        if (name != "HighlightPoint_" + std::to_string(n))
            continue;
        RegisterSlot<void(int)>(name, [this, n](int on) {
            DraggablePoint& p = *mPoints[static_cast<std::size_t>(n)];
            // The two flags are set as opposites, so a new call turns round a change of size that
            // is still under way.
            p.mGrowing = on != 0;
            p.mShrinking = on == 0;
            p.StartHoverTimer();
            repaint();
        });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// Claims the mouse only over a visible point or a curve handle, and only in status 3. Elsewhere
// the click goes to what lies behind, which matters when several envelopes are stacked.
bool ADSREnvelope::hitTest(int x, int y)
{
    if (mStatus != 3)
        return false;
    for (auto& p : mPoints)
        if (p->isVisible() && p->getBounds().contains(x, y))
            return true;
    if (mAllowCurveEdition)
        for (BendableSegment* s : mCurveHandles)
            if (s != nullptr && s->getBounds().contains(x, y))
                return true;
    return false;
}

DraggablePoint* ADSREnvelope::GetPoint(int index)
{
    // Point 0 is not given out: index 0 returns null just as an index out of range does.
    return index >= 1 && index <= 4 ? mPoints[static_cast<std::size_t>(index)].get() : nullptr;
}

// Finishes the set-up once the described children exist. The handles have to be built before the
// last call, which places them together with the points.
void ADSREnvelope::UpdateAfterChildrenLoading()
{
    for (auto& p : mPoints)
        p->ApplyPointStyle(mPointStyle);
    if (mSustainStyle == kSustainImage) {
        mPoints[3]->mShowImage = true;
        mPoints[3]->repaint();
    }
    if (mAllowCurveEdition)
        BuildCurveHandles();
    SetOpenGLRendered(mFeedbackType != kNoFeedback);
    MarkOpenGLContent();
    // The height at load time is the measure for line widths in PaintContent: loaded at 200 and
    // later 300 high, lines are drawn 1.5 times as thick. The minimum of 1 keeps that division
    // valid.
    mReferenceHeight = std::max(getHeight(), 1);
    SetStatus(3);
    UpdateChildrenBounds();
}

// ---------------------------------------------------------------- curve handles

void ADSREnvelope::BuildCurveHandles()
{
    bool anyCurve = false;
    for (int k = 0; k < 3; ++k)
        anyCurve = anyCurve || Bound(kAttackCurve + k);
    if (!anyCurve) {
        mCurveMax = 0.95f;
        mCurveMin = -0.95f;
    }
    for (int k = 0; k < 3; ++k) {
        const int role = kAttackCurve + k;
        // Only bound curve roles get a handle; the other entries stay null, and the users of
        // mCurveHandles check for that.
        if (!Bound(role))
            continue;
        auto* s = new BendableSegment(GetName() + " Segments " + std::to_string(k), this, k);
        s->mColour = juce::Colour(mSegmentColour == kNoColour ? mPointStyle.colour : mSegmentColour);
        if (const MappingTools::MappingHolder* m = GetParameterController(IdOf(role))->GetMapping()) {
            mCurveMax = m->max;
            mCurveMin = m->min;
        }
        s->setSize(50, 50);
        s->setVisible(true);
        // The mapping may have its ends the other way round, and std::clamp needs the lower bound
        // first.
        s->SetCurve(std::clamp(PlainOf(role, ValueOf(role)), std::min(mCurveMin, mCurveMax), std::max(mCurveMin, mCurveMax)));
        addAndMakeVisible(s);
        AddSmartChild(s);
        mCurveHandles[static_cast<std::size_t>(k)] = s;
    }
}

// Puts handle k on the middle of its segment, which runs from point k + 1 to point k + 2: handle 0
// lies between points 1 and 2. Does nothing for a segment without a handle.
void ADSREnvelope::LayoutCurveHandle(int k)
{
    BendableSegment* s = mCurveHandles[static_cast<std::size_t>(k)];
    if (s == nullptr)
        return;
    s->mCurve = BendOf(k);
    const juce::Point<int> a = mPoints[static_cast<std::size_t>(k + 1)]->GetCentre();
    const juce::Point<int> b = mPoints[static_cast<std::size_t>(k + 2)]->GetCentre();
    const float x = (static_cast<float>(a.x) + static_cast<float>(b.x)) / 2.0f;
    // The middle of the straight line is only a starting value. The first curve sample at or
    // beyond the middle x replaces it, so the handle sits on the bent line.
    float y = (static_cast<float>(a.y) + static_cast<float>(b.y)) / 2.0f;
    std::vector<Point> samples;
    ADSRGeometry::AppendBentSegment(samples, a.toFloat(), b.toFloat(), BendOf(k));
    for (const Point& p : samples)
        if (p.x >= x) {
            y = p.y;
            break;
        }
    // setBounds takes the top left corner, so half the size is subtracted to centre the handle.
    s->setBounds(static_cast<int>(x) - s->getWidth() / 2, static_cast<int>(y) - s->getHeight() / 2, s->getWidth(),
                 s->getHeight());
}

int ADSREnvelope::GetPointPosition(int index)
{
    // Gives the y of the point where a segment starts: 0 reads point 1 and 2 reads point 3. Higher
    // indexes get the bottom edge.
    return index <= 2 ? mPoints[static_cast<std::size_t>(index + 1)]->GetCentre().y : getHeight();
}

// Writes the handle's curve back to its parameter, converted from the mapping's unit to the
// normalised range.
void ADSREnvelope::CommitSegmentCurve(int index)
{
    const int role = kAttackCurve + index;
    BendableSegment* s = mCurveHandles[static_cast<std::size_t>(index)];
    if (!Bound(role) || s == nullptr)
        return;
    const MappingTools::MappingHolder* m = GetParameterController(IdOf(role))->GetMapping();
    WriteParam(role, m != nullptr ? m->ToNormalized(s->GetCurve()) : s->GetCurve(), true);
}

void ADSREnvelope::UpdateSegment(int index)
{
    // The layout also reloads the bend from the stored role, so the handle falls back to the last
    // known parameter value.
    LayoutCurveHandle(index);
}

void ADSREnvelope::SegmentCurveReset(int index, bool)
{
    CommitSegmentCurve(index);
}

void ADSREnvelope::OnSegmentMouseDown(BendableSegment* segment, int, const juce::MouseEvent& e)
{
    // The distance moved since the press, not a position in the component, which matches what
    // OnSegmentDrag passes on.
    mSegmentPressY = juce::roundToInt(e.position.y - e.mouseDownPosition.y);
    segment->mLastDragY = static_cast<float>(mSegmentPressY);
}

void ADSREnvelope::OnSegmentDrag(BendableSegment* segment, int index, const juce::MouseEvent& e)
{
    const bool fine = e.mods.isRightButtonDown() || e.mods.isCtrlDown();
    // Passes the whole distance since the press on each event, not the step since the last one.
    // The right button or Ctrl asks for the fine mode.
    segment->BendFromDrag(static_cast<float>(juce::roundToInt(e.position.y - e.mouseDownPosition.y)), fine);
    CommitSegmentCurve(index);
}

// ---------------------------------------------------------------- pressing and dragging points

void ADSREnvelope::WriteParam(int role, float value, bool notify)
{
    // An unbound role is skipped without an error, so the drag code can offer each coordinate
    // without asking first.
    const int id = IdOf(role);
    if (id == -1)
        return;
    SetParamValue(id, value, notify);
    if (mValueWithIdSignal)
        (*mValueWithIdSignal)(id, value);
}

// Turns a share of a segment's width into the value to write. In linear time the share applies to
// the plain maximum: a maximum of 10 and a share of 0.5 give 5, which the mapping then normalises.
// Otherwise the share is already the value.
float ADSREnvelope::NormalizedTime(int role, float share)
{
    if (!mLinearTime || !Bound(role))
        return share;
    const MappingTools::MappingHolder* m = GetParameterController(IdOf(role))->GetMapping();
    return m != nullptr ? m->ToNormalized(MaxOf(role) * share) : share;
}

// Keeps the dragged x between the previous point and the longest time the segment can show. With
// width 400, no sustain line, 4 segments and the anchor at 100, x stays within 100 to 200.
void ADSREnvelope::ConstrainDraggedX(int index, bool shiftDrag, float& x) const
{
    const float w = static_cast<float>(getWidth());
    const float o = index == 4 && mSustainStyle == kSustainLine ? mSustainLine : 0.0f;
    float upper = w;
    // In a Shift drag the next point stands still and must not be overtaken.
    if (shiftDrag && index >= 1 && index <= 3)
        upper = static_cast<float>(mPoints[static_cast<std::size_t>(index + 1)]->GetCentre().x);
    upper = std::min(upper, mDragAnchor + o + (w - mSustainLine) / static_cast<float>(GetSegmentCount()));
    // The anchor is applied last and so wins if the upper limit falls below it; a segment cannot
    // get a negative width.
    x = std::max(std::min(x, upper), mDragAnchor);
}

void ADSREnvelope::PointPressed(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent&)
{
    if (index == 0 && !mHasStartPoint)
        return;
    if (Bound(kEditedPoint)) {
        // Numbering starts at the first point that can be edited. Without a start point, point 2
        // has number 1, and with 3 segments the value written is 1/3.
        const int number = index - (mHasStartPoint ? 0 : 1);
        SetParamValue(IdOf(kEditedPoint), static_cast<float>(number) / static_cast<float>(GetSegmentCount()), false);
        if (mDiscreteSignal)
            (*mDiscreteSignal)(index);
    }
    if (index > 0)
        mDragAnchor = static_cast<float>(mPoints[static_cast<std::size_t>(index - 1)]->GetCentre().x);
}

// Turns the pointer position into a time share and a level and writes both. A plain drag changes
// the length of one stage; a Shift drag moves the border between two stages.
void ADSREnvelope::PointDragged(DraggablePoint*, int index, juce::Point<int> centre, const juce::MouseEvent& e)
{
    if (index == 0 && !mHasStartPoint)
        return;
    const bool shift = mShiftDrag && e.mods.isShiftDown();
    const int n = GetSegmentCount();
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const float d = std::trunc(GetScaleFactor() * mPointSize);
    const float o = index == 4 && mSustainStyle == kSustainLine ? mSustainLine : 0.0f;
    float x = static_cast<float>(centre.x);
    ConstrainDraggedX(index, shift, x);
    const float share = ADSRGeometry::TimeShareFromWidth(x, mDragAnchor, o, n, w, mSustainLine, mUsingRates);
    const float level = ADSRGeometry::LevelFromY(static_cast<float>(centre.y), h, d, mBipolar);
    SetDragState(static_cast<int>(mDragAnchor + share * w / 4.0f), index, e);

    // Both tables are indexed by point number. Point 0 has no time role because it stays at the
    // left edge.
    static constexpr int kTimeRole[] = {-1, kDelay, kAttack, kDecay, kRelease};
    static constexpr int kLevelRole[] = {kAmplitudeStart, kInitialPeak, kPeak, kSustain, kReleaseLevel};
    const int timeRole = kTimeRole[index];
    if (shift && index >= 1 && index <= 3) {
        // The next stage takes up what this one gives away: with the anchor at 100 and the next
        // point at 300, dragging from 180 to 220 changes the widths from 80 and 120 to 120 and 80.
        const int nextRole = kTimeRole[index + 1];
        const float nextOffset = index == 3 && mSustainStyle == kSustainLine ? mSustainLine : 0.0f;
        const float next = static_cast<float>(mPoints[static_cast<std::size_t>(index + 1)]->GetCentre().x);
        const float nextShare = ADSRGeometry::TimeShareFromWidth(next, x, nextOffset, n, w, mSustainLine, mUsingRates);
        WriteParam(nextRole, NormalizedTime(nextRole, nextShare), false);
        if (timeRole >= 0)
            WriteParam(timeRole, NormalizedTime(timeRole, share), false);
        // The two writes above pass false for notify, so the point and the handles of the touched
        // segments are placed here by hand.
        mPoints[static_cast<std::size_t>(index)]->SetCentreX(static_cast<int>(x));
        LayoutCurveHandle(index - 1);
        if (index >= 2)
            LayoutCurveHandle(index - 2);
        if (index == 3)
            LayoutCurveHandle(2);
    } else if (timeRole >= 0) {
        // Later points are placed relative to this one, so they move along when the new value
        // comes back through UpdateViewFromModel.
        WriteParam(timeRole, NormalizedTime(timeRole, share), true);
    }
    const int levelRole = kLevelRole[index];
    if (levelRole != kSustain || mHasSustain)
        WriteParam(levelRole, level, true);
    ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseDrag(this, e); });
}

void ADSREnvelope::PointReleased(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    if (index > 0)
        ForEachListener([&](ISmartComponentListener* l) { l->onSmartComponentMouseUp(this, e); });
}

void ADSREnvelope::PointEntered(DraggablePoint*, int index, const juce::MouseEvent&)
{
    if (mPointHovered)
        (*mPointHovered)(index);
}

void ADSREnvelope::PointExited(DraggablePoint*, int, const juce::MouseEvent&)
{
    // The value -1 tells listeners that the pointer is over no point.
    if (mPointHovered)
        (*mPointHovered)(-1);
}

// ---------------------------------------------------------------- display state and tracer

juce::Colour ADSREnvelope::CurveColour() const
{
    // A fully transparent disable colour counts as "not set", so a disabled envelope then keeps
    // its normal colour.
    if (!isEnabled() && juce::Colour(GetDisableColour()).getAlpha() > 0)
        return juce::Colour(GetDisableColour());
    return GetCurrentDrawable().GetForeground().GetColour();
}

// Collects what the OpenGL drawing needs from the components and roles, so that the renderer need
// not touch the points themselves.
ADSREnvelope::DisplayState ADSREnvelope::MakeDisplayState() const
{
    DisplayState s;
    for (std::size_t i = 0; i < s.centres.size(); ++i)
        s.centres[i] = mPoints[i]->GetCentre().toFloat();
    s.bends = {BendOf(0), BendOf(1), BendOf(2)};
    s.sustainLine = mSustainStyle == kSustainLine ? mSustainLine : 0.0f;
    s.width = static_cast<float>(getWidth());
    s.height = static_cast<float>(getHeight());
    s.scale = GetScaleFactor();
    s.stage = Bound(kFeedbackPhase) ? static_cast<int>(mRolePixels[kFeedbackPhase]) : 0;
    s.phase = Bound(kFeedbackPhasePosition) ? mRolePixels[kFeedbackPhasePosition] : 0.0f;
    // A negative value marks the level as unbound, and RebuildTracerPoints then places the marker
    // by phase.
    s.valueY = Bound(kFeedbackValue) ? s.height - mRolePixels[kFeedbackValue] : -1.0f;
    s.background = GetCurrentDrawable().GetBackground().GetColour().getARGB();
    s.curve = CurveColour().getARGB();
    s.grid = mGridColour;
    s.columns = mHorizontalGrid;
    s.rows = mVerticalGrid;
    return s;
}

void ADSREnvelope::MarkDirty()
{
    {
        // The snapshot is replaced before the flag goes up. The other way round, the renderer
        // could clear the flag, copy the old state and miss the change.
        const std::lock_guard<std::mutex> lock(mDisplayMutex);
        mDisplay = MakeDisplayState();
    }
    mTracerDirty = true;
    if (IsOpenGLRendered())
        TriggerOpenGLRepaint();
}

void ADSREnvelope::PrepareFrame()
{
    // The flag is cleared before the copy is taken, so a change that arrives in between sets it
    // again and costs one more rebuild instead of being lost.
    if (!mTracerDirty.exchange(false))
        return;
    DisplayState state;
    {
        const std::lock_guard<std::mutex> lock(mDisplayMutex);
        state = mDisplay;
    }
    RebuildTracerPoints(state);
}

// Rebuilds the curve and the marker for the shader. The y values are turned over because the
// projection in RenderOpenGLContent has its origin at the bottom left.
void ADSREnvelope::RebuildTracerPoints(const DisplayState& s)
{
    const std::vector<Point> curve = ADSRGeometry::BuildCurve(s.centres, s.bends, s.sustainLine);
    const float t = s.scale * mLineThickness;
    const std::lock_guard<std::mutex> lock(mTracerMutex);
    mTracerPoints.clear();
    mTracerPoints.reserve(curve.size() + kTracerPadding);
    for (const Point& p : curve)
        mTracerPoints.emplace_back(p.x + t / 2.0f, s.height - p.y);
    ADSRGeometry::Stage stage;
    if (ADSRGeometry::StageOf(s.stage, s.centres, s.bends, s.sustainLine, stage)) {
        const Point m = s.valueY >= 0.0f ? ADSRGeometry::MarkerAtLevel(stage, s.valueY)
                                         : ADSRGeometry::MarkerAtPhase(stage, s.phase);
        mFeedbackPosition = {m.x + t / 2.0f, s.height - m.y};
    } else {
        // No stage is running, so the marker is put far outside the picture instead of being
        // switched off by a flag.
        mFeedbackPosition = {-1.0e6f, 0.0f};
    }
    mTracerCount = static_cast<int>(curve.size());
    // The padding after the curve is filled with zero points. It is not part of the curve:
    // mTracerCount holds the real number, and GetTracerPoints returns only that many.
    mTracerPoints.resize(curve.size() + kTracerPadding, Point{});
    ++mTracerRebuilds;
}

std::vector<Point> ADSREnvelope::GetTracerPoints() const
{
    // Returns a copy made under the lock, so the caller can keep it while later frames rebuild the
    // buffer.
    const std::lock_guard<std::mutex> lock(mTracerMutex);
    return {mTracerPoints.begin(), mTracerPoints.begin() + std::min<std::ptrdiff_t>(mTracerCount.load(),
                                                                                    static_cast<std::ptrdiff_t>(mTracerPoints.size()))};
}

void ADSREnvelope::RenderOpenGLContent()
{
    using namespace juce::gl;
    RootRenderContext* ctx = GetRenderContext();
    // Without a context there is nothing to draw on, and without feedback PaintContent does the
    // drawing.
    if (ctx == nullptr || mFeedbackType == kNoFeedback)
        return;
    PrepareFrame();
    DisplayState s;
    {
        const std::lock_guard<std::mutex> lock(mDisplayMutex);
        s = mDisplay;
    }
    // An empty area would give glOrtho equal bounds, which OpenGL rejects.
    if (s.width <= 0.0f || s.height <= 0.0f)
        return;
    ctx->SetShader(RootRenderContext::kDefaultShader);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel of the component, so the snapshot's sizes can be used directly.
    glOrtho(0, s.width, 0, s.height, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    OpenGLGraphicalUtility::DrawQuad({0.0f, 0.0f, s.width, s.height}, juce::Colour(s.background));
    const juce::Colour grid(s.grid);
    if (grid.getAlpha() > 0) {
        // Columns include both edges, so 4 columns draw 5 lines. Rows leave the edges out, so 4
        // rows draw 3.
        for (uint64_t i = 0; i <= s.columns; ++i)
            OpenGLGraphicalUtility::DrawQuad(
                {static_cast<float>(i) * s.width / static_cast<float>(s.columns), 0.0f, 2.0f, s.height},
                WithAlphaFactor(grid, ADSRGeometry::ColumnAlphaFactor(s.columns, i)));
        for (uint64_t i = 1; i < s.rows; ++i)
            OpenGLGraphicalUtility::DrawQuad(
                {0.0f, static_cast<float>(i) * s.height / static_cast<float>(s.rows), s.width, 2.0f},
                WithAlphaFactor(grid, 0.35f));
    }
    ctx->SetShader("common/FunctionTracer");
    if (juce::OpenGLShaderProgram* program = ctx->GetCurrentProgram()) {
        const int64_t now = DeclarativeUI::ActionClock::NowNs();
        // The clock counts nanoseconds; whole microseconds are taken first and then made into
        // seconds, so 16,700,000 becomes 0.0167. The first frame has no predecessor and adds
        // nothing.
        if (mPreviousFrameNs != 0)
            mRunningTime += static_cast<float>((now - mPreviousFrameNs) / 1000) * 1e-6f;
        mPreviousFrameNs = now;
        const float t = s.scale * mLineThickness;
        // A negative width stands for a quarter of the component's width.
        const float fw = mFeedbackWidth < 0.0f ? s.width * 0.25f : s.scale * mFeedbackWidth;
        const float g = mDrawGlow ? s.scale * 10.0f * 0.6f : 0.0f;
        const juce::Colour c(s.curve), f(mFeedbackColour);
        const Point feedback = mFeedbackPosition;
        const int type = mFeedbackType;
        const float time = mRunningTime;
        auto setUp = [&](juce::OpenGLShaderProgram& p) {
            // Uniforms are looked up by name on each draw. OpenGL returns -1 for a name the
            // program does not have and ignores writes to it.
            const GLuint id = p.getProgramID();
            auto i1 = [id](const char* name, int v) { glUniform1i(glGetUniformLocation(id, name), v); };
            auto f1 = [id](const char* name, float v) { glUniform1f(glGetUniformLocation(id, name), v); };
            auto c4 = [id](const char* name, juce::Colour col) {
                glUniform4f(glGetUniformLocation(id, name), col.getFloatRed(), col.getFloatGreen(), col.getFloatBlue(),
                            col.getFloatAlpha());
            };
            f1("time", time);
            i1("looped", 0);
            f1("thickness", t);
            f1("glow_size", g);
            i1("fill_under_curve", 1);
            i1("alpha_fill", 1);
            i1("bipolar", 0);
            c4("color", c);
            i1("curve_feedback", 1);
            i1("fill_feedback", 1);
            f1("feedback_width", fw);
            f1("feedback_x0", feedback.x);
            f1("feedback_x1", feedback.x);
            c4("feedback_color", f);
            i1("feedback_type", type);
            i1("stereo", 0);
            f1("margin_bottom", 1.0f);
            i1("vintage_curve_color", 0);
        };
        // Held through the drawing call, so that the points and their count belong together while
        // they are read.
        const std::lock_guard<std::mutex> lock(mTracerMutex);
        OpenGLGraphicalUtility::DrawSegments(mTracerPoints, mTracerCount.load(),
                                             static_cast<int>(std::ceil(std::max(g, t))),
                                             {0.0f, 0.0f, s.width, s.height}, setUp, program);
    }
    // Puts the default shader back, so that later drawing in the same context does not run through
    // the tracer.
    ctx->SetShader(RootRenderContext::kDefaultShader);
}

// ---------------------------------------------------------------- software drawing

void ADSREnvelope::PaintGrid(juce::Graphics& g, float w, float h) const
{
    const juce::Colour grid(mGridColour);
    if (grid.getAlpha() == 0)
        return;
    // The grid keeps one pixel clear on each side: with a width of 402 and 4 columns the lines
    // start at 1, 101, 201, 301 and 401.
    const uint64_t c = mHorizontalGrid, r = mVerticalGrid;
    for (uint64_t i = 0; i <= c; ++i) {
        g.setColour(WithAlphaFactor(grid, ADSRGeometry::ColumnAlphaFactor(c, i)));
        g.drawRect(1.0f + static_cast<float>(i) * (w - 2.0f) / static_cast<float>(c), 1.0f, 2.0f, h - 2.0f, 1.0f);
    }
    g.setColour(WithAlphaFactor(grid, 0.35f));
    for (uint64_t i = 1; i < r; ++i)
        g.drawRect(1.0f, 1.0f + static_cast<float>(i) * (h - 2.0f) / static_cast<float>(r), w - 2.0f, 2.0f, 1.0f);
}

// Paints the background, grid, fill, curve and marker in that order, each over the one before.
// With feedback on it paints nothing, as RenderOpenGLContent draws the same parts.
void ADSREnvelope::PaintContent(juce::Graphics& g)
{
    if (mFeedbackType != kNoFeedback)
        return;
    const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
    const ADrawable& d = GetCurrentDrawable();
    g.setColour(d.GetBackground().GetColour());
    g.fillRect(0.0f, 0.0f, w, h);
    PaintGrid(g, w, h);

    const juce::Colour foreground = d.GetForeground().GetColour();
    juce::Colour c;
    // The disabled colour comes first, then the status: 1 is the foreground at alpha 76, about 30
    // %, and 2 the highlight colour at 153, which is 60 %.
    if (!isEnabled() && juce::Colour(GetDisableColour()).getAlpha() > 0)
        c = juce::Colour(GetDisableColour());
    else if (mStatus == 0)
        c = juce::Colour(mDefaultColour);
    else if (mStatus == 1)
        c = foreground.withAlpha(static_cast<juce::uint8>(76));
    else if (mStatus == 2)
        c = juce::Colour(mHighlightColour).withAlpha(static_cast<juce::uint8>(153));
    else
        c = foreground;

    const std::vector<Point> curve = BuildCurvePoints();
    juce::Path path;
    // Relies on the curve having at least one point.
    path.startNewSubPath(curve.front());
    for (std::size_t i = 1; i < curve.size(); ++i)
        path.lineTo(curve[i]);

    if (mStatus >= 1 && mStatus <= 3 && mFillBelow) {
        juce::Path fill(path);
        // The outline is closed straight down from point 4 and back along the bottom edge, so the
        // area right of the envelope's end stays unfilled.
        fill.lineTo(static_cast<float>(mPoints[4]->GetCentre().x), h);
        fill.lineTo(0.0f, h);
        fill.closeSubPath();
        const juce::Colour base = mStatus == 2 ? juce::Colour(mHighlightColour) : foreground;
        // The envelope in status 3 gets the fainter fill of 0.1 against 0.2 for the others, unless
        // the pretty alpha sets its own amount.
        const float a = mPrettyAlpha ? mPrettyAlphaAmount : (mStatus == 3 ? 0.1f : 0.2f);
        const juce::Colour top = base.withAlpha(ADSRGeometry::ScaledAlpha(255, a));
        // The gradient fades to nothing at nine tenths of the height, so the lowest strip has no
        // fill.
        if (mPrettyAlpha)
            g.setGradientFill(juce::ColourGradient(top, 0.0f, 0.0f, base.withAlpha(static_cast<juce::uint8>(0)), 0.0f,
                                                   0.9f * h, false));
        else
            g.setColour(top);
        g.fillPath(fill);
    }
    const float r = h / static_cast<float>(std::max(mReferenceHeight, 1));
    if (mStatus == 3 && mDrawGlow) {
        ALookAndFeel::GetInstance().DrawGlowingPath(g, path, r * mLineThickness, r * 32.0f, c);
    } else {
        g.setColour(c);
        g.strokePath(path, juce::PathStrokeType(r * mLineThickness));
    }

    if (!Bound(kFeedbackPhase))
        return;
    const int stageNumber = static_cast<int>(mRolePixels[kFeedbackPhase]);
    // Start and end point of each stage, indexed by stage number: 1 is the delay from point 0 to
    // 1, 4 the sustain, which stays at point 3, and 5 the release from 3 to 4.
    static constexpr int kFrom[] = {0, 0, 1, 2, 3, 3};
    static constexpr int kTo[] = {0, 1, 2, 3, 3, 4};
    std::array<Point, 5> centres;
    for (std::size_t i = 0; i < centres.size(); ++i)
        centres[i] = mPoints[i]->GetCentre().toFloat();
    ADSRGeometry::Stage stage;
    const float line = mSustainStyle == kSustainLine ? mSustainLine : 0.0f;
    // The marker is left out when no stage is running or when one end of the stage has no point in
    // this envelope.
    if (!ADSRGeometry::StageOf(stageNumber, centres, {BendOf(0), BendOf(1), BendOf(2)}, line, stage) ||
        !PointExists(kFrom[stageNumber]) || !PointExists(kTo[stageNumber]))
        return;
    // A bound level decides the place on the stage; only without one is the phase used. The level
    // is turned into a y from the top first.
    const Point m = Bound(kFeedbackValue) ? ADSRGeometry::MarkerAtLevel(stage, h - mRolePixels[kFeedbackValue])
                                          : ADSRGeometry::MarkerAtPhase(stage, mRolePixels[kFeedbackPhasePosition]);
    const float size = r * mFeedbackPointSize;
    juce::Colour marker = foreground;
    if (mStatus == 2)
        marker = WithAlphaFactor(juce::Colour(mHighlightColour), 0.4f);
    else if (mStatus != 3)
        marker = WithAlphaFactor(foreground, 0.4f);
    g.setColour(marker);
    // The ellipse is given by its corner, so half the size is taken off to centre it on the curve.
    g.fillEllipse(m.x - size / 2.0f, m.y - size / 2.0f, size, size);
}

namespace {
// The envelope's role list is built when the module loads.
[[maybe_unused]] const bool kADSREnvelopeNamesBuilt = (ADSREnvelope::RoleNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
