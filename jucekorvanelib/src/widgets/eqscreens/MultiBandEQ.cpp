/*
 * Draws the combined response of a set of equaliser bands and lets the mouse edit them. Parameter
 * changes reach a band through its UpdateViewFromModel, which recomputes that band's response and
 * reports to the widget through BandChanged; the widget then rebuilds its curve and moves the
 * matching point. Mouse edits go the other way: a point callback changes the band, which writes
 * its parameters and reports in the same manner. A band, its point and its EditedBand value share
 * one index, so the lists must keep the same order. Layout fills the column frequencies, and until
 * it has done so curve building, point placing and painting are skipped.
 */
#include "jucekorvanelib/widgets/eqscreens/MultiBandEQ.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::IParameterController;
using DeclarativeUI::SShared;

const std::array<const char*, Band::kRoleCount> Band::kRoleNames = {
    "Freq", "Gain", "Q", "Active", "FreqControl", "GainControl", "QControl", "Type"};

namespace {
// ln(10)/40, so that exp(dB * this) equals 10^(dB/40), the square root of the linear gain.
constexpr float kLn10Over40 = 0.057564627f;

// The mapping is returned by value, so the caller may pass the very member it assigns to as the
// fallback. A null controller and a controller without a mapping both give the fallback.
MappingTools::MappingHolder MappingOf(IParameterController* c, const MappingTools::MappingHolder& fallback)
{
    const MappingTools::MappingHolder* m = c != nullptr ? c->GetMapping() : nullptr;
    return m != nullptr ? *m : fallback;
}

std::array<int, Band::kRoleCount> Unbound()
{
    // Value initialisation would leave zeros, and the rest of the class tests for -1 to mean that
    // a role has no parameter.
    std::array<int, Band::kRoleCount> ids{};
    ids.fill(-1);
    return ids;
}

// A hexadecimal ARGB text, as the colour slots take it; none for a text
// that is not a whole hexadecimal number.
std::optional<uint32_t> ReadHexColour(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text.c_str(), &end, 16);
    // The whole text must be consumed, so "FF00G0" is refused. The minus sign needs its own test
    // because strtoull accepts it and wraps the value instead of failing.
    if (end == text.c_str() || *end != '\0' || errno == ERANGE || text.find('-') != std::string::npos)
        return std::nullopt;
    // Keeps the low 32 bits, which hold the eight ARGB digits: "80FF0000" becomes alpha 0x80 with
    // full red.
    return static_cast<uint32_t>(v);
}

uint8_t AlphaOf(float amount)
{
    // Written as a negated test so that NaN also ends here and does not reach lround. In between,
    // 0.4 gives 0.4 * 255 = 102.
    if (!(amount > 0))
        return 0;
    if (amount >= 1)
        return 255;
    return static_cast<uint8_t>(std::lround(amount * 255.0f));
}
}  // namespace

// ------------------------------------------------------------------ band

