/*
 * Presents one plug-in parameter to the VST3 host and to the frame at the same time, through two
 * base classes. The host side holds a normalized double between 0 and 1 and a ParameterInfo, while
 * the frame side works with float values and item names. Conversions split on mIsDiscrete: a
 * discrete parameter's plain value is an item index, a continuous one goes through the mapping.
 * Host edits enter through setNormalized, and values set by the frame arrive in OnValueSet, which
 * decides whether they count as a change.
 */
#include "wrapperlib/Params/VstParam.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "pluginterfaces/base/ustring.h"
#include "wrapperlib/Params/ParamValueText.h"

namespace Korvane::WrapperLib {

namespace {

// A String128 holds 128 characters, and one is needed for the terminating zero.
constexpr int kMaxChars = 127;

// A free function because its result is passed to the base class constructor, before any member
// exists. The step count is one less than the number of items, so 5 items give 4; 0 tells the host
// that the parameter is continuous.
Steinberg::Vst::ParameterInfo MakeInfo(int32_t id, const std::string& displayName, const std::string& unit,
                                       float defaultValue, uint32_t hostFlags, uint64_t itemCount,
                                       Steinberg::Vst::UnitID unitId)
{
    Steinberg::Vst::ParameterInfo info{};
    info.id = static_cast<Steinberg::Vst::ParamID>(id);
    CopyToString128(displayName, info.title);
    CopyToString128(displayName, info.shortTitle);
    CopyToString128(VstParam::UnitLabel(unit), info.units);
    info.stepCount = itemCount > 0 ? static_cast<Steinberg::int32>(itemCount - 1) : 0;
    info.defaultNormalizedValue = defaultValue;
    info.unitId = unitId;
    info.flags = static_cast<Steinberg::int32>(hostFlags);
    return info;
}

std::size_t Length16(const Steinberg::Vst::TChar* text)
{
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

} // namespace

// Longer text is cut at 127 bytes. The cast through unsigned char keeps bytes above 127 from being
// sign-extended into unrelated characters.
void CopyToString128(const std::string& text, Steinberg::Vst::String128 out)
{
    const std::size_t n = std::min<std::size_t>(text.size(), kMaxChars);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = static_cast<Steinberg::Vst::TChar>(static_cast<unsigned char>(text[i]));
    out[n] = 0;
}

// Only the beginning is compared, so a unit with further text behind one of these prefixes is
// shortened as well. Other units pass unchanged.
std::string VstParam::UnitLabel(const std::string& unit)
{
    if (unit.compare(0, 4, "s-ms") == 0)
        return "s";
    if (unit.compare(0, 4, "ms-s") == 0)
        return "ms";
    // A frequency that the editor writes in Hz or kHz by its size reaches the
    // host as a number of its first unit.
    if (unit.compare(0, 6, "Hz-kHz") == 0)
        return "Hz";
    if (unit.compare(0, 6, "kHz-Hz") == 0)
        return "kHz";
    return unit;
}

VstParam::VstParam(int32_t id, bool discrete, const std::string& displayName, const std::string& unit,
                   float defaultValue, uint32_t hostFlags, const std::vector<std::string>* itemNames,
                   Steinberg::Vst::UnitID unitId, const MappingTools::MappingHolder& mapping,
                   ParameterNotifier* notifier)
    : Steinberg::Vst::Parameter(MakeInfo(id, displayName, unit, defaultValue, hostFlags,
                                         itemNames != nullptr ? itemNames->size() : 0, unitId)),
      BaseParameter(id, displayName, discrete, itemNames, unit, defaultValue, notifier),
      mMapping(mapping)
{
    // The default is stored twice below, as the host's normalized value and as the frame's own
    // value, so both sides start equal.
    mMapping.RefreshActiveMapping();
    precision = 4;
    valueNormalized = defaultValue;
    mValue = defaultValue;
}

VstParam::VstParam(int32_t id, const ParamDescriptor& d, ParameterNotifier* notifier)
    : VstParam(id, d.mIsDiscrete, d.mDisplayName, d.mUnit, d.mDefaultValue.GetFloat(), d.mVstFlags,
               &d.GetItemList().mNames, Steinberg::Vst::kRootUnitId, d.mMapping, notifier)
{
}

VstParam::NormValue VstParam::toPlain(NormValue valueNormalized) const
{
    const uint64_t n = mItemNames->size();
    if (mIsDiscrete)
        return n == 0 ? 0.0 : static_cast<NormValue>(ItemIndexFromNormalized(n, static_cast<float>(valueNormalized)));
    return mMapping.ToPlain(static_cast<float>(valueNormalized));
}

VstParam::NormValue VstParam::toNormalized(NormValue plainValue) const
{
    const uint64_t n = mItemNames->size();
    if (mIsDiscrete)
    {
        // One item would divide by zero, and with none the unsigned n - 1 would wrap around.
        if (n <= 1)
            return 0.0;
        return std::trunc(plainValue) / static_cast<NormValue>(n - 1);
    }
    return mMapping.ToNormalized(static_cast<float>(plainValue));
}

// Returns false and notifies nobody when the clamped value equals the present one, so repeating a
// value causes no further notifications.
bool VstParam::setNormalized(NormValue value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == valueNormalized)
        return false;
    valueNormalized = value;
    changed();
    return true;
}

void VstParam::toString(NormValue valueNormalized, Steinberg::Vst::String128 string) const
{
    if (string == nullptr)
        return;
    std::fill(string, string + 128, Steinberg::Vst::TChar(0));
    if (mIsDiscrete)
    {
        // A list without items shows nothing.
        if (!mItemNames->empty())
            CopyToString128(ParamValueText(mMapping, mItemNames, valueNormalized), string);
        return;
    }
    // The host's text: the plain value with as many decimals as its size
    // leaves room for.
    const double plain = toPlain(valueNormalized);
    const float magnitude = std::fabs(static_cast<float>(plain));
    // The decimals follow from the size before rounding: 123.4 gives "123", 12.34 gives "12.3",
    // 1.234 gives "1.23" and 0.1234 gives "0.123". A value just under a limit keeps its decimals,
    // so 9.999 becomes "10.00".
    const int decimals = magnitude >= 100.0f ? 0 : magnitude >= 10.0f ? 1 : magnitude >= 1.0f ? 2 : 3;
    char buffer[128];
    // A small negative value keeps its sign ("-0.000"), as printf rounds it.
    std::snprintf(buffer, sizeof(buffer), "%.*lf", decimals, plain);
    CopyToString128(buffer, string);
}

// Continuous text is read as a plain number and mapped back. Discrete text is tried as an item
// name first and as an index only after that, so with the items "1", "2" and "4" the text "2"
// means index 1. On failure the output value is left untouched.
bool VstParam::fromString(const Steinberg::Vst::TChar* string, NormValue& valueNormalized) const
{
    if (string == nullptr)
        return false;
    const std::size_t length = Length16(string);
    if (!mIsDiscrete)
    {
        double number = 0.0;
        // The length passed includes the terminating zero. UString takes a non-const pointer,
        // hence the cast, although the text is only scanned.
        Steinberg::UString text(const_cast<Steinberg::Vst::TChar*>(string), static_cast<Steinberg::int32>(length + 1));
        if (!text.scanFloat(number))
            return false;
        valueNormalized = toNormalized(number);
        return true;
    }
    if (length == 0)
        return false;
    const std::vector<std::string>& items = *mItemNames;
    const std::size_t stepCount = static_cast<std::size_t>(std::max<Steinberg::int32>(info.stepCount, 0));
    // Bounded by both the step count given to the host and the current list, so a list of another
    // length is not read past its end.
    for (std::size_t index = 0; index <= stepCount && index < items.size(); ++index)
    {
        const std::string& item = items[index];
        if (item.size() != length)
            continue;
        bool same = true;
        for (std::size_t c = 0; c < length && same; ++c)
        {
            const auto byte = static_cast<unsigned char>(item[c]);
            same = byte < 128 && string[c] == byte;
        }
        if (same)
        {
            valueNormalized = toNormalized(static_cast<NormValue>(index));
            return true;
        }
    }
    // Not an item name: an item index written as a decimal number.
    char narrow[kMaxChars + 1];
    const std::size_t n = std::min<std::size_t>(length, kMaxChars);
    // Characters outside ASCII become '?', which ends the number instead of turning into some
    // other digit.
    for (std::size_t c = 0; c < n; ++c)
        narrow[c] = string[c] < 128 ? static_cast<char>(string[c]) : '?';
    narrow[n] = 0;
    long long number = 0;
    // Leading blanks and text behind the number are accepted, so "3 x" selects index 3 if it lies
    // within the step count.
    if (std::sscanf(narrow, "%lld", &number) != 1)
        return false;
    if (number < 0 || static_cast<unsigned long long>(number) > stepCount)
        return false;
    valueNormalized = toNormalized(static_cast<NormValue>(number));
    return true;
}

// Keeps the frame's name and both host titles the same; an empty name is replaced so the host has
// something to show.
void VstParam::SetName(const std::string& name)
{
    mName = name.empty() ? std::string("Undefined") : name;
    CopyToString128(mName, info.title);
    CopyToString128(mName, info.shortTitle);
}

void VstParam::OnValueSet(const ParamValue& value, int32_t source)
{
    if (!value.IsFloat())
        return;
    // From source 2 upwards the value takes the clamping and notifying path of setNormalized.
    // Lower sources write it directly, without a range check or a call to changed().
    if (source >= 2)
        setNormalized(value.GetFloat());
    else if (static_cast<float>(valueNormalized) != value.GetFloat())
        valueNormalized = value.GetFloat(); // as stored, the helpers' -1.0 included
    // (A host value already held with more precision than the float keeps it.)
}

} // namespace Korvane::WrapperLib
