/*
 * Connects UI parameters and named slots to the response functions of FilterScreenMath, one
 * IFilterScreen subclass per filter model. A parameter change arrives in OnScreenParamChanged,
 * which converts the normalized or discrete value into a cached field and raises `dirty` when a
 * redraw is needed. ComputeResponse later passes those cached fields, with the cutoff and
 * resonance where the model uses them, to the matching function. Slots write the same fields, but
 * inside WithState and followed by MarkDirty. The handlers only ever set `dirty` to true, so a
 * request raised earlier by the caller survives them.
 */
#include "jucekorvanelib/widgets/filterscreens/FilterScreens.h"

#include <algorithm>
#include <cmath>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::IParameterControllerGenerator;
using DeclarativeUI::ParamList;
using MappingTools::MappingHolder;
namespace FSM = FilterScreenMath;

namespace {

constexpr const char* kScreensSource = "jucekorvanelib/src/widgets/filterscreens/FilterScreens.cpp";
// A screen's own parameters follow those of the base class, so kOwn + i is the position of entry i
// of its OwnNames(). Reordering a name list therefore means changing every kOwn offset in that
// class.
constexpr std::size_t kOwn = IFilterScreen::kFirstOwnParam;

}  // namespace

// ---------------------------------------------------------------- state-variable

const std::vector<std::string>& SvfMorphFilterScreen::OwnNames()
{
    // The position in this list is what counts: "Mode" is entry 0 and is addressed as kOwn.
    static const std::vector<std::string> names = {"Mode"};
    return names;
}

SvfMorphFilterScreen::SvfMorphFilterScreen(const std::string& title, IParameterControllerGenerator* generator,
                                           const ParamList& params)
    : IFilterScreen(title, generator, params, OwnNames())
{
    // The slot exists only while no parameter is bound to the mode, so the mode has a single
    // source and a slot call cannot contradict a parameter.
    if (!IsBound(kOwn))
        RegisterSlot<void(const std::string&)>("SetMode", [this](const std::string& name) { SetMode(name); });
}

// Sets the two fields that the parameter handler would otherwise derive. The morph position has no
// meaning of its own in band-pass, so it is put at 0 there, as the handler does. An unknown name
// leaves both fields as they are, though a redraw is still requested.
void SvfMorphFilterScreen::SetMode(const std::string& name)
{
    WithState([&] {
        if (name == "lp") {
            mBandPass = false;
            mMorph = 0.0f;
        } else if (name == "hp") {
            mBandPass = false;
            mMorph = 1.0f;
        } else if (name == "notch") {
            mBandPass = false;
            mMorph = 0.5f;
        } else if (name == "bp") {
            mBandPass = true;
            mMorph = 0.0f;
        }
    });
    MarkDirty();
}

void SvfMorphFilterScreen::OnScreenParamChanged(int paramId, bool& dirty)
{
    if (paramId != GetOrderedId(kOwn))
        return;
    // One control covers both behaviours: below 0.175 it selects band-pass, and the rest is
    // stretched over morph 0..1, 1.2121212 being 1 / 0.825. For example 0.175 gives 0 (low-pass),
    // 0.5875 gives 0.4125 x 1.2121212 = 0.5 (notch) and 1 gives 1 (high-pass).
    const float x = NormalizedValue(paramId);
    const bool bandPass = x < 0.175f;
    const float morph = x >= 0.175f ? (x - 0.175f) * 1.2121212f : 0.0f;
    // The derived values are compared, not the raw one, so moving from 0.05 to 0.10 inside the
    // band-pass zone causes no redraw.
    if (bandPass != mBandPass || morph != mMorph)
        dirty = true;
    mBandPass = bandPass;
    mMorph = morph;
}

void SvfMorphFilterScreen::ComputeResponse(const FSM::Values& freqs, FSM::Values& out)
{
    FSM::SvfMorph(freqs, out, Cutoff(), Resonance(), mBandPass, mMorph);
}