Band::Band(int type, Owner* owner, std::size_t index,
                                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<int>& ids,
                                 const std::vector<std::string>& roleNames, bool defaultFreqMapping,
                                 bool defaultGainMapping, bool defaultQMapping)
    : IViewControlled(generator, ids, nullptr),
      mOwner(owner),
      mType(type),
      mIndex(index),
      mFreqMapping(20.0f, 20000.0f, 4, 6.0f),
      mGainMapping(-15.0f, 15.0f, 1, 1.0f),
      mQMapping(0.1f, 2.0f, 1, 1.0f),
      mParamIds(Unbound())
{
    if (ids.size() > kRoleCount)
        throw CException("[MultiBandEQ] Too many parameters for a band.", "MultiBandEQ", __LINE__);
    // Ids and names are paired by position, and a name that matches no role is ignored. If two ids
    // carry the same role name, the later one wins.
    for (std::size_t i = 0; i < ids.size() && i < roleNames.size(); ++i)
        for (std::size_t r = 0; r < kRoleCount; ++r)
            if (roleNames[i] == kRoleNames[r])
                mParamIds[r] = ids[i];
    if (mParamIds[kFreq] == -1)
        throw CException("[MultiBandEQ] Unable to find mandatory parameter(s) : Freq.", "MultiBandEQ", __LINE__);
    // Edits are written to the control parameter while the display reads the plain one. Without a
    // separate control parameter both roles share one id, so later code need not tell the cases
    // apart.
    if (mParamIds[kFreqControl] == -1)
        mParamIds[kFreqControl] = mParamIds[kFreq];
    // The mapping comes from the control parameter but also converts the values read from Freq, so
    // the two parameters have to share one range. With the default flag set, the mapping from the
    // initialiser list stays.
    if (!defaultFreqMapping)
        mFreqMapping = MappingOf(GetParameterController(mParamIds[kFreqControl]), mFreqMapping);
    mFreqMin = mFreqMapping.min;
    mFreqMax = mFreqMapping.max;
    if (mParamIds[kGain] == -1)
        throw CException("[MultiBandEQ] Unable to find mandatory parameter(s) : Gain.", "MultiBandEQ", __LINE__);
    if (mParamIds[kGainControl] == -1)
        mParamIds[kGainControl] = mParamIds[kGain];
    if (!defaultGainMapping)
        mGainMapping = MappingOf(GetParameterController(mParamIds[kGainControl]), mGainMapping);
    mGainMin = mGainMapping.min;
    mGainMax = mGainMapping.max;
    // When neither Q role is bound this copies -1, and mQ then keeps its initial value because
    // ChangeQ returns early and no update matches.
    if (mParamIds[kQControl] == -1)
        mParamIds[kQControl] = mParamIds[kQ];
    if (mParamIds[kQ] != -1) {
        if (!defaultQMapping)
            mQMapping = MappingOf(GetParameterController(mParamIds[kQControl]), mQMapping);
        mQMin = mQMapping.min;
        mQMax = mQMapping.max;
    }
}

// Takes one parameter's new value into the band. The role tests are separate ifs, not an else
// chain, because one id may serve several roles. A change of a control parameter that has its own
// id matches none of them and alters nothing here.
void Band::UpdateViewFromModel(int paramId)
{
    if (paramId == -1)
        return;
    IParameterController* c = GetParameterController(paramId);
    if (c == nullptr)
        return;
    const float v = c->GetValue();
    auto assign = [](float& field, float value) {
        if (field == value)
            return false;
        field = value;
        return true;
    };
    bool changed = false;
    // The call to assign stands before the || so that it runs even when changed is already true;
    // swapped, the short circuit would skip the assignment.
    if (paramId == mParamIds[kFreq])
        changed = assign(mFrequency, mFreqMapping.ToPlain(v)) || changed;
    if (paramId == mParamIds[kGain])
        changed = assign(mGain, mGainMapping.ToPlain(v)) || changed;
    if (paramId == mParamIds[kQ])
        changed = assign(mQ, mQMapping.ToPlain(v)) || changed;
    if (paramId == mParamIds[kActive] && mActive != (v > 0.5f)) {
        mActive = v > 0.5f;
        changed = true;
    }
    if (paramId == mParamIds[kType]) {
        float plain = v;
        // A discrete parameter is split into equal steps. With 3 values, 0.5 gives int(1.5) = 1,
        // and 1.0 gives 3, which the clamp brings back to 2.
        if (c->IsDiscrete() && c->GetNbValues() > 0)
            plain = static_cast<float>(std::clamp(static_cast<int>(v * static_cast<float>(c->GetNbValues())), 0,
                                                  c->GetNbValues() - 1));
        else if (const MappingTools::MappingHolder* m = c->GetMapping())
            plain = m->ToPlain(v);
        if (mType != static_cast<int>(plain)) {
            mType = static_cast<int>(plain);
            changed = true;
        }
    }
    // Recomputing only after a real change keeps repeated notifications of the same value from
    // rebuilding the widget's curve.
    if (changed)
        ComputeResponse(true);
}

// Entry point for edits made on the screen. It stores the clamped values, writes them to the
// control parameters in normalised form and recomputes at once, so the display does not have to
// wait for the parameters to report back.
void Band::SetFrequencyAndGain(float frequency, float gain)
{
    // A mapping may run downwards, with min above max, and std::clamp requires its bounds in
    // order, hence the min and max pair.
    mFrequency = std::clamp(frequency, std::min(mFreqMin, mFreqMax), std::max(mFreqMin, mFreqMax));
    mGain = std::clamp(gain, std::min(mGainMin, mGainMax), std::max(mGainMin, mGainMax));
    SetParamValue(mParamIds[kFreqControl], mFreqMapping.ToNormalized(mFrequency), false);
    SetParamValue(mParamIds[kGainControl], mGainMapping.ToNormalized(mGain), false);
    ComputeResponse(true);
}

