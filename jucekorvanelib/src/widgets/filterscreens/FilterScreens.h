/*
 * Declares filter screens that derive from IFilterScreen and differ in their own parameters and in
 * the formula behind the curve. The base class handles cutoff and resonance, hands other bound
 * parameters to OnScreenParamChanged and, once the curve is marked dirty, asks ComputeResponse for
 * one value per frequency. Both calls arrive with the base's state mutex held, so neither may call
 * a base method that locks that mutex again. The order of the names in an OwnNames list decides
 * how its parameters are addressed, counted from kFirstOwnParam.
 */
#pragma once
// The concrete filter response screens: one per filter model, each with its
// own parameters after the common four and its response formula.
#include <map>
#include <string>

#include "jucekorvanelib/widgets/filterscreens/IFilterScreen.h"

namespace Korvane::JuceKorvaneLib {

using FilterModeNames = std::map<std::string, int>;

// Two-pole state-variable filter morphing low-pass, notch, high-pass, with a
// separate band-pass ("filterscreen_svfmorph").
class SvfMorphFilterScreen : public IFilterScreen
{
public:
    // Static, so the list can be handed to the base constructor, which runs before this class's
    // members exist. A name's position is its index: the first is reached as
    // GetOrderedId(kFirstOwnParam), the second with + 1, and so on, so inserting a name shifts
    // those after it.
    static const std::vector<std::string>& OwnNames();
    SvfMorphFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                         const DeclarativeUI::ParamList& params);
    // UpdateCurve passes out with the size of freqs and filled with zeros, and skips the call for
    // an empty grid. What is written here is placed on the dB scale, or on the phase scale while
    // the base shows phase.
    void ComputeResponse(const FilterScreenMath::Values& freqs, FilterScreenMath::Values& out) override;
    // Receives ids that are neither -1 nor one of the four common roles. On entry dirty already
    // holds any change still waiting to be drawn, so an implementation may set it to true but must
    // not reset it to false, or that earlier change would be lost.
    void OnScreenParamChanged(int paramId, bool& dirty) override;
    void SetMode(const std::string& name);
    bool IsBandPass() const { return mBandPass; }
    float GetMorph() const { return mMorph; }

private:
    bool mBandPass = false;
    float mMorph = 0.0f;
};

// Very steep filter: low-pass, high-pass, notch and band-pass ("filterscreen_surgeon").
class SurgeonFilterScreen : public IFilterScreen
{
public:
    static const std::vector<std::string>& OwnNames();
    SurgeonFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                        const DeclarativeUI::ParamList& params);
    void ComputeResponse(const FilterScreenMath::Values& freqs, FilterScreenMath::Values& out) override;
    void OnScreenParamChanged(int paramId, bool& dirty) override;
    // mouseDrag applies vertical movement to the id returned here; -1 leaves vertical drags
    // without effect.
    int GetVerticalParamId() override;
    void SetMode(const std::string& name);
    int GetMode() const { return mMode; }
    float GetWidth() const { return mWidth; }

private:
    // The map is const, so a lookup has to go through find or at, not operator[]. Iteration
    // follows the names and not the numbers: eBP (3), eHP (1), eLP (0), eNotch (2).
    const FilterModeNames mModeNames{{"eLP", 0}, {"eHP", 1}, {"eNotch", 2}, {"eBP", 3}};
    int mMode = 0;
    // The two width ranges, 5 to 50 here and 70 to 200 below, do not overlap, so a plain width
    // taken from one lies outside the other.
    MappingTools::MappingHolder mNotchWidthMapping{5.0f, 50.0f, 1, 0.0f};
    MappingTools::MappingHolder mBandWidthMapping{70.0f, 200.0f, 1, 0.0f};
    float mWidth = 0.5f;
};

// 6 dB high-pass or 12 dB resonant low-pass ("filterscreen_hplp").
class HpLpFilterScreen : public IFilterScreen
{
public:
    static const std::vector<std::string>& OwnNames();
    HpLpFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                     const DeclarativeUI::ParamList& params);
    void ComputeResponse(const FilterScreenMath::Values& freqs, FilterScreenMath::Values& out) override;
    void OnScreenParamChanged(int paramId, bool& dirty) override;
    void SetMode(const std::string& name);
    int GetMode() const { return mMode; }