// ---------------------------------------------------------------- surgical

const std::vector<std::string>& SurgeonFilterScreen::OwnNames()
{
    // "Width" (kOwn + 1) supplies the value that is drawn, while "Width_Cont" (kOwn + 2) is the
    // parameter handed out for vertical dragging.
    static const std::vector<std::string> names = {"Mode", "Width", "Width_Cont"};
    return names;
}

SurgeonFilterScreen::SurgeonFilterScreen(const std::string& title, IParameterControllerGenerator* generator,
                                         const ParamList& params)
    : IFilterScreen(title, generator, params, OwnNames())
{
    if (!IsBound(kOwn))
        RegisterSlot<void(const std::string&)>("SetMode", [this](const std::string& name) { SetMode(name); });
}

void SurgeonFilterScreen::SetMode(const std::string& name)
{
    // Unlike the state-variable screen, an unknown name or the mode already shown ends here
    // without a redraw.
    const auto it = mModeNames.find(name);
    if (it == mModeNames.end() || it->second == mMode)
        return;
    WithState([&] { mMode = it->second; });
    // The notch reads the width through another mapping than the other modes, so the width
    // parameter has to be refreshed after a mode change. This must come after mMode is stored,
    // because the mapping is chosen from it.
    if (IsBound(kOwn + 1))
        UpdateViewFromModel(GetOrderedId(kOwn + 1));
    MarkDirty();
}

void SurgeonFilterScreen::OnScreenParamChanged(int paramId, bool& dirty)
{
    if (paramId == GetOrderedId(kOwn)) {
        const int mode = DiscreteIndex(paramId);
        if (mode != mMode)
            dirty = true;
        mMode = mode;
    }
    // A mode change enters this block too, since the same normalized width means a different plain
    // width once the mapping switches. mMode has already been updated above, so the mapping
    // belongs to the new mode.
    if ((paramId == GetOrderedId(kOwn) || paramId == GetOrderedId(kOwn + 1)) && IsBound(kOwn + 1)) {
        const float v = NormalizedValue(GetOrderedId(kOwn + 1));
        const float plain = mMode == 2 ? mNotchWidthMapping.ToPlain(v) : mBandWidthMapping.ToPlain(v);
        // Only notch (2) and band-pass (3) ask for a redraw on a new width. In the other modes the
        // value is still stored, so it is current when one of those two is selected.
        if (plain != mWidth && (mMode == 2 || mMode == 3))
            dirty = true;
        mWidth = plain;
    }
}

// Vertical dragging controls the width, so it is offered only in notch and band-pass; -1 stands
// for no parameter.
int SurgeonFilterScreen::GetVerticalParamId()
{
    return mMode == 2 || mMode == 3 ? GetOrderedId(kOwn + 2) : -1;
}

void SurgeonFilterScreen::ComputeResponse(const FSM::Values& freqs, FSM::Values& out)
{
    FSM::Surgeon(freqs, out, Cutoff(), mMode, mWidth);
}

// ---------------------------------------------------------------- two-mode

const std::vector<std::string>& HpLpFilterScreen::OwnNames()
{
    static const std::vector<std::string> names = {"Type"};
    return names;
}

HpLpFilterScreen::HpLpFilterScreen(const std::string& title, IParameterControllerGenerator* generator,
                                   const ParamList& params)
    : IFilterScreen(title, generator, params, OwnNames())
{
    if (!IsBound(kOwn))
        RegisterSlot<void(const std::string&)>("SetMode", [this](const std::string& name) { SetMode(name); });
}

// Names are looked up in mModeNames, and an unknown name or the current mode changes nothing and
// draws nothing.
void HpLpFilterScreen::SetMode(const std::string& name)
{
    const auto it = mModeNames.find(name);
    if (it == mModeNames.end() || it->second == mMode)
        return;
    WithState([&] { mMode = it->second; });
    MarkDirty();
}