void Band::ChangeQ(float delta)
{
    if (mParamIds[kQ] == -1)
        return;
    // The step is added on the normalised scale, so one delta moves the same share of the range
    // wherever Q stands: 0.95 + 0.1 stops at 1.0.
    const float n = std::clamp(mQMapping.ToNormalized(mQ) + delta, 0.0f, 1.0f);
    mQ = mQMapping.ToPlain(n);
    SetParamValue(mParamIds[kQControl], n, false);
    ComputeResponse(true);
}

// Works on the frequency relative to the centre. Each fraction holds the squared absolute values
// of the numerator and denominator of a second-order filter, and the square root turns them back
// into a linear magnitude. At 0 dB A is 1, the fractions cancel and the result is 1. The centre
// and q must not be zero, as both are divisors.
float Band::Magnitude(int type, float frequency, float centre, float gainDb, float q)
{
    // A is the square root of the linear gain, so +6 dB gives A of about 1.41 and A * A of about
    // 2.
    const float A = std::exp(gainDb * kLn10Over40);
    const float r = frequency / centre;
    const float w2 = r * r;
    switch (type) {
    // Low shelf: far below the centre the result tends to A * A, the full gain, and far above it
    // to 1. At the centre itself it is A, half the gain in dB.
    case 0: {
        const float g = A * w2 / (q * q);
        return A * std::sqrt(((A - w2) * (A - w2) + g) / ((1 - A * w2) * (1 - A * w2) + g));
    }
    // High shelf: the fraction of the low shelf turned upside down, so the full gain lies above
    // the centre and 1 below it.
    case 1: {
        const float g = A * w2 / (q * q);
        return A * std::sqrt(((1 - A * w2) * (1 - A * w2) + g) / ((A - w2) * (A - w2) + g));
    }
    // Peak: at the centre the (1 - w2) terms vanish and A * A remains, while far to either side
    // the result tends to 1.
    case 2: {
        const float h = w2 / (q * q);
        return std::sqrt((h * A * A + (1 - w2) * (1 - w2)) / (h / (A * A) + (1 - w2) * (1 - w2)));
    }
    // An unknown type counts as flat. A type parameter can deliver a number outside 0 to 2, and a
    // factor of 1 leaves the product of the bands as it is.
    default:
        return 1.0f;
    }
}

// Evaluates the band at each column frequency. Layout passes false because it updates every band
// first and then builds the curve once; with true, each band would trigger a rebuild while others
// still hold responses for the old width.
void Band::ComputeResponse(bool notify)
{
    mResponse.resize(mFrequencies.size());
    for (std::size_t i = 0; i < mFrequencies.size(); ++i)
        mResponse[i] = Magnitude(mType, mFrequencies[i], mFrequency, mGain, mQ);
    if (notify && mOwner != nullptr)
        mOwner->BandChanged(*this, mIndex);
}

// ------------------------------------------------------------------ widget