private:
    const FilterModeNames mModeNames{{"eHP6", 0}, {"eLP12", 1}};
    // Index 1 is eLP12 in mModeNames, so the low-pass is the initial mode.
    int mMode = 1;
    // Runs from 0.1 to 15 and has the form RemappedResonance takes as its target, where the plain
    // resonance is carried over from the bound parameter's own range.
    MappingTools::MappingHolder mResonanceRemap{0.1f, 15.0f, 4, 5.0f};
};

// Up to five resonant filters spread about the cutoff ("filterscreen_cluster").
class ClusterFilterScreen : public IFilterScreen
{
public:
    static const std::vector<std::string>& OwnNames();
    static constexpr int kMaxFilters = 5;
    ClusterFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                        const DeclarativeUI::ParamList& params);
    void ComputeResponse(const FilterScreenMath::Values& freqs, FilterScreenMath::Values& out) override;
    void OnScreenParamChanged(int paramId, bool& dirty) override;
    void SetMode(const std::string& name);
    int GetMode() const { return mMode; }
    int GetFilterCount() const { return mFilterCount; }

private:
    const FilterModeNames mModeNames{{"ePeak9", 0},  {"ePeak18", 1}, {"eBP12", 2},   {"eBP24", 3},
                                     {"eLPHP12", 4}, {"eLPHP24", 5}, {"eNotch24", 6}};
    // For 12 dB the product is about 0.691, whose exponential is 10^(12/40), about 2.0: the square
    // root of the amplitude ratio of about 4 that 12 dB stands for.
    const float mPeakGainFactor = 0.057564627f;  // ln(10) / 40: dB of gain to a factor
    // Index 6 is eNotch24 in mModeNames; renumbering the map would change the initial mode.
    int mMode = 6;
    float mSpread = 0.0f;
    int mFilterCount = 1;
    // The seven modes fall into four groups with a Q range each: band-pass and peak reach 8, the
    // low/high-pass range stops at 5, and the notch starts at 1 instead of 1.5.
    MappingTools::MappingHolder mBandPassQMapping{1.5f, 8.0f, 4, 5.0f};
    MappingTools::MappingHolder mLowHighQMapping{1.5f, 5.0f, 4, 5.0f};
    MappingTools::MappingHolder mPeakQMapping{1.5f, 8.0f, 4, 5.0f};
    MappingTools::MappingHolder mNotchQMapping{1.0f, 8.0f, 4, 5.0f};
};

// Four-pole low-pass whose drive adds images at the cutoff's multiples ("filterscreen_rage").
class RageFilterScreen : public IFilterScreen
{
public:
    static const std::vector<std::string>& OwnNames();
    RageFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                     const DeclarativeUI::ParamList& params);
    void ComputeResponse(const FilterScreenMath::Values& freqs, FilterScreenMath::Values& out) override;
    void OnScreenParamChanged(int paramId, bool& dirty) override;
    float GetDrive() const { return mDrive; }

private:
    float mDrive = 0.0f;
};

// Eight damped feedback combs and a low shelf, scaled in time by the cutoff
// ("filterscreen_reverb").
class ReverbFilterScreen : public IFilterScreen
{
public:
    static const std::vector<std::string>& OwnNames();
    ReverbFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       const DeclarativeUI::ParamList& params);
    void ComputeResponse(const FilterScreenMath::Values& freqs, FilterScreenMath::Values& out) override;
    void OnScreenParamChanged(int paramId, bool& dirty) override;
    float GetDamping() const { return mDamping; }
    float GetShelfDepth() const { return mShelfDepth; }

private:
    float mDamping = 0.0f;
    float mShelfDepth = 0.0f;
};

// Feedback or feed-forward comb ("filterscreen_comb").
class CombFilterScreen : public IFilterScreen
{
public:
    static const std::vector<std::string>& OwnNames();
    static CombFilterScreen* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    CombFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                     const DeclarativeUI::ParamList& params, bool withQ);
    void ComputeResponse(const FilterScreenMath::Values& freqs, FilterScreenMath::Values& out) override;
    void OnScreenParamChanged(int paramId, bool& dirty) override;
    // Horizontal drags move the second own parameter and vertical ones the fourth. The offsets
    // count positions in OwnNames, so both overrides have to follow any change in that list's
    // order.
    int GetHorizontalParamId() override { return GetOrderedId(kFirstOwnParam + 1); }
    int GetVerticalParamId() override { return GetOrderedId(kFirstOwnParam + 3); }
    float GetCombFrequency() const { return mCombFrequency; }
    float GetCombGain() const { return mCombGain; }
    bool IsFeedForward() const { return mFeedForward; }

