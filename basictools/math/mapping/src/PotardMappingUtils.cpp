// PotardMappingVariant, the mapping factories and MappingHolder.
#include "basictools/math/mapping/MappingTools.h"

#include "MappingErrors.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace Korvane::MappingTools {

namespace detail {
void ThrowMappingError(const char* message, const char* file, int line)
{
    throw Korvane::CException(message, file, line);
}
}  // namespace detail

// ---------------------------------------------------------------------------
// PotardMappingVariant
// ---------------------------------------------------------------------------
namespace {

// Calls f with a pointer of the concrete type held in place by `alternative`.
template <class F>
void VisitInPlace(std::int32_t alternative, void* storage, F&& f)
{
    // Each case casts to a different type, so f must accept a pointer to any of them. kExternal
    // has no case: f is then not called, and callers that care about it must test for it first.
    switch (alternative) {
    case PotardMappingVariant::kLinear: f(static_cast<LinearPotardMapping*>(storage)); break;
    case PotardMappingVariant::kReverse: f(static_cast<ReversePotardMapping*>(storage)); break;
    case PotardMappingVariant::kPolynomial: f(static_cast<PolynomialPotardMapping*>(storage)); break;
    case PotardMappingVariant::kInvPolynomial: f(static_cast<InvPolynomialPotardMapping*>(storage)); break;
    case PotardMappingVariant::kExponential: f(static_cast<ExponentialPotardMapping*>(storage)); break;
    case PotardMappingVariant::kBipolarExp: f(static_cast<BipolarExpPotardMapping*>(storage)); break;
    case PotardMappingVariant::kBipolarPolynomial: f(static_cast<BipolarPolynomialPotardMapping*>(storage)); break;
    case PotardMappingVariant::kBipolarVariableCenterInvPow:
        f(static_cast<BipolarVariableCenterInvPowPotardMapping*>(storage));
        break;
    case PotardMappingVariant::kEnveloppeTime: f(static_cast<EnveloppeTimeMapping*>(storage)); break;
    case PotardMappingVariant::kMixerTime: f(static_cast<MixerTimeMapping*>(storage)); break;
    case PotardMappingVariant::kVuMeter: f(static_cast<VuMeterMapping*>(storage)); break;
    case PotardMappingVariant::kHarmonic: f(static_cast<HarmonicMapping*>(storage)); break;
    case PotardMappingVariant::kPiecewiseLinear: f(static_cast<PiecewiseLinearPotardMapping*>(storage)); break;
    case PotardMappingVariant::kInverse: f(static_cast<InversePotardMapping*>(storage)); break;
    case PotardMappingVariant::kSemiToneToFreq: f(static_cast<SemiToneToFreqMapping*>(storage)); break;
    default: break;
    }
}

}  // namespace

PotardMappingVariant::PotardMappingVariant() noexcept
{
    Emplace(kLinear, LinearPotardMapping{});
}

// Stores the pointer only. The variant never deletes the external mapping, so it must outlive this
// variant and its copies.
PotardMappingVariant::PotardMappingVariant(IPotardMapping* external) noexcept
{
    ::new (static_cast<void*>(storage_)) IPotardMapping*(external);
    alternative_ = kExternal;
}

PotardMappingVariant::PotardMappingVariant(const PotardMappingVariant& other) noexcept
{
    CopyFrom(other);
}

PotardMappingVariant& PotardMappingVariant::operator=(const PotardMappingVariant& other) noexcept
{
    // Without this test a self-assignment would destroy the held object and then copy from its
    // remains.
    if (this != &other) {
        Destroy();
        CopyFrom(other);
    }
    return *this;
}

PotardMappingVariant::~PotardMappingVariant()
{
    Destroy();
}