MultiBandEQ* MultiBandEQ::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    // Every number may name a GUI constant.
    const auto& constants = shared.mNumericConstants;
    const float freqMin = GetAttributeValue<float>("freq-mapping-min", node, style, 10.0f, constants, 1e30f);
    const float freqMax = GetAttributeValue<float>("freq-mapping-max", node, style, 30000.0f, constants, 1e30f);
    const float gainMin = GetAttributeValue<float>("gain-mapping-min", node, style, -15.0f, constants, 1e30f);
    const float gainMax = GetAttributeValue<float>("gain-mapping-max", node, style, 15.0f, constants, 1e30f);
    // Negated comparisons reject NaN together with zero and negative values. The axis is
    // logarithmic, so both ends must be above zero.
    if (!(freqMin > 0) || !(freqMax > 0))
        throw CException("In MultiBandEQ named " + title +
                             ": can not have negative values for minimum or maximum frequencies",
                         "MultiBandEQ", __LINE__);
    if (!(freqMin < freqMax))
        throw CException("In MultiBandEQ named " + title +
                             ": Minimum frequency must be stricly lower than maximum frequency",
                         "MultiBandEQ", __LINE__);
    if (!(gainMin < gainMax))
        throw CException("In MultiBandEQ named " + title + ": Minimum gain must be stricly lower than maximum gain",
                         "MultiBandEQ", __LINE__);
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(node, title, shared));
    // Held by a unique_ptr until the end, so the widget is destroyed if a later step throws, for
    // instance on an unknown band type. The caller takes over ownership from release().
    auto eq = std::make_unique<MultiBandEQ>(title, shared.mControllerGenerator, list, freqMin, freqMax, gainMin,
                                            gainMax);
    if (const XmlAttribute* a = node->first_attribute("grid-color"))
        eq->mGridColour = AColour::GetColourFromAttribute(a, shared).getARGB();
    eq->mLineThickness = GetAttributeValue<float>("line-thickness", node, style, 2.0f, constants, 1e30f);
    eq->mPrettyAlphaAmount = GetAttributeValue<float>("pretty-alpha-amount", node, style, 0.4f, constants, 1e30f);
    if (const XmlAttribute* a = FindAttribute("alpha-color", node, style))
        eq->mAlphaColour = AColour::GetColourFromAttribute(a, shared).getARGB();
    eq->mFreqInset = GetAttributeValue<float>("freq-padding", node, style, 0.0f, constants, 1e30f);
    eq->mMargin = static_cast<int>(eq->GetScaleFactor() * eq->mFreqInset);
    eq->mPointSize = GetAttributeValue<float>("point-size", node, style, 64.0f, constants, 1e30f);
    eq->mCircleThickness = GetAttributeValue<float>("circle-thickness", node, style, 2.0f, constants, 1e30f);
    eq->mCircleAlpha = GetAttributeValue<float>("circle-alpha", node, style, 0.6f, constants, 1e30f);
    // CreateBands applies mPointStyle to each point it makes, so anything that sets up the style
    // has to run before it.
    eq->DraggablePoint::Owner::InitFromXML(node, shared);
    eq->CreateBands(node, shared);
    return eq.release();
}

const std::vector<std::string>& MultiBandEQ::RoleNames()
{
    // The order must match kEditedBand and kScale, which index the slots. A static inside the
    // function is built on first use, so a call during the initialisation of another module's
    // globals is also fine.
    static const std::vector<std::string> names{"EditedBand", "Scale"};
    return names;
}

MultiBandEQ::MultiBandEQ(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const DeclarativeUI::ParamList& list, float freqMin, float freqMax, float gainMin,
                         float gainMax)
    : SmartComponent(name),
      IViewControlledWithParamList(generator, this, list.WithParamNames(RoleNames())),
      mFrequencyScale(MappingTools::FrequencyScale::FromRange(freqMin, freqMax)),
      mGainMapping(gainMin, gainMax, 1, 1.0f)
{
    RegisterSlot<void(const std::string&)>("SetPointsColor", [this](const std::string& text) { SetPointsColour(text); });
    RegisterSlot<void(const std::string&)>("SetAlphaColor", [this](const std::string& text) { SetAlphaColour(text); });
}

MultiBandEQ::~MultiBandEQ()
{
    // Points are detached from this component before they are destroyed, while both sides are
    // still intact.
    mBands.clear();
    for (auto& p : mPoints)
        removeChildComponent(p.get());
    mPoints.clear();
}