void HpLpFilterScreen::OnScreenParamChanged(int paramId, bool& dirty)
{
    if (paramId != GetOrderedId(kOwn))
        return;
    const int mode = DiscreteIndex(paramId);
    if (mode != mMode)
        dirty = true;
    mMode = mode;
}

void HpLpFilterScreen::ComputeResponse(const FSM::Values& freqs, FSM::Values& out)
{
    // The response expects a quality and not the 0..1 resonance position, so the resonance is
    // first re-read on this filter's own scale.
    FSM::HpLp(freqs, out, Cutoff(), RemappedResonance(mResonanceRemap), mMode);
}

// ---------------------------------------------------------------- cluster

const std::vector<std::string>& ClusterFilterScreen::OwnNames()
{
    static const std::vector<std::string> names = {"Mode", "Spread", "NbFilters"};
    return names;
}

ClusterFilterScreen::ClusterFilterScreen(const std::string& title, IParameterControllerGenerator* generator,
                                         const ParamList& params)
    : IFilterScreen(title, generator, params, OwnNames())
{
    if (!IsBound(kOwn))
        RegisterSlot<void(const std::string&)>("SetMode", [this](const std::string& name) { SetMode(name); });
}

void ClusterFilterScreen::SetMode(const std::string& name)
{
    const auto it = mModeNames.find(name);
    if (it == mModeNames.end() || it->second == mMode)
        return;
    // The lookup is finished before WithState is entered, so the state is touched only when there
    // really is a new mode to store.
    WithState([&] { mMode = it->second; });
    MarkDirty();
}

void ClusterFilterScreen::OnScreenParamChanged(int paramId, bool& dirty)
{
    // The three roles are handled apart, each comparing before it stores, so a repeated value
    // costs no redraw.
    if (paramId == GetOrderedId(kOwn)) {
        const int mode = DiscreteIndex(paramId);
        dirty = dirty || mode != mMode;
        mMode = mode;
    } else if (paramId == GetOrderedId(kOwn + 1)) {
        const float spread = NormalizedValue(paramId);
        dirty = dirty || spread != mSpread;
        mSpread = spread;
    } else if (paramId == GetOrderedId(kOwn + 2)) {
        // The spread table has five rows: a parameter with more values stops at five filters.
        const int count = std::min(DiscreteIndex(paramId) + 1, kMaxFilters);
        dirty = dirty || count != mFilterCount;
        mFilterCount = count;
    }
}

void ClusterFilterScreen::ComputeResponse(const FSM::Values& freqs, FSM::Values& out)
{
    // The function works on a local copy of the dB scale and writes the range of the current mode
    // into it. The screen's own axis follows only through SetDbRange, which is why that call comes
    // after the response.
    MappingHolder scale = GetDbScaleLocked();
    // The resonance is remapped on all four scales each time, and the response picks the one that
    // suits the mode. This keeps the mode decision in one place.
    FSM::Cluster(freqs, out, Cutoff(), mMode, mSpread, mFilterCount, RemappedResonance(mBandPassQMapping),
                 RemappedResonance(mLowHighQMapping), RemappedResonance(mPeakQMapping),
                 RemappedResonance(mNotchQMapping), mPeakGainFactor, scale);
    SetDbRange(scale.min, scale.max);
}

// ---------------------------------------------------------------- drive

const std::vector<std::string>& RageFilterScreen::OwnNames()
{
    static const std::vector<std::string> names = {"Drive"};
    return names;
}

RageFilterScreen::RageFilterScreen(const std::string& title, IParameterControllerGenerator* generator,
                                   const ParamList& params)
    : IFilterScreen(title, generator, params, OwnNames())
{
}

void RageFilterScreen::OnScreenParamChanged(int paramId, bool& dirty)
{
    if (paramId != GetOrderedId(kOwn))
        return;
    // The drive is kept off both ends of its range. Clamping before the comparison also means that
    // a move from 0.995 to 1 stays at 0.99 and triggers no redraw.
    const float v = std::clamp(NormalizedValue(paramId), 0.001f, 0.99f);
    dirty = dirty || v != mDrive;
    mDrive = v;
}