// Does not end an object already held here, so it may run only on fresh storage or right after
// Destroy. A copy of an external variant shares the same mapping, while an in-place one gets its
// own object.
void PotardMappingVariant::CopyFrom(const PotardMappingVariant& other) noexcept
{
    if (other.alternative_ == kExternal) {
        IPotardMapping* p;
        std::memcpy(&p, other.storage_, sizeof p);
        ::new (static_cast<void*>(storage_)) IPotardMapping*(p);
        alternative_ = kExternal;
        return;
    }
    // The const is cast away only because VisitInPlace takes mutable storage.
    void* src = const_cast<unsigned char*>(other.storage_);
    VisitInPlace(other.alternative_, src, [this, &other](auto* held) { Emplace(other.alternative_, *held); });
}

// Leaves the storage without a live in-place object, so operator= has to fill it again before
// anything calls Get.
void PotardMappingVariant::Destroy() noexcept
{
    // The external mapping is owned elsewhere: only in-place objects die here.
    if (alternative_ != kExternal) {
        VisitInPlace(alternative_, storage_, [](auto* held) {
            using T = std::remove_pointer_t<decltype(held)>;
            held->~T();
        });
    }
    alternative_ = 0;
}

// For an in-place mapping the result points into this variant's own storage, so it is valid only
// while this variant lives and is not reassigned. For an external one it is the pointer given at
// construction, null included.
IPotardMapping* PotardMappingVariant::Get() noexcept
{
    if (alternative_ == kExternal) {
        IPotardMapping* p;
        // The storage is raw bytes, so the pointer is copied out of it rather than read through a
        // cast.
        std::memcpy(&p, storage_, sizeof p);
        return p;
    }
    IPotardMapping* result = nullptr;
    VisitInPlace(alternative_, storage_, [&result](auto* held) { result = held; });
    return result;
}

const IPotardMapping* PotardMappingVariant::Get() const noexcept
{
    // Casting away const is harmless here because the other overload changes no member.
    return const_cast<PotardMappingVariant*>(this)->Get();
}

// ---------------------------------------------------------------------------
// Factories
// ---------------------------------------------------------------------------
namespace {

// Curvature and scale of the audio-taper potentiometer curve.
constexpr float kPotACurve = 4.429489f;
// Equals 1 / (exp(kPotACurve) - 1), the value ExpScale would return, so the curve ends at 1.
// Change the two constants together.
constexpr float kPotAScale = 0.012064393f;

// Scales exp(a * x) - 1 so that it reaches exactly 1 at x = 1. For a = 2 this is 1 / (7.389 - 1),
// about 0.1565. The argument must not be 0, which would divide by zero.
float ExpScale(float a)
{
    return 1.0f / (std::exp(a) - 1.0f);
}

}  // namespace

// Turns a numeric type code into a curve. What order and center mean depends on the code, and
// several codes ignore one or both. Codes 0 and 1 give the same curve here; they differ only in
// the MappingHolder constructor, where 0 forces the range to 0..1.
PotardMappingVariant MakePotardMapping(std::uint32_t type, float order, float center)
{
    switch (type) {
    case 0:
    case 1: return LinearPotardMapping{};
    case 2: return PolynomialPotardMapping{order};
    case 3: return InvPolynomialPotardMapping{order};
    case 4: return ExponentialPotardMapping{order, ExpScale(order)};
    case 5: return BipolarExpPotardMapping{order, ExpScale(order)};
    case 6: return BipolarPolynomialPotardMapping{order};
    case 7: return BipolarVariableCenterInvPowPotardMapping{order, center};
    case 8: return ExponentialPotardMapping{kPotACurve, kPotAScale};
    case 9: return EnveloppeTimeMapping{};
    case 10: return MixerTimeMapping{};
    case 11: return VuMeterMapping{};
    case 12: return HarmonicMapping{order};
    case 13: return ReversePotardMapping{};
    case 14: return PiecewiseLinearPotardMapping{order};
    // Here order and center are the low and high ends of a range, and the constructor throws if
    // they are not increasing or do not share a sign.
    case 15: return InversePotardMapping{order, center};
    case 16: return SemiToneToFreqMapping{order, center - 1.0f};
    default: break;
    }
    throw Korvane::CException("Potard Mapping not found.", __FILE__, __LINE__);
}