// Builds a band and a point for each "band" child, then loads the current parameter values. Bad
// input throws, and Create's unique_ptr cleans up what was built so far.
void MultiBandEQ::CreateBands(const XmlNode* node, SShared& shared)
{
    // Counts bands only, not all child nodes, so that it stays equal to the position in mBands and
    // mPoints. The point hands it back in its callbacks.
    std::size_t n = 0;
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        if (DeclarativeUI::NodeNameOf(child) != "band")
            continue;
        const DeclarativeUI::ParametersAttributes params =
            DeclarativeUI::GetParametersAttributes(child, GetName(), shared);
        const std::string type = shared.GetRequiredAttribute("type", child, nullptr, "multibandeq " + GetName());
        int typeCode = 0;
        if (type == "LowShelf")
            typeCode = 0;
        else if (type == "HiShelf")
            typeCode = 1;
        else if (type == "Peak")
            typeCode = 2;
        else
            throw CException("[MultiBandEQ] Unknown band type : " + type + ".", "MultiBandEQ", __LINE__);
        auto flag = [&](const char* name) {
            return GetBoolAttribute(name, child, nullptr, false, shared.mNumericConstants);
        };
        const std::vector<int32_t> ids32 = params.List();
        std::vector<std::string> names = params.titles;
        // Makes the names as long as the ids; an id without a title then matches no role.
        names.resize(ids32.size());
        mBands.push_back(std::make_unique<Band>(
            typeCode, this, n, GetGenerator(), std::vector<int>(ids32.begin(), ids32.end()), names,
            flag("default-freq-mapping"), flag("default-gain-mapping"), flag("default-q-mapping")));
        auto point = std::make_unique<DraggablePoint>(GetName() + std::to_string(n), this, static_cast<int>(n), 0, 0);
        point->ApplyPointStyle(mPointStyle);
        // Added without being made visible: PlacePoint shows the point once there is a layout and
        // the band is active.
        addChildComponent(*point);
        mPoints.push_back(std::move(point));
        ++n;
    }
    if (const int edited = GetOrderedId(kEditedBand); edited != -1) {
        const int values = GetParamNbValues(edited);
        // The parameter's value is turned into a band index, so a different count would leave
        // bands that cannot be chosen or values that choose nothing.
        if (values != static_cast<int>(mBands.size()))
            throw CException("multibandeq " + GetName() + ": the number of bands (" + std::to_string(mBands.size()) +
                                 ") must match the number of values in the EditedBand param (" +
                                 std::to_string(values) + ").",
                             "MultiBandEQ", __LINE__);
    }
    // Pulls the starting value of each bound parameter. No columns exist yet, so the resulting
    // BandChanged calls return at once and the first layout does the drawing work.
    for (auto& band : mBands)
        for (int r = 0; r < static_cast<int>(Band::kRoleCount); ++r)
            if (const int id = band->RoleId(static_cast<Band::Role>(r)); id != -1)
                band->UpdateViewFromModel(id);
}

// Rebuilds everything that depends on the size: column frequencies, grid lines, band responses,
// curve and point positions. The order matters, since the curve needs the responses and the
// responses need the frequencies.
void MultiBandEQ::UpdateChildrenBounds()
{
    const float scale = GetScaleFactor();
    mMargin = static_cast<int>(scale * mFreqInset);
    const int columns = std::max(0, getWidth() - 2 * mMargin);
    mGridColumns.clear();
    mDecadeColumns.clear();
    // Fewer than two columns leave nothing to place on the axis.
    if (columns < 2) {
        // With one column the span below would be 0 and the axis position 0/0. Emptying the
        // frequencies makes HasColumns false, which also switches off painting and dragging.
        mFrequencies.clear();
        mCurve.clear();
        for (auto& band : mBands) {
            band->SetFrequencies(mFrequencies);
            band->ComputeResponse(false);
        }
        for (auto& p : mPoints)
            p->setVisible(false);
        return;
    }
    mFrequencies.assign(static_cast<std::size_t>(columns), 0.0f);
    mCurve.assign(static_cast<std::size_t>(columns), 0.0f);
    const int size = static_cast<int>(scale * mPointSize);
    for (auto& p : mPoints) {
        // setSize keeps the top left corner, so the centre is saved before and restored after it.
        const juce::Point<int> c = p->GetCentre();
        p->setSize(size, size);
        p->SetCentre(static_cast<float>(c.x), static_cast<float>(c.y));
        p->mBorderThickness = mCircleThickness;
        p->mRingAlphaFactor = mCircleAlpha;
    }
    double previous = 10, step = 10;
    // The last column must land exactly on 1.0: width 400 with margin 10 gives columns 0 to 379
    // and a span of 379.
    const double span = static_cast<double>(getWidth() - 1 - 2 * mMargin);
    for (int s = 0; s < columns; ++s) {
        const double f = mFrequencyScale.NormalizedToFrequency(s / span);
        mFrequencies[static_cast<std::size_t>(s)] = static_cast<float>(f);
        // A grid line belongs where the frequency passes a multiple of step. From 99.6 to 100.3
        // with step 10 the floor goes from 9 to 10, and as 100.3 / 10 is at least 10 the column
        // also starts a decade. The step then becomes 100, so the next line is at 200.
        if (std::floor(f / step) != std::floor(previous / step)) {
            const uint64_t x = static_cast<uint64_t>(s + mMargin);
            mGridColumns.push_back(x);
            if (f / step >= 10) {
                mDecadeColumns.push_back(x);
                step *= 10;
            }
        }
        previous = f;
    }
    for (auto& band : mBands) {
        band->SetFrequencies(mFrequencies);
        band->ComputeResponse(false);
    }
    ComputeCurve();
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        PlacePoint(i);
}