void RageFilterScreen::ComputeResponse(const FSM::Values& freqs, FSM::Values& out)
{
    FSM::Rage(freqs, out, Cutoff(), Resonance(), mDrive);
}

// ---------------------------------------------------------------- reverb

const std::vector<std::string>& ReverbFilterScreen::OwnNames()
{
    static const std::vector<std::string> names = {"Damping"};
    return names;
}

ReverbFilterScreen::ReverbFilterScreen(const std::string& title, IParameterControllerGenerator* generator,
                                       const ParamList& params)
    : IFilterScreen(title, generator, params, OwnNames())
{
}

void ReverbFilterScreen::OnScreenParamChanged(int paramId, bool& dirty)
{
    if (paramId != GetOrderedId(kOwn))
        return;
    // The shelf depth is derived from the damping and cached, so the two must be updated together;
    // a damping changed alone would be drawn with the old shelf. This handler requests a redraw on
    // every notification, without comparing.
    mDamping = NormalizedValue(paramId);
    mShelfDepth = FSM::ReverbShelfDepth(mDamping);
    dirty = true;
}

void ReverbFilterScreen::ComputeResponse(const FSM::Values& freqs, FSM::Values& out)
{
    FSM::Reverb(freqs, out, Cutoff(), Resonance(), mDamping, mShelfDepth);
}

// ---------------------------------------------------------------- comb

const std::vector<std::string>& CombFilterScreen::OwnNames()
{
    // Offsets 0, 2 and 4 (frequency, gain, direction) are the roles whose changes are drawn.
    // Offsets 1 and 3 are used just in the constructor, to find mappings.
    static const std::vector<std::string> names = {"Freq", "Freq_Cont", "Gain", "Gain_Cont", "FeedFwd"};
    return names;
}

// Reads "with-q" before construction, because the constructor takes it as an argument and it
// decides how the gain parameter is interpreted.
CombFilterScreen* CombFilterScreen::Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared)
{
    const bool withQ = GetBoolAttribute("with-q", node, nullptr, false, shared.mNumericConstants);
    return CreateScreen<CombFilterScreen>(node, title, shared, withQ);
}

CombFilterScreen::CombFilterScreen(const std::string& title, IParameterControllerGenerator* generator,
                                   const ParamList& params, bool withQ)
    : IFilterScreen(title, generator, params, OwnNames()), mWithQ(withQ)
{
    // The members already hold their default mappings when the constructor body runs, so each can
    // be passed as the fallback for its own replacement. The "_Cont" role is named ahead of the
    // plain one in both calls.
    mFreqMapping = MappingOfFirstBound(kOwn + 1, kOwn, mFreqMapping);
    mGainMapping = MappingOfFirstBound(kOwn + 3, kOwn + 2, mGainMapping);
}

void CombFilterScreen::OnScreenParamChanged(int paramId, bool& dirty)
{
    if (paramId == GetOrderedId(kOwn)) {
        const float f = mFreqMapping.ToPlain(NormalizedValue(paramId));
        dirty = dirty || f != mCombFrequency;
        mCombFrequency = f;
    } else if (paramId == GetOrderedId(kOwn + 2)) {
        const float v = NormalizedValue(paramId);
        // With "with-q" the gain parameter acts as a resonance and is scaled to at most 0.99, so a
        // full setting stays below a gain of 1. Otherwise the gain mapping supplies the plain
        // value.
        const float g = mWithQ ? v * 0.99f : mGainMapping.ToPlain(v);
        if (g != mCombGain) {
            // The gain changes the height of the peaks, so an adaptive axis has to look for its
            // top again. A fixed axis needs no such scan.
            if (IsAdaptiveYAxis())
                SetPeakRescanPending();
            mCombGain = g;
            dirty = true;
        }
    } else if (paramId == GetOrderedId(kOwn + 4)) {
        const bool feedForward = DiscreteIndex(paramId) == 1;
        dirty = dirty || feedForward != mFeedForward;
        mFeedForward = feedForward;
    }
}

