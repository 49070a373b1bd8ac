/*
 * Turns a button's state changes into steps through the values of a discrete parameter.
 * SetAttributes must run first on a bound button: it checks the parameter and records increment,
 * wrapping and the allowed values. GetIncrementedValue then reads the parameter's current value,
 * steps from there and returns the normalised value to write, so it keeps no position of its own.
 */
#include "jucekorvanelib/widgets/buttons/features/WithParamIncrement.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kWithParamIncrementSource = "jucekorvanelib/src/widgets/buttons/features/WithParamIncrement";
}

void WithParamIncrement::DescribeAttributes(AttributeDescriptionMap& m)
{
    AttributeDescription inc;
    inc.type = AttributeType::Int;
    inc.defaultValue = AttributeValue(1);
    inc.getter = [](const AttributesHolder& h) { return AttributeValue(dynamic_cast<const WithParamIncrement&>(h).mIncrement); };
    // Stored as given, without the reduction that SetAttributes does; with wrapping on, the
    // stepping folds larger increments back into range.
    inc.setter = [](AttributesHolder& h, const AttributeValue& v) {
        dynamic_cast<WithParamIncrement&>(h).mIncrement = static_cast<int>(v);
    };
    m.AddAttribute("increment", std::move(inc));
    AttributeDescription wrap;
    wrap.type = AttributeType::Bool;
    wrap.defaultValue = AttributeValue(true);
    wrap.getter = [](const AttributesHolder& h) { return AttributeValue(dynamic_cast<const WithParamIncrement&>(h).mWrap); };
    wrap.setter = [](AttributesHolder& h, const AttributeValue& v) {
        dynamic_cast<WithParamIncrement&>(h).mWrap = v.ToBool();
    };
    m.AddAttribute("wrap", std::move(wrap));
}

void WithParamIncrement::SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared)
{
    IButton& b = GetOwner();
    const std::string name = b.GetComponentName();
    // The binding is checked first because the lookup of parameter index 0 below depends on it.
    if (!b.IsBound())
        throw CException("[WithParamIncrement] " + name + " doesn't control any parameter.", kWithParamIncrementSource, 18);
    const int id = b.GetParamIdFromIdx(0);
    if (!b.IsParamDiscrete(id))
        throw CException("[WithParamIncrement] " + name + " doesn't control a discrete parameter.", kWithParamIncrementSource, 20);
    b.mMonostable = true;
    const int n = b.GetParamNbValues(id);
    const int increment = GetAttributeValue<int>("increment", node, style, mIncrement, shared.mNumericConstants, 2147483647);
    // The remainder keeps its sign: with 4 values, 5 becomes 1 and -5 becomes -1, while 4 becomes
    // 0 and no longer moves. The test for 0 avoids a division by zero.
    mIncrement = n != 0 ? increment % n : increment;
    mWrap = GetBoolAttribute("wrap", node, style, mWrap, shared.mNumericConstants);
    const XmlAttribute* skip = FindAttribute("skip-values", node, style);
    if (skip == nullptr)
        return;
    const std::string text = shared.ResolveText(std::string_view(skip->value(), skip->value_size()), shared.mStringConstants);
    std::vector<std::string> items;
    SplitString(text, items, ",", false);
    if (items.empty())
        return;
    // The list is filled only when values are skipped; an empty one means that every value is
    // allowed.
    mAllowedValues.assign(static_cast<std::size_t>(std::max(n, 0)), true);
    for (const std::string& item : items) {
        // Each entry is an expression over the builder's constants; a negative
        // one, read as an unsigned index, is out of range as well.
        const double v = ArithmeticExpression::Evaluate(item, shared.mNumericConstants);
        // Fractions are cut towards zero, so 2.9 skips value 2. Non-finite or huge results become
        // -1, which as unsigned is 4294967295 and fails the range check; the limit also keeps the
        // cast to long long defined.
        const long long whole = std::isfinite(v) && std::fabs(v) < 1e15 ? static_cast<long long>(v) : -1;
        const unsigned index = static_cast<unsigned>(whole);
        if (index >= static_cast<unsigned>(std::max(n, 0)))
            throw CException("[WithParamIncrement] " + name + ": invalid skipped value " + std::to_string(index) +
                                 ". Parameter only has " + std::to_string(n) + " discrete values.",
                             kWithParamIncrementSource, 33);
        mAllowedValues[index] = false;
    }
    // At least one value must stay allowed, since the search in GetIncrementedValue needs one to
    // stop at.
    if (std::find(mAllowedValues.begin(), mAllowedValues.end(), true) == mAllowedValues.end())
        throw CException("[WithParamIncrement] " + name + ": all its values are skipped, wtf bro ?", kWithParamIncrementSource, 38);
}

float WithParamIncrement::GetIncrementedValue(bool state)
{
    IButton& b = GetOwner();
    const int id = b.GetParamIdFromIdx(0);
    const float value = b.GetParameterController(id)->GetValue();
    // The edge that does not step writes the value unchanged.
    if (state == !b.IsTrigOnMouseDown())
        return value;
    const int n = b.GetParamNbValues(id);
    // Cutting off the fraction recovers the index that the last line encodes: with 4 values, index
    // 2 is stored as 0.667, and 4 * 0.667 = 2.67 gives 2 again. The value 1.0 would give 4 and is
    // clamped to 3.
    const int current = n > 0 ? std::clamp(static_cast<int>(static_cast<float>(n) * value), 0, n - 1) : 0;
    int first = 0, last = n - 1;
    // Finds the outermost allowed values, which are the stops without wrapping. With only 1 and 2
    // allowed out of 4, first is 1 and last is 2.
    if (!mAllowedValues.empty()) {
        first = static_cast<int>(std::find(mAllowedValues.begin(), mAllowedValues.end(), true) - mAllowedValues.begin());
        last = static_cast<int>(mAllowedValues.rend() - std::find(mAllowedValues.rbegin(), mAllowedValues.rend(), true)) - 1;
    }
    // Adding n before the second remainder keeps negative indices in range: with 4 values, -1
    // becomes 3.
    auto step = [&](int t) { return mWrap ? (n > 0 ? ((n + t) % n + n) % n : 0) : std::clamp(t, first, std::max(first, last)); };
    int u = step(current + mIncrement);
    const auto allowed = [&](int i) {
        return mAllowedValues.empty() || (i >= 0 && i < static_cast<int>(mAllowedValues.size()) && mAllowedValues[static_cast<std::size_t>(i)]);
    };
    // Skipped values are passed one at a time in the direction of the increment, with 0 counting
    // as downwards. With 4 values, 2 skipped and an increment of 1, index 1 goes to 2, then 3, and
    // 1.0 is returned. The break ends the search when a step no longer moves.
    while (!allowed(u)) {
        const int next = step(u + (mIncrement < 1 ? -1 : 1));
        if (next == u)
            break;
        u = next;
    }
    // A parameter with a single value has no range to divide by and gives 0.
    return n - 1 != 0 ? static_cast<float>(u) / static_cast<float>(n - 1) : 0.0f;
}

}  // namespace Korvane::JuceKorvaneLib