// Multiplies the linear magnitudes of the active bands, which equals adding their dB values, then
// converts the result in place. Afterwards mCurve holds pixel heights and not gains, so each
// rebuild starts again from 1.
void MultiBandEQ::ComputeCurve()
{
    std::fill(mCurve.begin(), mCurve.end(), 1.0f);
    for (const auto& band : mBands) {
        if (!band->mActive)
            continue;
        const std::vector<float>& r = band->GetResponse();
        for (std::size_t i = 0; i < mCurve.size() && i < r.size(); ++i)
            mCurve[i] *= r[i];
    }
    const float lo = mGainMapping.min, hi = mGainMapping.max;
    const float h = static_cast<float>(getHeight() - 1);
    // The lower limit of 0.000001, or -120 dB, keeps log10 away from zero. For a range of -15 to
    // 15 dB and a height of 301, a product of 1 gives (1 - 15/30) * 300 = 150. Heights outside the
    // widget are left as they are.
    for (float& c : mCurve)
        c = (1.0f - (20.0f * std::log10(std::max(c, 0.000001f)) - lo) / (hi - lo)) * h;
}

void MultiBandEQ::PlacePoint(std::size_t index)
{
    if (index >= mBands.size() || index >= mPoints.size())
        return;
    const Band& band = *mBands[index];
    DraggablePoint& p = *mPoints[index];
    // The point of an inactive band is hidden and keeps its old position until the band becomes
    // active and is placed again.
    p.setVisible(band.mActive && HasColumns());
    if (!band.mActive)
        return;
    const double lo = mFrequencyScale.minimum, hi = mFrequencyScale.maximum;
    // A band's own range may be wider than the axis, so its point is held at the edge. On an axis
    // from 20 to 20000 Hz, 200 Hz lies at 1/3 of the width.
    const double f = std::clamp(static_cast<double>(band.mFrequency), lo, hi);
    const double xf = std::clamp((std::log10(f) - std::log10(lo)) / (std::log10(hi) - std::log10(lo)), 0.0, 1.0);
    const float gLo = mGainMapping.min, gHi = mGainMapping.max;
    p.SetCentre(static_cast<float>((getWidth() - 1 - 2 * mMargin) * xf + mMargin),
                (1.0f - (band.mGain - gLo) / (gHi - gLo)) * static_cast<float>(getHeight() - 1));
}

void MultiBandEQ::UpdateSelectedPoint()
{
    const int edited = GetOrderedId(kEditedBand);
    if (edited == -1)
        return;
    IParameterController* c = GetParameterController(edited);
    // At least 1, so that the clamp below keeps its bounds in order. With 4 values, 0.5 selects
    // band 2, and 1.0 gives 4, clamped to 3.
    const int n = std::max(1, c->GetNbValues());
    const int k = std::clamp(static_cast<int>(c->GetValue() * static_cast<float>(n)), 0, n - 1);
    for (std::size_t i = 0; i < mPoints.size(); ++i) {
        const bool circled = static_cast<int>(i) == k;
        if (mPoints[i]->mRing != circled) {
            mPoints[i]->mRing = circled;
            mPoints[i]->repaint();
        }
    }
}