void CombFilterScreen::ComputeResponse(const FSM::Values& freqs, FSM::Values& out)
{
    FSM::Comb(freqs, out, mCombFrequency, mCombGain, mFeedForward);
}

// ---------------------------------------------------------------- phaser

const std::vector<std::string>& PhaserFilterScreen::OwnNames()
{
    static const std::vector<std::string> names = {"Order", "VerticalControl"};
    return names;
}

PhaserFilterScreen::PhaserFilterScreen(const std::string& title, IParameterControllerGenerator* generator,
                                       const ParamList& params)
    : IFilterScreen(title, generator, params, OwnNames())
{
    // The slot takes the number of stages itself, whereas the parameter delivers an index that is
    // converted in OnScreenParamChanged. Passing an index here would draw the wrong order.
    if (!IsBound(kOwn))
        RegisterSlot<void(int)>("SetOrder", [this](int stages) {
            if (stages == mStageCount)
                return;
            WithState([&] { mStageCount = stages; });
            MarkDirty();
        });
}

void PhaserFilterScreen::OnScreenParamChanged(int paramId, bool& dirty)
{
    if (paramId != GetOrderedId(kOwn))
        return;
    // Stages come in pairs and start at two: index 0 gives 2, index 1 gives 4 and index 5 gives
    // 12.
    const int stages = 2 * DiscreteIndex(paramId) + 2;
    dirty = dirty || stages != mStageCount;
    mStageCount = stages;
}

// Vertical dragging prefers the dedicated role and falls back to the order parameter itself when
// that role is not bound.
int PhaserFilterScreen::GetVerticalParamId()
{
    return IsBound(kOwn + 1) ? GetOrderedId(kOwn + 1) : GetOrderedId(kOwn);
}

void PhaserFilterScreen::ComputeResponse(const FSM::Values& freqs, FSM::Values& out)
{
    FSM::Phaser(freqs, out, Cutoff(), mStageCount);
}

// ---------------------------------------------------------------- formant

const std::vector<std::string>& FormantFilterScreen::OwnNames()
{
    static const std::vector<std::string> names = {"FreqShift", "FreqShift_Cont", "Q", "Q_Cont", "Vowel"};
    return names;
}

FormantFilterScreen::FormantFilterScreen(const std::string& title, IParameterControllerGenerator* generator,
                                         const ParamList& params)
    : IFilterScreen(title, generator, params, OwnNames())
{
}

void FormantFilterScreen::OnScreenParamChanged(int paramId, bool& dirty)
{
    // Converts through the parameter's own mapping. A parameter without one has its normalized
    // value used directly as the plain value.
    auto plain = [&](int id) {
        const float v = NormalizedValue(id);
        const MappingHolder* m = MappingOf(id);
        return m != nullptr ? m->ToPlain(v) : v;
    };
    if (paramId == GetOrderedId(kOwn)) {
        const float v = plain(paramId);
        dirty = dirty || v != mFrequencyShift;
        mFrequencyShift = v;
    } else if (paramId == GetOrderedId(kOwn + 2)) {
        const float v = plain(paramId);
        dirty = dirty || v != mFormantQ;
        mFormantQ = v;
    } else if (paramId == GetOrderedId(kOwn + 4)) {
        // Spreads 0..1 over the five vowel rows 0..4. The result stays fractional, so 0.625
        // becomes 2.5, a position between rows 2 and 3.
        const float v = NormalizedValue(paramId) * 4.0f;
        dirty = dirty || v != mVowel;
        mVowel = v;
    }
}

void FormantFilterScreen::ComputeResponse(const FSM::Values& freqs, FSM::Values& out)
{
    FSM::Formant(freqs, out, mFrequencyShift, mFormantQ, mVowel);
}

// ---------------------------------------------------------------- biquad