namespace {

// Standard string-to-float reading (leading blanks skipped, trailing text
// ignored); false when no number is read or it is out of range.
bool ReadFloat(const std::string& text, float& out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an old ERANGE would
    // make a good number look bad.
    errno = 0;
    const float v = std::strtof(begin, &end);
    if (end == begin || errno == ERANGE)
        return false;
    out = v;
    return true;
}

// Pairs a name used in mapping tags with its MakePotardMapping code.
struct NamedType {
    const char* name;
    std::uint32_t code;
};

// Names are compared exactly, including case. The fixed curves are missing here because
// MakePotardMappingFromName handles them before it reads any parameters.
constexpr NamedType kParameterisedTypes[] = {
    {"linear", 1},
    {"reverse", 13},
    {"X", 2},
    {"InvX", 3},
    {"Exp", 4},
    {"BipolarExp", 5},
    {"BipolarX", 6},
    {"BipolarVariableCenterInvPow", 7},
    {"Harmonic", 12},
    {"PiecewiseLinear", 14},
    {"Inverse", 15},
    {"StToFreq", 16},
};

}  // namespace

// Splits the tag at its last opening parenthesis. "Inverse(20,2000)" gives the type "Inverse" and
// the parameters "20,2000", and so MakePotardMapping(15, 20, 2000). A name without parentheses
// keeps the defaults of order 1 and center 0.5.
PotardMappingVariant MakePotardMappingFromName(const std::string& text)
{
    const std::size_t open = text.rfind('(');
    const std::string type = open == std::string::npos ? text : text.substr(0, open);

    // Fixed curves take no parameters: whatever follows is not read.
    if (type == "PotA")
        return MakePotardMapping(8, 1.0f);
    if (type == "EnveloppeTime")
        return MakePotardMapping(9, 1.0f);
    if (type == "MixerTime")
        return MakePotardMapping(10, 1.0f);
    if (type == "VuMeter")
        return MakePotardMapping(11, 1.0f);

    float order = 1.0f;
    float center = 0.5f;
    if (open != std::string::npos) {
        // The last character is dropped whatever it is, so "X()" leaves an empty text, which fails
        // to read and throws.
        std::string params = text.substr(open + 1);
        if (!params.empty())
            params.pop_back();  // the closing parenthesis
        bool ok;
        const std::size_t comma = params.rfind(',');
        if (comma == std::string::npos) {
            ok = ReadFloat(params, order);
        } else {
            ok = ReadFloat(params.substr(0, comma), order) && ReadFloat(params.substr(comma + 1), center);
        }
        // This comes before the name lookup, so an unknown type with unreadable parameters reports
        // the malformed tag, not the missing mapping.
        if (!ok) {
            throw Korvane::CException(
                "Not well formed mapping tag " + text +
                    " - Expected: Type(Order,Center), where order is a float and type can be X,InvX,Exp,BipolarExp,BipolarX",
                __FILE__, __LINE__);
        }
    }

    for (const NamedType& t : kParameterisedTypes) {
        if (type == t.name)
            return MakePotardMapping(t.code, order, center);
    }
    throw Korvane::CException("Potard Mapping not found " + text, __FILE__, __LINE__);
}

// ---------------------------------------------------------------------------
// MappingHolder
// ---------------------------------------------------------------------------
MappingHolder::MappingHolder(float minValue, float maxValue, std::uint32_t type, float order)
    : mapping(MakePotardMapping(type, order)), min(minValue), max(maxValue)
{
    // activeMapping points into this object's own mapping member, so it can be set only once that
    // member exists.
    RefreshActiveMapping();
    // Type 0 discards the range passed in and works on 0..1.
    if (type == 0) {
        min = 0.0f;
        max = 1.0f;
    }
}