private:
    MappingTools::MappingHolder mFreqMapping{0.0f, 1.0f, 0, 0.0f};
    MappingTools::MappingHolder mGainMapping{0.0f, 1.0f, 0, 0.0f};
    float mCombFrequency = 0.0f;
    float mCombGain = 0.0f;
    bool mWithQ = false;
    bool mFeedForward = false;
};

// An even number of all-pass stages mixed with the dry signal ("filterscreen_phaser").
class PhaserFilterScreen : public IFilterScreen
{
public:
    static const std::vector<std::string>& OwnNames();
    PhaserFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       const DeclarativeUI::ParamList& params);
    void ComputeResponse(const FilterScreenMath::Values& freqs, FilterScreenMath::Values& out) override;
    void OnScreenParamChanged(int paramId, bool& dirty) override;
    int GetVerticalParamId() override;
    int GetStageCount() const { return mStageCount; }

private:
    int mStageCount = 0;
};

// Four vowel formants morphing between five vowels ("filterscreen_formant").
class FormantFilterScreen : public IFilterScreen
{
public:
    static const std::vector<std::string>& OwnNames();
    FormantFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                        const DeclarativeUI::ParamList& params);
    void ComputeResponse(const FilterScreenMath::Values& freqs, FilterScreenMath::Values& out) override;
    void OnScreenParamChanged(int paramId, bool& dirty) override;
    // The same offsets as in CombFilterScreen, but counted in this class's own list. If either id
    // is -1, mouseDrag changes nothing along that axis.
    int GetHorizontalParamId() override { return GetOrderedId(kFirstOwnParam + 1); }
    int GetVerticalParamId() override { return GetOrderedId(kFirstOwnParam + 3); }
    float GetVowel() const { return mVowel; }
    float GetFrequencyShift() const { return mFrequencyShift; }

private:
    float mFrequencyShift = 0.0f;
    float mFormantQ = 0.0f;
    float mVowel = 0.0f;
};

// Multimode biquad cascade, all-pass shown as phase ("filterscreen_multimode").
class MultiModeBiquadScreen : public IFilterScreen
{
public:
    static const std::vector<std::string>& OwnNames();
    // Static, where the surgeon, high/low-pass and cluster screens keep a map in each object, so
    // the names can be read without a screen at hand.
    static const FilterModeNames& ModeNames();
    static MultiModeBiquadScreen* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
    MultiModeBiquadScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                          const DeclarativeUI::ParamList& params, bool withQ, bool slotModeOnly);
    void ComputeResponse(const FilterScreenMath::Values& freqs, FilterScreenMath::Values& out) override;
    void OnScreenParamChanged(int paramId, bool& dirty) override;
    // Fails with "Unknown filter mode <name>" for a name that is not a mode.
    void SetModeByName(const std::string& name);
    bool SetType(int type);
    int GetType() const { return mType; }
    int GetFamily() const { return mFamily; }
    int GetSlope() const { return mSlope; }

private:
    int mType = 1;
    int mFamily = 0;
    int mSlope = 0;
    MappingTools::MappingHolder mQMapping{0.5f, 15.0f, 4, 5.0f};
    bool mWithQ = false;
    bool mSlotModeOnly = false;
};

// Normalised phase delay of one all-pass section ("filterscreen_ripple").
class RippleFilterScreen : public IFilterScreen
{
public:
    static const std::vector<std::string>& OwnNames();
    static const MappingTools::MappingHolder& RippleQMapping();
    RippleFilterScreen(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       const DeclarativeUI::ParamList& params);
    void ComputeResponse(const FilterScreenMath::Values& freqs, FilterScreenMath::Values& out) override;
    // Leaves dirty as it came in, so a change of an own parameter does not ask for a new curve.
    // Cutoff and resonance still do, because the base handles them before it would reach this
    // call.
    void OnScreenParamChanged(int paramId, bool& dirty) override { (void)paramId; (void)dirty; }
};

}  // namespace Korvane::JuceKorvaneLib