void MultiBandEQ::UpdateViewFromModel(int paramId)
{
    if (paramId == -1)
        return;
    if (paramId == GetOrderedId(kEditedBand))
        UpdateSelectedPoint();
    else if (paramId == GetOrderedId(kScale))
        repaint();
}

// One band affects every column, so the whole product is rebuilt, but only that band's point has
// to move. Before a layout nothing is done, because UpdateChildrenBounds recomputes it all.
void MultiBandEQ::BandChanged(Band&, std::size_t index)
{
    if (!HasColumns())
        return;
    ComputeCurve();
    PlacePoint(index);
    repaint();
}

void MultiBandEQ::PointDragged(DraggablePoint*, int index, juce::Point<int> centre, const juce::MouseEvent& e)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mBands.size() || !HasColumns())
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    if (e.mods.isLeftButtonDown()) {
        const int n = static_cast<int>(mFrequencies.size());
        // The frequency is taken from the column under the point, so a drag moves in steps of one
        // pixel and cannot leave the axis.
        const int column = std::clamp(std::clamp(centre.x, 0, getWidth() - 1) - mMargin, 0, n - 1);
        const float y = static_cast<float>(std::clamp(centre.y, 0, getHeight() - 1));
        band.SetFrequencyAndGain(mFrequencies[static_cast<std::size_t>(column)],
                                 mGainMapping.ToPlain(1.0f - y / static_cast<float>(getHeight() - 1)));
    } else if (e.mods.isRightButtonDown()) {
        // Measured from the previous event, so the steps add up over the drag. 60 pixels change
        // the normalised Q by 0.1, and the direction flips for a band that cuts.
        const float d = e.position.y - mLastDragY;
        mLastDragY = e.position.y;
        band.ChangeQ(band.mGain < 0 ? -d / 600.0f : d / 600.0f);
    }
}

void MultiBandEQ::PointPressed(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent& e)
{
    // Sets the starting height for a right drag; without it the first step would be measured from
    // where an earlier drag ended.
    if (e.mods.isRightButtonDown())
        mLastDragY = e.position.y;
    if (const int edited = GetOrderedId(kEditedBand); edited != -1) {
        SetParamDiscreteIndex(edited, index, false);
        UpdateSelectedPoint();
    }
}

void MultiBandEQ::PointDoubleClicked(DraggablePoint*, int index, const juce::MouseEvent&)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mBands.size())
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    // Goes through the normal edit path, so the gain is limited to the band's range, written to
    // its parameter and redrawn.
    band.SetFrequencyAndGain(band.mFrequency, 0.0f);
}

void MultiBandEQ::PointWheelMoved(DraggablePoint*, int index, const juce::MouseEvent&,
                                  const juce::MouseWheelDetails& wheel)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mBands.size())
        return;
    Band& band = *mBands[static_cast<std::size_t>(index)];
    // Combines the sign of the gain with the wheel's reversed flag. At +3 dB a deltaY of 0.1
    // raises the normalised Q by 0.1; with a reversed wheel it lowers it by the same amount.
    const bool positive = wheel.isReversed ? band.mGain < 0 : band.mGain >= 0;
    band.ChangeQ(positive ? wheel.deltaY : -wheel.deltaY);
}

void MultiBandEQ::SetPointsColour(const std::string& text)
{
    const std::optional<uint32_t> colour = ReadHexColour(text);
    if (!colour) {
        LogWarning("gui", "multibandeq " + GetName() + ": SetPointsColor needs a hexadecimal colour, got \"" +
                                 text + "\"");
        return;
    }
    // The shared style is updated along with the points already made, so the two agree.
    mPointStyle.colour = *colour;
    for (auto& p : mPoints)
        if (p->mColour != *colour) {
            p->mColour = *colour;
            p->repaint();
        }
}

void MultiBandEQ::SetAlphaColour(const std::string& text)
{
    const std::optional<uint32_t> colour = ReadHexColour(text);
    if (!colour) {
        LogWarning("gui", "multibandeq " + GetName() + ": SetAlphaColor needs a hexadecimal colour, got \"" +
                                 text + "\"");
        return;
    }
    // The value 00FFFFFF is special: PaintContent reads it as a request to use the foreground
    // colour.
    mAlphaColour = *colour;
    repaint();
}