const std::vector<std::string>& MultiModeBiquadScreen::OwnNames()
{
    static const std::vector<std::string> names = {"Type", "Family", "Slope"};
    return names;
}

// The numbers are the type codes that SetType splits into family and slope, and they match the
// indices of the "Type" parameter. Renumbering an entry would also require changing the ranges
// tested there.
const FilterModeNames& MultiModeBiquadScreen::ModeNames()
{
    static const FilterModeNames names = {
        {"eLP6", 0},      {"eLP12", 1},       {"eLP24", 2},       {"eLP36", 3},      {"eHP6", 4},
        {"eHP12", 5},     {"eHP24", 6},       {"eHP36", 7},       {"eBP12", 8},      {"eBP24", 9},
        {"eBP36", 10},    {"eNotch12", 11},   {"eNotch24", 12},   {"eNotch36", 13},  {"eAllPass12", 14},
        {"eAllPass24", 15}, {"eAllPass36", 16}};
    return names;
}

MultiModeBiquadScreen* MultiModeBiquadScreen::Create(const XmlNode* node, const std::string& title,
                                                     DeclarativeUI::SShared& shared)
{
    const bool withQ = GetBoolAttribute("with-q", node, nullptr, false, shared.mNumericConstants);
    const bool slotModeOnly = GetBoolAttribute("slotModeOnly", node, nullptr, false, shared.mNumericConstants);
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared, "param"));
    // Held in a unique_ptr because the steps below can throw: an unknown mode name then destroys
    // the half-prepared screen. Ownership passes to the caller with release(), once everything has
    // succeeded.
    auto screen = std::make_unique<MultiModeBiquadScreen>(title, shared.mControllerGenerator, list, withQ, slotModeOnly);
    // The mode from the XML is applied before InitFromXML, so the initialisation already meets the
    // requested type, family and slope.
    if (const XmlAttribute* mode = FindAttribute("mode", node, nullptr))
        screen->SetModeByName(DeclarativeUI::AttributeText(mode));
    screen->InitFromXML(node, shared);
    return screen.release();
}

MultiModeBiquadScreen::MultiModeBiquadScreen(const std::string& title, IParameterControllerGenerator* generator,
                                             const ParamList& params, bool withQ, bool slotModeOnly)
    : IFilterScreen(title, generator, params, OwnNames()), mWithQ(withQ), mSlotModeOnly(slotModeOnly)
{
    // This slot is registered in every case, but acts only when "slotModeOnly" was set. The "Type"
    // parameter is ignored under exactly that condition, so one of the two drives the type and
    // never both.
    RegisterSlot<void(const std::string&)>("SetMode", [this](const std::string& name) {
        if (!mSlotModeOnly)
            return;
        WithState([&] { SetModeByName(name); });
        MarkDirty();
    });
}

// An unknown name throws here, unlike in the other screens, where it is ignored. When called from
// the slot, the exception leaves before MarkDirty and the type stays unchanged.
void MultiModeBiquadScreen::SetModeByName(const std::string& name)
{
    const auto it = ModeNames().find(name);
    if (it == ModeNames().end())
        throw CException("Unknown filter mode " + name, kScreensSource, 50);
    SetType(it->second);
}

// Stores the type and derives family and slope from it. For example "eBP24" is type 9, which gives
// family 2 and slope 1. Returns false for the type already set, in which case a family or slope
// chosen separately is left alone.
bool MultiModeBiquadScreen::SetType(int type)
{
    if (type == mType)
        return false;
    mType = type;
    // Another type can have peaks of another height, so the adaptive top is searched again.
    if (IsAdaptiveYAxis())
        SetPeakRescanPending();
    // Families are 0 low-pass, 1 high-pass, 2 band-pass, 3 notch and 4 all-pass. The last branch
    // also takes the 6 dB types 0 and 4, which remain distinguishable because the type itself is
    // passed to the response as well.
    if (type >= 1 && type <= 3)
        mFamily = 0;
    else if (type >= 5 && type <= 7)
        mFamily = 1;
    else if (type >= 8 && type <= 10)
        mFamily = 2;
    else if (type >= 14 && type <= 16)
        mFamily = 4;
    else
        mFamily = 3;
    // Slope 0, 1 and 2 stand for 12, 24 and 36 dB. Types 0 and 4 are excluded and keep the
    // previous slope.
    if (type >= 1 && type <= 16 && type != 4) {
        if (type == 1 || type == 5 || type == 8 || type == 11 || type == 14)
            mSlope = 0;
        else if (type == 3 || type == 7 || type == 10 || type == 13 || type == 16)
            mSlope = 2;
        else
            mSlope = 1;
    }
    return true;
}

