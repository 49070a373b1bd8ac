/*
 * Drives other parameters from the item index of one discrete source, and for merge cases drives
 * the source back from a target. Create parses the cases, turns each bit pattern into masks and
 * fields through ParseBitPattern, and registers the splitter with the controller. OnParamChanged
 * then takes one of two paths: a source change goes through ComputeTargetValue to one target,
 * while a merge target's change is composed into a new source index. The action id and mBusy keep
 * the splitter from answering its own writes.
 */
#include "wrapperlib/actions/ParamSplitter.h"

#include <cmath>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"

namespace Korvane::WrapperLib {

namespace {
constexpr const char* kParamSplitterSource = "wrapperlib/src/actions/ParamSplitter";
}

// The body registers nothing and takes no action id; Create does both afterwards.
ParamSplitter::ParamSplitter(IActionController* controller, uint32_t sourceId, std::vector<SplitCase> cases)
    : IParamAction(controller), mSourceId(sourceId), mCases(std::move(cases))
{
}

// Characters '0' and '1' fix a bit, '?' ignores it, and any other character names a field. "10aa"
// gives fixedMask 12, fixedValue 8 and a -> [0, 2).
ParamSplitter::BitPattern ParamSplitter::ParseBitPattern(const std::string& p)
{
    // The masks are 32 bits wide, and shifting 1u by 32 or more would be undefined.
    if (p.size() > 32)
        throw CException("[param_splitter] bit_pattern is too long: " + p, kParamSplitterSource, __LINE__);
    BitPattern result;
    const uint64_t length = p.size();
    for (uint64_t j = 0; j < length; ++j)
    {
        // The leftmost character is the highest bit, so the scan runs from high bits to low.
        const uint64_t bit = length - 1 - j;
        const char c = p[j];
        const uint32_t mask = 1u << bit;
        if (c == '0')
            result.fixedMask |= mask;
        else if (c == '1')
        {
            result.fixedMask |= mask;
            result.fixedValue |= mask;
        }
        else if (c != '?')
        {
            // As bits come in falling order, a field grows by lowering its first bit. In "aba" the
            // second 'a' is bit 0 while the field starts at bit 2, so the pattern is rejected.
            auto it = result.variables.find(c);
            if (it == result.variables.end())
                result.variables[c] = {bit, bit + 1};
            else if (it->second.first == bit + 1)
                it->second.first = bit;
            else
                throw CException(std::string("[param_splitter] pattern for variable ") + c +
                                     " is not continguous: " + p,
                                 kParamSplitterSource, __LINE__);
        }
    }
    return result;
}

std::unique_ptr<ParamSplitter> ParamSplitter::Create(const XmlNode* node, IActionController* controller,
                                                     ActionReading::SShared& context)
{
    // The id is compared as a signed value, so an id of 0xFFFFFFFF counts as not found.
    const int32_t source = static_cast<int32_t>(ActionReading::RequiredParamId(context, node, "param"));
    if (source == -1)
        throw CException("[param_splitter] source param not found", kParamSplitterSource, __LINE__);
    // Without a controller the cases are still parsed and their patterns checked, but the
    // descriptor checks and the registration are skipped.
    if (controller != nullptr)
    {
        const ParamDescriptor& d = controller->GetParamDescriptor(static_cast<uint32_t>(source));
        if (!d.mIsDiscrete)
            throw CException("[param_splitter] source param must be discrete: " + d.mName, kParamSplitterSource, __LINE__);
    }
    std::vector<SplitCase> cases;
    JuceKorvaneLib::DeclarativeUI::ForEachMacroItem(
        node, context,
        [&](const XmlNode* child) {
            const std::string element = ActionReading::NodeName(child);
            if (element != "case")
                throw CException("[param_splitter] unknown node '" + element + "'", kParamSplitterSource, __LINE__);
            SplitCase c;
            const std::string pattern = context.GetRequiredAttribute("bit_pattern", child, nullptr, std::string_view());
            c.target = ActionReading::RequiredParamId(context, child, "param");
            c.value = context.GetRequiredAttribute("value", child, nullptr, std::string_view());
            c.merge = ActionReading::OptionalBool(context, child, "merge", false);
            c.pattern = ParseBitPattern(pattern);
            if (c.merge)
            {
                // The backward path writes the target's index into a single field, so exactly one
                // variable must say where it goes.
                if (c.pattern.variables.size() != 1)
                    throw CException("Only 1 variable is allowed when using the `merge` attribute ", kParamSplitterSource,
                                     __LINE__);
                if (controller != nullptr)
                {
                    const ParamDescriptor& t = controller->GetParamDescriptor(c.target);
                    if (!t.mIsDiscrete)
                        throw CException("Parameter declared with attribute `merge` are required to be discrete: `" +
                                             t.mName + "`",
                                         kParamSplitterSource, __LINE__);
                    // Each target item needs its own field value: a 2-bit field takes up to 4
                    // items, and a target with 5 throws.
                    const auto& range = c.pattern.variables.begin()->second;
                    if (static_cast<double>(ActionUtils::ItemCount(t)) >
                        std::pow(2.0, static_cast<double>(range.second - range.first)))
                        throw CException("The value does not fit in the bit pattern", kParamSplitterSource, __LINE__);
                }
            }
            cases.push_back(std::move(c));
        },
        0);
    auto splitter = std::make_unique<ParamSplitter>(controller, static_cast<uint32_t>(source), std::move(cases));
    if (controller != nullptr)
    {
        // The id is taken before registering, so OnParamChanged can already tell the splitter's
        // own writes from others.
        splitter->mActionId = controller->TakeActionSourceId();
        controller->RegisterForAction(splitter->mSourceId, splitter.get());
        for (const SplitCase& c : splitter->mCases)
            if (c.merge)
                controller->RegisterForAction(c.target, splitter.get());
    }
    return splitter;
}

// The first matching case in declared order wins, so specific patterns must precede broader ones;
// no match gives nullopt. Index 9 (binary 1001) matches "10aa" because 9 & 12 is 8, and field a is
// 1.
std::optional<std::pair<uint32_t, float>> ParamSplitter::ComputeTargetValue(float v)
{
    const uint64_t n = ActionUtils::ItemCount(mController->GetParamDescriptor(mSourceId));
    const uint32_t k = ActionUtils::ItemIndex(v, n);
    for (const SplitCase& c : mCases)
    {
        if ((k & c.pattern.fixedMask) != c.pattern.fixedValue)
            continue;
        float r = 0.0f;
        // INV mirrors the target's current value, 0.25 becoming 0.75, and skips both the
        // expression and the item rounding.
        if (c.value == "INV")
            r = 1.0f - mController->GetFloatParamValue(c.target);
        else
        {
            ArithmeticExpression::HashValues fields;
            // The expression sees each field under its letter between underscores, such as _a_.
            for (const auto& [name, range] : c.pattern.variables)
            {
                const uint64_t width = range.second - range.first;
                const uint64_t mask = width >= 64 ? ~0ull : ((1ull << width) - 1);
                fields[std::string("_") + name + "_"] = static_cast<double>((static_cast<uint64_t>(k) >> range.first) & mask);
            }
            r = static_cast<float>(ArithmeticExpression::Evaluate(c.value, fields));
            const ParamDescriptor& t = mController->GetParamDescriptor(c.target);
            // For a discrete target the result is an item index, truncated and then scaled: 2.9
            // with 5 items becomes 2 / 4 = 0.5. The single-item case avoids dividing by zero.
            if (t.mIsDiscrete)
            {
                const uint64_t nt = ActionUtils::ItemCount(t);
                r = nt <= 1 ? 0.0f : std::trunc(r) / static_cast<float>(nt - 1);
            }
        }
        // NaN needs its own test because it compares false with both bounds and would otherwise
        // pass through.
        if (std::isnan(r) || r < 0.0f)
            r = 0.0f;
        else if (r > 1.0f)
            r = 1.0f;
        return std::make_pair(c.target, r);
    }
    return std::nullopt;
}

void ParamSplitter::OnParamChanged(uint32_t id, const ParamValue& value, int32_t source)
{
    if (mController == nullptr || source == mActionId || source == ActionSource::kHardwareValue || mBusy)
        return;
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    if (id == mSourceId)
    {
        if (auto result = ComputeTargetValue(v))
            ActionUtils::SetFloat(*mController, mActionId, result->first, result->second);
        return;
    }
    // These two sources still drive the forward path above, but do not rewrite the source
    // parameter from a merge target.
    if (source == ActionSource::kPresetLoading || source == ActionSource::kMidiCC)
        return;
    // Only the first merge case for this target is used, whether or not the source's present index
    // matches its pattern.
    for (const SplitCase& c : mCases)
    {
        if (c.target != id || !c.merge)
            continue;
        const uint32_t t = ActionUtils::ItemIndex(v, ActionUtils::ItemCount(mController->GetParamDescriptor(id)));
        // The index is rebuilt from the pattern, not from the source's present index, so '?' bits
        // come out 0. With "10aa" and target item 3 it is 8 | 3 = 11.
        uint32_t g = c.pattern.fixedValue;
        for (const auto& [name, range] : c.pattern.variables)
        {
            const uint64_t width = range.second - range.first;
            const uint64_t mask = (width >= 32 ? 0xFFFFFFFFull : ((1ull << width) - 1)) << range.first;
            g = static_cast<uint32_t>((g & ~mask) | ((static_cast<uint64_t>(t) << range.first) & mask));
        }
        const uint64_t ns = ActionUtils::ItemCount(mController->GetParamDescriptor(mSourceId));
        // A composed index above the source's last one is clamped to the last.
        if (ns > 0 && g > ns - 1)
            g = static_cast<uint32_t>(ns - 1);
        const float x = ActionUtils::ItemToNormalized(g, ns);
        mBusy = true;
        // The destructor clears mBusy even if SetFloat throws; left set, it would make
        // OnParamChanged drop every later change.
        struct BusyReset
        {
            bool& busy;
            ~BusyReset() { busy = false; }
        } reset{mBusy};
        ActionUtils::SetFloat(*mController, mActionId, mSourceId, x);
        return;
    }
}

} // namespace Korvane::WrapperLib