void MultiBandEQ::PaintContent(juce::Graphics& g)
{
    if (!HasColumns())
        return;
    const float h = static_cast<float>(getHeight()), w = static_cast<float>(getWidth());
    const int m = mMargin;
    const std::size_t N = mCurve.size();
    const float mid = h * 0.5f;
    float s = 1.0f;
    if (const int scale = GetOrderedId(kScale); scale != -1)
        s = GetParameterController(scale)->GetValue();
    // Stretches heights around the middle line by the scale parameter: with a middle of 150 and a
    // scale of 0.5, height 50 is drawn at 100. A scale of 0 gives a straight line.
    auto yOf = [&](float v) { return (v - mid) * s + mid; };
    juce::Graphics::ScopedSaveState state(g);
    // Keeps the margins unpainted. The saved state puts the caller's clip region back on return.
    g.reduceClipRegion(m, 0, getWidth() - 2 * m, getHeight());
    g.setColour(GetBackground().GetColour());
    g.fillRect(getLocalBounds());
    const juce::Colour grid(mGridColour);
    g.setColour(grid);
    g.fillRect(0.0f, mid - 1, w, 2.0f);
    juce::Path curve;
    // The curve runs level from the widget's edge to the first column, and likewise at the right
    // end, so the filled area reaches both sides.
    curve.startNewSubPath(0, yOf(mCurve[0]));
    curve.lineTo(static_cast<float>(m), yOf(mCurve[0]));
    std::size_t decade = 0, column = 0;
    // Half the grid's alpha, rounded: 255 gives 128.
    const juce::Colour halfGrid =
        grid.withAlpha(static_cast<uint8_t>(std::min(255L, std::lround(grid.getAlpha() / 2.0))));
    for (std::size_t i = 1; i < N; ++i) {
        const uint64_t x = i + static_cast<uint64_t>(m);
        // Both lists are in ascending order, so one index for each moves along with x. This loop
        // passes over a line lying in the first column, which the loop over i does not visit.
        while (column < mGridColumns.size() && mGridColumns[column] < x)
            ++column;
        while (decade < mDecadeColumns.size() && mDecadeColumns[decade] < x)
            ++decade;
        if (decade < mDecadeColumns.size() && mDecadeColumns[decade] == x) {
            g.setColour(grid);
            g.fillRect(static_cast<int>(x), 0, 1, getHeight());
            // A decade column is in both lists, so both indices advance; otherwise the fainter
            // line's entry would still be pending.
            ++decade;
            if (column < mGridColumns.size() && mGridColumns[column] == x)
                ++column;
        } else if (column < mGridColumns.size() && mGridColumns[column] == x) {
            g.setColour(halfGrid);
            g.fillRect(static_cast<int>(x), 0, 1, getHeight());
            ++column;
        }
        curve.lineTo(static_cast<float>(x), yOf(mCurve[i]));
    }
    curve.lineTo(w, yOf(mCurve[N - 1]));
    juce::Path area(curve);
    // Closes a copy of the curve along the middle line, so boosts are filled from above it and
    // cuts from below.
    area.lineTo(w, mid);
    area.lineTo(0, mid);
    area.closeSubPath();
    const juce::Colour d = mAlphaColour == 0x00FFFFFFu ? GetForeground().GetColour() : juce::Colour(mAlphaColour);
    juce::ColourGradient gradient(d.withAlpha(AlphaOf(mPrettyAlphaAmount)), 0, 0,
                                  d.withAlpha(AlphaOf(mPrettyAlphaAmount)), 0, h, false);
    // Fully transparent at half height, so the fill is strongest at the top and bottom edges and
    // fades out towards the middle line.
    gradient.addColour(0.5, d.withAlpha(static_cast<uint8_t>(0)));
    g.setGradientFill(gradient);
    g.fillPath(area);
    // Stroked after the fill, so the line lies on top of it.
    g.setColour(GetForeground().GetColour());
    g.strokePath(curve, juce::PathStrokeType(mLineThickness * GetScaleFactor(), juce::PathStrokeType::mitered,
                                             juce::PathStrokeType::butt));
}

namespace {
// The screen's role list is built when the module loads.
[[maybe_unused]] const bool kMultiBandEQNamesBuilt = (MultiBandEQ::RoleNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