void MultiModeBiquadScreen::OnScreenParamChanged(int paramId, bool& dirty)
{
    if (paramId == GetOrderedId(kOwn)) {
        if (!mSlotModeOnly && SetType(DiscreteIndex(paramId)))
            dirty = true;
    } else if (paramId == GetOrderedId(kOwn + 1) || paramId == GetOrderedId(kOwn + 2)) {
        // Family and slope need identical treatment, so a reference selects the field to compare
        // and store. Changing either leaves mType as it is.
        int& field = paramId == GetOrderedId(kOwn + 1) ? mFamily : mSlope;
        const int index = DiscreteIndex(paramId);
        if (index != field) {
            field = index;
            if (IsAdaptiveYAxis())
                SetPeakRescanPending();
            dirty = true;
        }
    }
}

void MultiModeBiquadScreen::ComputeResponse(const FSM::Values& freqs, FSM::Values& out)
{
    // An all-pass has a flat magnitude, so its phase is shown instead. The choice is made at each
    // evaluation, since the family can change through the type, its own parameter or the slot.
    SetShowPhase(mFamily == 4);
    const float remapped = RemappedResonance(mQMapping);
    // "with-q" affects only the first quality, which is then the resonance as it stands. The
    // quality for the phase is the remapped one in both cases.
    FSM::Biquad(freqs, out, Cutoff(), mType, mFamily, mSlope, mWithQ ? Resonance() : remapped, remapped);
}

// ---------------------------------------------------------------- ripple

const std::vector<std::string>& RippleFilterScreen::OwnNames()
{
    static const std::vector<std::string> names = {"Amount", ""};
    return names;
}

// A function-local static, so the mapping is constructed once, on the first call, and the returned
// reference stays valid between evaluations.
const MappingHolder& RippleFilterScreen::RippleQMapping()
{
    static const MappingHolder mapping(0.5f, 32.0f, 4, 5.5f);
    return mapping;
}

RippleFilterScreen::RippleFilterScreen(const std::string& title, IParameterControllerGenerator* generator,
                                       const ParamList& params)
    : IFilterScreen(title, generator, params, OwnNames())
{
}

// There is no parameter handler of its own here: the curve depends solely on the cutoff and the
// resonance, which is turned into a quality at each evaluation.
void RippleFilterScreen::ComputeResponse(const FSM::Values& freqs, FSM::Values& out)
{
    FSM::Ripple(freqs, out, Cutoff(), RippleQMapping().ToPlain(Resonance()));
}

namespace {
// The screens' own role lists and the ripple mapping are built when the module loads.
[[maybe_unused]] const bool kFilterScreenOwnNamesBuilt = (SvfMorphFilterScreen::OwnNames(), SurgeonFilterScreen::OwnNames(),
                                                       HpLpFilterScreen::OwnNames(), ClusterFilterScreen::OwnNames(),
                                                       RageFilterScreen::OwnNames(), ReverbFilterScreen::OwnNames(),
                                                       CombFilterScreen::OwnNames(), PhaserFilterScreen::OwnNames(),
                                                       FormantFilterScreen::OwnNames(), MultiModeBiquadScreen::OwnNames(),
                                                       RippleFilterScreen::OwnNames(), RippleFilterScreen::RippleQMapping(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
