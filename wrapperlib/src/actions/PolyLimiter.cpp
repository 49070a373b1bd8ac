/*
 * Limits the voices of one slot by deriving effective poly and unison values beside the stored
 * parameter values, which the limiting leaves as they are. Create reads settings per product, in a
 * single and a multi variant, and SetInstrument picks one, binds its parameters and writes its
 * presets. Later changes arrive in OnParamChanged, which reruns ApplyLimits or, for the output
 * parameter, only updates the display. ApplyLimits stores the effective values first and then
 * resends the affected parameters, so a reader of GetEffectiveValue sees the new limit. Voice
 * counts come from tables built out of item texts when a parameter is bound.
 */
#include "wrapperlib/actions/PolyLimiter.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

namespace {

constexpr const char* kPolyLimiterSource = "wrapperlib/src/actions/PolyLimiter";
constexpr uint32_t kLastProductId = 110;

std::string Lower(std::string text)
{
    // The unsigned char argument matters: std::tolower is undefined for negative values other than
    // EOF, which plain char can hold for non-ASCII text.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string TextAttribute(ActionReading::SShared& context, const XmlNode* node, const char* name)
{
    std::string out;
    ActionReading::OptionalText(context, node, name, out);
    return out;
}

// The single/multi rule of a numeric attribute: both suffixed forms, else
// the plain form for both; one suffixed form alone fails.
template <class T>
void ReadSingleMultiAttribute(ActionReading::SShared& context, const XmlNode* node, const std::string& name,
                              const std::string& instrument, bool required, T& single, T& multi)
{
    const std::string singleName = name + "_single";
    const std::string multiName = name + "_multi";
    constexpr T kMax = std::numeric_limits<T>::max();
    const auto s = JuceKorvaneLib::GetOptionalAttributeValue<T>(singleName, node, nullptr, context.mNumericConstants,
                                                               kMax);
    const auto m = JuceKorvaneLib::GetOptionalAttributeValue<T>(multiName, node, nullptr, context.mNumericConstants,
                                                               kMax);
    if (s && m)
    {
        single = *s;
        multi = *m;
        return;
    }
    if (s || m)
        throw CException("PolyLimiter: " + instrument + ": " + (s ? multiName : singleName) + " required if you have " +
                             (s ? singleName : multiName),
                         kPolyLimiterSource, __LINE__);
    T value = single;
    // The required flag matters only for this plain form. An optional attribute that is absent
    // falls back to T{}, and for max_voices, budget and max_allowed_cpu a zero means that no limit
    // is applied or written.
    if (required)
        value = JuceKorvaneLib::GetRequiredAttributeValue<T>(name, node, nullptr, context.mNumericConstants,
                                                             std::string_view(), kMax);
    else
        value = JuceKorvaneLib::GetAttributeValue<T>(name, node, nullptr, T{}, context.mNumericConstants, kMax);
    single = value;
    multi = value;
}

// The highest index whose count does not exceed the limit; 0 when none.
std::size_t HighestWithin(const std::vector<int32_t>& table, int32_t limit)
{
    // The whole table is scanned, so it need not be sorted; the last fitting index wins. For {1,
    // 2, 4, 8} and limit 5 the result is 2. A result of 0 can also mean that nothing fits.
    std::size_t best = 0;
    for (std::size_t j = 0; j < table.size(); ++j)
        if (table[j] <= limit)
            best = j;
    return best;
}

// NaN on either side counts as no difference, so it triggers no resend or display write.
bool Differs(float a, float b)
{
    return !(std::isnan(a) || std::isnan(b)) && a != b;
}

} // namespace

PolyLimiter::PolyLimiter(uint32_t slotId, SettingsMap settings, IActionController* controller,
                         const std::string& displayParamName)
    : IParamAction(controller), mSlotId(slotId), mSettings(std::move(settings))
{
    if (mController == nullptr)
        return;
    // The source id must exist before any write, since OnParamChanged uses it to ignore the
    // limiter's own changes.
    mSourceId = mController->TakeActionSourceId();
    // The display parameter is looked up in slot 0, whatever slot is limited, and is not listened
    // to because the limiter only writes it.
    BindParam(0, displayParamName, mDisplay, mDisplayTable, false, false);
}

// The controller was given this object as a listener, so the bound parameters are unregistered
// before it goes away.
PolyLimiter::~PolyLimiter()
{
    UnbindAll();
}

std::unique_ptr<PolyLimiter> PolyLimiter::Create(const XmlNode* node, uint32_t defaultSlot,
                                                 IActionController* controller, ActionReading::SShared& context)
{
    const uint32_t slotId = JuceKorvaneLib::GetAttributeValue<uint32_t>("slot_id", node, nullptr, defaultSlot,
                                                                        context.mNumericConstants, 0xFFFFFFFFu);
    const std::string display = TextAttribute(context, node, "poly_display_param");
    SettingsMap settings;
    JuceKorvaneLib::DeclarativeUI::ParseMacroNode(
        node, context, "instrument",
        [&](const XmlNode* child) {
            const std::string name = context.GetRequiredAttribute("name", child, nullptr, std::string_view());
            uint32_t product = 0;
            // Product ids are tried from 1 and the first matching display name wins. Zero stands
            // for not found, which is also where an empty name ends up.
            for (uint32_t id = 1; id <= kLastProductId && product == 0 && !name.empty(); ++id)
                if (JuceKorvaneLib::GetProductDisplayName(id, true) == name)
                    product = id;
            if (product == 0)
                throw CException("poly_limiter: Unknown instrument \"" + name + "\".", kPolyLimiterSource, __LINE__);
            auto& entry = settings[product];
            PolyLimiterSettings& single = entry[0];
            PolyLimiterSettings& multi = entry[1];
            single.polyParam = TextAttribute(context, child, "poly_param");
            single.polyOnParam = TextAttribute(context, child, "poly_on_param");
            single.polyOnInverted = false;
            // poly_off_param is read only when poly_on_param is empty. It then fills the same
            // field, with the inverted flag telling ShowVoices that a high value means off.
            if (single.polyOnParam.empty())
            {
                const std::string off = TextAttribute(context, child, "poly_off_param");
                if (!off.empty())
                {
                    single.polyOnParam = off;
                    single.polyOnInverted = true;
                }
            }
            single.unisonParam = TextAttribute(context, child, "unison_param");
            single.unisonOnParam = TextAttribute(context, child, "unison_on_param");
            single.outputParam = TextAttribute(context, child, "output_poly_param");
            // Parameter names are shared by both variants; only the limits and the scaled preset
            // values below can differ between single and multi.
            multi.polyParam = single.polyParam;
            multi.polyOnParam = single.polyOnParam;
            multi.unisonParam = single.unisonParam;
            multi.unisonOnParam = single.unisonOnParam;
            multi.outputParam = single.outputParam;
            multi.maxVoices = single.maxVoices;
            multi.budget = single.budget;
            multi.maxAllowedCpu = single.maxAllowedCpu;
            multi.polyOnInverted = single.polyOnInverted;
            multi.presetParams = single.presetParams;
            ReadSingleMultiAttribute<int32_t>(context, child, "max_voices", name, false, single.maxVoices,
                                              multi.maxVoices);
            ReadSingleMultiAttribute<int32_t>(context, child, "budget", name, false, single.budget, multi.budget);
            ReadSingleMultiAttribute<float>(context, child, "max_allowed_cpu", name, false, single.maxAllowedCpu,
                                            multi.maxAllowedCpu);
            JuceKorvaneLib::DeclarativeUI::ParseMacroNode(
                child, context, "param",
                [&](const XmlNode* param) {
                    const std::string paramName =
                        context.GetRequiredAttribute("name", param, nullptr, std::string_view());
                    float s = 0.0f;
                    float m = 0.0f;
                    ReadSingleMultiAttribute<float>(context, param, "scaled_value", name, true, s, m);
                    single.presetParams.push_back({paramName, s});
                    multi.presetParams.push_back({paramName, m});
                },
                0);
        },
        0);
    return std::make_unique<PolyLimiter>(slotId, std::move(settings), controller, display);
}

// Turns an item's text into a voice count. "Mono" and "Legato" give 1, "8 Voices" gives 8 from its
// first run of digits, and a text with neither uses the engine value plus one, so engine value 3
// means 4 voices.
int32_t PolyLimiter::VoiceCount(const std::string& itemText, int32_t engineValue)
{
    const std::string lower = Lower(itemText);
    if (lower.find("mono") != std::string::npos || lower.find("legato") != std::string::npos)
        return 1;
    // The first digit is searched for anywhere, so text in front of the number does not matter.
    const auto digit = std::find_if(itemText.begin(), itemText.end(),
                                    [](unsigned char c) { return std::isdigit(c) != 0; });
    if (digit != itemText.end())
    {
        int64_t value = 0;
        // The sum is done in 64 bits and capped at each digit, so a long digit run saturates at
        // INT32_MAX instead of overflowing.
        for (auto it = digit; it != itemText.end() && std::isdigit(static_cast<unsigned char>(*it)) != 0; ++it)
            value = std::min<int64_t>(value * 10 + (*it - '0'), INT32_MAX);
        return static_cast<int32_t>(value);
    }
    return engineValue + 1;
}

// Resolves a name against the instrument now in the slot and shifts the local id into that slot's
// id range. An empty or unknown name gives nullopt, which callers treat as an optional parameter
// left out. It needs a controller.
std::optional<uint32_t> PolyLimiter::LookUp(uint32_t slot, const std::string& name)
{
    if (name.empty())
        return std::nullopt;
    const std::optional<uint32_t> local =
        mController->GetLocalParamIdFromName(mController->GetSlotInstrumentId(slot), name);
    if (!local)
        return std::nullopt;
    return *local + slot * kSlotIdStride;
}

// Binds a discrete parameter and fills its table with one voice count per item, so a table index
// is also an item index. On a missing or unsuitable parameter the binding stays unbound and the
// table empty; bound therefore implies a non-empty table.
void PolyLimiter::BindParam(uint32_t slot, const std::string& name, Binding& binding, std::vector<int32_t>& table,
                            bool internalOnly, bool registerListener)
{
    binding.bound = false;
    table.clear();
    const std::optional<uint32_t> id = LookUp(slot, name);
    if (!id)
        return;
    // The internal-only rule is enforced for slot 0 alone, and before registering, so a rejected
    // parameter is never listened to.
    if (internalOnly && slot == 0 && !IsInternalParamId(*id))
        throw CException("PolyLimiter must be used with internal parameters only param:" + name, kPolyLimiterSource, __LINE__);
    binding.id = *id;
    if (registerListener)
        mController->RegisterForAction(*id, this);
    const ParamDescriptor& d = mController->GetParamDescriptor(*id);
    const ItemList& items = d.GetItemList();
    // A discrete parameter without items has no voice count to give.
    if (!d.mIsDiscrete || items.mNames.empty())
    {
        KLOG("parameters", kLogError, "PolyLimiter : parameter ", name, " in slot ", slot, " should be discrete");
        return;
    }
    for (std::size_t i = 0; i < items.mNames.size(); ++i)
    {
        // Items without a processor value of their own use their index instead.
        const int32_t engine =
            i < items.mProcessorValues.size() ? items.mProcessorValues[i] : static_cast<int32_t>(i);
        table.push_back(VoiceCount(items.mNames[i], engine));
    }
    binding.bound = true;
}

// On/off parameters are read against 0.5, so unlike BindParam this needs no item table and does
// not require a discrete parameter.
void PolyLimiter::BindSwitch(uint32_t slot, const std::string& name, Binding& binding)
{
    binding.bound = false;
    if (const std::optional<uint32_t> id = LookUp(slot, name))
    {
        mController->RegisterForAction(*id, this);
        binding.id = *id;
        binding.bound = true;
    }
}

void PolyLimiter::UnbindAll()
{
    // mDisplay is left out on purpose: it was never registered, and it stays bound when the
    // instrument changes.
    for (Binding* b : {&mPoly, &mPolyOn, &mUnison, &mUnisonOn, &mOutput})
    {
        if (b->bound && mController != nullptr)
            mController->UnregisterForAction(b->id, this);
        b->bound = false;
    }
}

float PolyLimiter::CurrentValue(uint32_t id)
{
    return mController->GetFloatParamValue(id);
}

// Does nothing when the controller has no such reserved parameter for this slot.
void PolyLimiter::SetReserved(uint32_t kind, float value)
{
    if (const std::optional<uint32_t> id = mController->GetReservedInternalParamId(kind, mSlotId))
        ActionUtils::SetFloat(*mController, mSourceId, *id, value);
}

void PolyLimiter::SetInstrument(uint32_t productId, bool multi)
{
    if (mController == nullptr)
        return;
    // Old bindings go first, even for product 0, so an emptied slot stops reacting to the previous
    // instrument's parameters.
    UnbindAll();
    if (productId == 0)
        return;
    const auto it = mSettings.find(productId);
    if (it != mSettings.end())
    {
        const PolyLimiterSettings& s = it->second[multi ? 1 : 0];
        BindParam(mSlotId, s.polyParam, mPoly, mPolyTable, true, true);
        BindParam(mSlotId, s.unisonParam, mUnison, mUnisonTable, false, true);
        BindSwitch(mSlotId, s.polyOnParam, mPolyOn);
        mPolyOnInverted = s.polyOnInverted;
        BindSwitch(mSlotId, s.unisonOnParam, mUnisonOn);
        if (!s.outputParam.empty())
            BindParam(mSlotId, s.outputParam, mOutput, mOutputTable, false, true);
        else
        {
            mOutput.bound = false;
            mOutputTable.clear();
        }
        mMaxVoices = s.maxVoices;
        // Preset values are written before the limits are computed. These writes carry mSourceId
        // and are ignored by OnParamChanged, so the ApplyLimits call further down is what takes
        // them into account.
        for (const ScaledParamValue& p : s.presetParams)
        {
            const std::optional<uint32_t> id = LookUp(mSlotId, p.name);
            if (!id)
                continue;
            const ParamDescriptor& d = mController->GetParamDescriptor(*id);
            const uint64_t items = ActionUtils::ItemCount(d);
            float normalized = d.mMapping.ToNormalized(p.value);
            // For a discrete parameter the scaled value is an item index: 3 of 7 items becomes 3 /
            // 6 = 0.5. Parameters of other kinds use their own mapping.
            if (d.mIsDiscrete)
                normalized = items <= 1 ? 0.0f : std::trunc(p.value) / static_cast<float>(items - 1);
            ActionUtils::SetFloat(*mController, mSourceId, *id, normalized);
        }
        if (s.budget > 0)
            SetReserved(kReservedPolyBudget, static_cast<float>(s.budget) * 0.001f);
        // The percentage is capped at 100 and stored as a fraction: 80 gives 0.8 and 250 gives
        // 1.0.
        if (s.maxAllowedCpu > 0.0f)
            SetReserved(kReservedPolyMaxAllowedCpu, std::min(s.maxAllowedCpu, 100.0f) * 0.01f);
    }
    if (mPoly.bound)
    {
        // -1 lies outside the normalized range, so ApplyLimits sees a change and resends the poly
        // parameter even if the new value equals the old one.
        mEffectivePoly = -1.0f;
        ApplyLimits();
    }
    else
    {
        // With no poly parameter to restrict, the maximum itself goes to the reserved parameter:
        // 16 voices become 0.03125.
        SetReserved(kReservedPolyLimiter, static_cast<float>(mMaxVoices) * 0.001953125f);
        if (!mOutput.bound)
            ShowVoices(mMaxVoices);
    }
}

// Answers only for bound poly, unison and unison-on parameters; for other ids nullopt tells the
// caller that no limited value exists.
std::optional<float> PolyLimiter::GetEffectiveValue(uint32_t id) const
{
    if (mPoly.bound && mPoly.id == id)
        return mEffectivePoly;
    if (mUnison.bound && mUnison.id == id)
        return mEffectiveUnison;
    if (mUnisonOn.bound && mUnisonOn.id == id)
        return mEffectiveUnisonOn;
    return std::nullopt;
}

std::vector<std::pair<uint32_t, float>> PolyLimiter::GetEffectiveValues() const
{
    std::vector<std::pair<uint32_t, float>> values;
    if (mPoly.bound)
        values.emplace_back(mPoly.id, mEffectivePoly);
    if (mUnison.bound)
        values.emplace_back(mUnison.id, mEffectiveUnison);
    if (mUnisonOn.bound)
        values.emplace_back(mUnisonOn.id, mEffectiveUnisonOn);
    return values;
}

// Unison is settled first because its voice count divides what is left for poly. The stored values
// are read afresh on each run, so raising the limit or lowering unison brings the wanted poly
// setting back.
void PolyLimiter::ApplyLimits()
{
    if (!mPoly.bound || mPolyTable.empty())
        return;
    const float p = CurrentValue(mPoly.id);
    const uint64_t np = mPolyTable.size();
    int32_t polyVoices = mPolyTable[ActionUtils::ItemIndex(p, np)];
    // Without a switch, unison counts as on.
    bool unisonOn = true;
    if (mUnisonOn.bound)
        unisonOn = CurrentValue(mUnisonOn.id) >= 0.5f;
    int32_t unisonVoices = 1;
    if (mUnison.bound && !mUnisonTable.empty())
    {
        // The old effective values are kept so that only real changes are resent below.
        const float previousOn = mEffectiveUnisonOn;
        const float previousUnison = mEffectiveUnison;
        mEffectiveUnisonOn = unisonOn ? 1.0f : 0.0f;
        const float u = CurrentValue(mUnison.id);
        mEffectiveUnison = u;
        if (unisonOn)
        {
            const uint64_t nu = mUnisonTable.size();
            unisonVoices = mUnisonTable[ActionUtils::ItemIndex(u, nu)];
            if (mMaxVoices > 0 && unisonVoices > mMaxVoices)
            {
                // If even the first unison item exceeds the maximum, no choice of item is sure to
                // help, so unison is treated as off, provided there is a switch to report that
                // through.
                if (mUnisonTable[0] > mMaxVoices && mUnisonOn.bound)
                {
                    mEffectiveUnisonOn = 0.0f;
                    unisonVoices = 1;
                }
                else
                    mEffectiveUnison = ActionUtils::ItemToNormalized(HighestWithin(mUnisonTable, mMaxVoices), nu);
            }
        }
        if (Differs(mEffectiveUnison, previousUnison))
            ResendParam(mUnison.id);
        if (mUnisonOn.bound && Differs(mEffectiveUnisonOn, previousOn))
            ResendParam(mUnisonOn.id);
    }
    float candidate = p;
    if (mMaxVoices > 0)
    {
        // Integer division rounds down: a maximum of 16 with unison 5 allows 3 poly voices. Once
        // unison uses up the maximum, one poly voice still remains.
        const int32_t allowed = unisonVoices < mMaxVoices ? mMaxVoices / unisonVoices : 1;
        if (polyVoices > allowed)
        {
            // When only one voice is allowed, the first item is taken directly.
            const std::size_t j = allowed > 1 ? HighestWithin(mPolyTable, allowed) : 0;
            polyVoices = mPolyTable[j];
            candidate = ActionUtils::ItemToNormalized(j, np);
        }
    }
    const float previous = mEffectivePoly;
    // The new value is stored before resending, so code that asks for it during the resend does
    // not get the old one.
    mEffectivePoly = candidate;
    if (Differs(mEffectivePoly, previous))
        ResendParam(mPoly.id);
    // A bound output parameter takes over the display through OnParamChanged.
    if (!mOutput.bound)
        ShowVoices(polyVoices);
}

// Shows the highest display item that does not exceed the count: with items 1, 2, 4 and 8, a count
// of 6 shows 4. While poly is switched off the count is 1.
void PolyLimiter::ShowVoices(int32_t count)
{
    if (!mDisplay.bound || mDisplayTable.empty())
        return;
    if (mPolyOn.bound)
    {
        const bool high = CurrentValue(mPolyOn.id) >= 0.5f;
        const bool on = mPolyOnInverted ? !high : high;
        if (!on)
            count = 1;
    }
    const float target = ActionUtils::ItemToNormalized(HighestWithin(mDisplayTable, count), mDisplayTable.size());
    // Writing only on a difference avoids needless parameter changes, as this runs after every
    // limit calculation.
    if (Differs(mController->GetFloatParamValue(mDisplay.id), target))
        ActionUtils::SetFloat(*mController, mSourceId, mDisplay.id, target);
}

// Sends the stored value again, not the limited one, so the user's setting survives; the limited
// value is read through GetEffectiveValue.
void PolyLimiter::ResendParam(uint32_t id)
{
    ActionUtils::SetFloat(*mController, mSourceId, id, mController->GetFloatParamValue(id));
}

void PolyLimiter::OnParamChanged(uint32_t id, const ParamValue& value, int32_t source)
{
    // Dropping its own writes keeps ResendParam from leading back into ApplyLimits without end.
    if (mController == nullptr || source == mSourceId)
        return;
    if (mOutput.bound && id == mOutput.id)
    {
        if (!mOutputTable.empty())
        {
            const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
            ShowVoices(mOutputTable[ActionUtils::ItemIndex(v, mOutputTable.size())]);
        }
        return;
    }
    // Every other registered parameter affects the result, so the limits are recomputed from the
    // stored values and the passed one is not used.
    ApplyLimits();
}

// Takes ownership either way: a limiter for a slot beyond the table is logged and destroyed on
// return, and storing into an occupied slot destroys the one already there.
bool PolyLimiterTable::Store(std::unique_ptr<PolyLimiter> limiter, uint32_t slotId)
{
    if (slotId >= mLimiters.size())
    {
        KLOG("description", kLogError, "PolyLimiter: slot_id ", slotId, " beyond the poly limiter table (size ",
             mLimiters.size(), "), limiter ignored");
        return false;
    }
    mLimiters[slotId] = std::move(limiter);
    return true;
}

} // namespace Korvane::WrapperLib