MappingHolder::MappingHolder(const MappingHolder& other)
    : mapping(other.mapping),
      min(other.min),
      max(other.max),
      minDecimals(other.minDecimals),
      maxDecimals(other.maxDecimals),
      inverted(other.inverted)
{
    // The cached pointer is not copied from the source: it could point into the other holder's
    // storage and dangle once that holder is gone.
    RefreshActiveMapping();
}

MappingHolder::MappingHolder(MappingHolder&& other) noexcept
    : mapping(other.mapping),
      min(other.min),
      max(other.max),
      minDecimals(other.minDecimals),
      maxDecimals(other.maxDecimals),
      inverted(other.inverted)
{
    // The variant is copied rather than stolen, and the source is then reset to a linear curve
    // with its own pointer refreshed. A moved-from holder therefore stays usable and no longer
    // refers to an external mapping; its range and flags are kept.
    RefreshActiveMapping();
    other.mapping = LinearPotardMapping{};
    other.RefreshActiveMapping();
}

MappingHolder& MappingHolder::operator=(const MappingHolder& other)
{
    if (this != &other) {
        mapping = other.mapping;
        min = other.min;
        max = other.max;
        minDecimals = other.minDecimals;
        maxDecimals = other.maxDecimals;
        inverted = other.inverted;
        // Assigning the variant replaced the object that activeMapping pointed to, so the cache
        // must be renewed before the next conversion.
        RefreshActiveMapping();
    }
    return *this;
}

MappingHolder& MappingHolder::operator=(MappingHolder&& other) noexcept
{
    if (this != &other) {
        mapping = other.mapping;
        min = other.min;
        max = other.max;
        minDecimals = other.minDecimals;
        maxDecimals = other.maxDecimals;
        inverted = other.inverted;
        RefreshActiveMapping();
        other.mapping = LinearPotardMapping{};
        other.RefreshActiveMapping();
    }
    return *this;
}

// Must run after every change to mapping. It dereferences the result of Get, so an external
// mapping has to be non-null. When the curve is absolute, both conversions skip the min and max
// scaling.
void MappingHolder::RefreshActiveMapping() noexcept
{
    activeMapping = mapping.Get();
    normalized = activeMapping->IsAbsolute();
}

void MappingHolder::SetMapping(const PotardMappingVariant& m) noexcept
{
    mapping = m;
    RefreshActiveMapping();
}

// Undoes ToPlain in reverse order: scale to 0..1, unmap, then invert. With a range of -60 to 0 and
// a linear curve, -15 becomes 0.75, or 0.25 when inverted.
float MappingHolder::ToNormalized(float plain) const noexcept
{
    float x = plain;
    if (!normalized) {
        // min may be above max. The clamp needs sorted limits, but the division below keeps the
        // signed span: for 10 down to 0, a value of 8 gives -2 / -10 = 0.2.
        const float lo = std::min(min, max);
        const float hi = std::max(min, max);
        float c;
        if (!(plain >= lo))        // also a NaN
            c = lo;
        else if (plain > hi)
            c = hi;
        else
            c = plain;
        const float span = max - min;
        x = span != 0.0f ? (c - min) / span : 0.0f;
    }
    float y = activeMapping->Unmap(x);
    if (inverted)
        y = 1.0f - y;
    // Checked again after the curve, because Unmap may return a NaN, an infinity or a value
    // outside 0..1.
    if (!(y >= 0.0f))              // also a NaN
        return 0.0f;
    return y > 1.0f ? 1.0f : y;
}

// Inverts and clamps first, so the curve is always given 0..1. With the range -60 to 0, linear and
// inverted, 0.25 becomes 0.75 and then 0.75 * 60 - 60 = -15.
float MappingHolder::ToPlain(float value) const noexcept
{
    float x = value;
    if (inverted)
        x = 1.0f - x;
    if (!(x >= 0.0f))              // also a NaN
        x = 0.0f;
    else if (x > 1.0f)
        x = 1.0f;
    const float y = activeMapping->Map(x);
    if (normalized)
        return y;
    return y * (max - min) + min;
}

}  // namespace Korvane::MappingTools
