// The console's parameter and macro commands: get, set (main slot, Part 1,
// Part 2) and show_macro, with their completion.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>

#include "basictools/Log.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Remote/RemoteController.h"

namespace Korvane::WrapperLib {

namespace {

// Turns console command lines into reads and writes of the host's parameters and answers in text,
// errors included. The command name in the first token picks the slot, Resolve turns a parameter
// name into an id and a descriptor, and the value then travels through mHost as a normalized
// float, or as raw bytes for data parameters. Plain values are worked out from the descriptor for
// checks and replies. Completion shares the name lookup and keeps a set of names per slot in
// mParamNames. The macro listing walks the host's mappings recursively, bounded in depth and in
// reply size.
constexpr int32_t kEditSource = 2;

std::string F(double value) { return std::to_string(value); }

// With base "get", "get1" gives 1 and "get2" gives 2; any other name, plain "get" included, falls
// back to the main slot 0.
uint32_t SlotFromName(const std::string& name, const char* base)
{
    const std::string b(base);
    if (name == b + "1")
        return 1;
    if (name == b + "2")
        return 2;
    return 0;
}

std::string CountError(const RemoteController& console, const std::string& name)
{
    std::string usage;
    // A name that GetCommand does not know leaves the usage empty, so the count error still goes
    // out.
    try {
        usage = console.GetCommand(name).mUsage;
    } catch (const std::out_of_range&) {
    }
    return "Error: incorrect number of arguments in command '" + name + "'.\nusage: " + usage;
}

std::size_t ItemCount(const ParamDescriptor& d) { return d.GetItemList().mNames.size(); }

// The product is truncated, then clamped: with 4 items 0.5 gives 2, while 1.0 gives 4 and is
// brought back to 3. An empty list returns first, because the clamp would otherwise get an upper
// bound of -1 below its lower bound.
int DiscreteIndex(std::size_t count, float normalized)
{
    if (count == 0)
        return 0;
    const int n = static_cast<int>(count);
    return std::clamp(static_cast<int>(static_cast<float>(n) * normalized), 0, n - 1);
}

bool IsData(const ParamDescriptor& d) { return d.IsDataParameter(); }

} // namespace

// Slot 0 accepts names that carry their own slot prefix, and the split yields the full id. Slots 1
// and 2 take the bare name and shift its local id by slot * kSlotIdStride. On false, out is left
// untouched.
bool RemoteController::Resolve(uint32_t slot, const std::string& name, Resolved& out) const
{
    auto& array = InstrumentParamDescArray::Get();
    const int32_t instrument = mHost->GetSlotInstrumentId(slot);
    std::optional<uint32_t> id;
    if (slot == 0)
        id = array.SplitSlotPrefixedParamName(instrument, name);
    else if (auto local = array.GetParamIdFromName(instrument, name))
        id = *local + slot * kSlotIdStride;
    if (!id)
        return false;
    // Built on the first call and kept for the life of the process; Resolved holds a pointer to a
    // descriptor, not a copy.
    static const InstrumentParamDescProxy proxy(3);
    out.id = *id;
    out.descriptor = &proxy.GetDescriptorFromParamId(*id, instrument);
    return true;
}

// An empty string means success and a filled out; callers must test it before they touch the
// descriptor.
std::string RemoteController::ResolveOrError(uint32_t slot, const std::string& name, Resolved& out) const
{
    if (name.empty())
        return "Error: empty argument.\n";
    if (!Resolve(slot, name, out))
        return "Error: invalid parameter name: " + name + "\n";
    return {};
}

std::string RemoteController::Set(const Tokens& tokens)
{
    // The name plus whole pairs makes an odd count of at least 3: "set a 1" has 3 tokens and
    // passes, "set a 1 b" has 4 and is refused.
    if (tokens.size() < 3 || tokens.size() % 2 == 0)
        return CountError(*this, tokens[0]);
    const uint32_t slot = SlotFromName(tokens[0], "set");
    std::string out;
    // Pairs are applied one by one, so a bad pair adds its error to the reply while the pairs
    // around it still take effect.
    for (std::size_t i = 1; i + 1 < tokens.size(); i += 2)
        out += SetParam(slot, tokens[i], tokens[i + 1]);
    return out;
}

std::string RemoteController::SetParam(uint32_t slot, const std::string& name, const std::string& value)
{
    if (value.empty())
        return "Error: empty argument.\n";
    Resolved param;
    if (std::string error = ResolveOrError(slot, name, param); !error.empty())
        return error;
    const ParamDescriptor& d = *param.descriptor;
    if (!IsData(d)) {
        char* end = nullptr;
        const float v = std::strtof(value.c_str(), &end);
        // An end pointer that has not moved means no number was read. Negative infinity gets past
        // this test and is left to the range checks below.
        if (end == value.c_str() || std::isnan(v) || (std::isinf(v) && v > 0))
            return "Error: incorrect value for param " + name + ": " + value + "\n";
        float normalized = 0.0f;
        // A trailing 'n' gives the stored value directly: "0.25n" stores 0.25 without any mapping.
        const bool isNormalized = value.back() == 'n';
        if (isNormalized) {
            if (!(v >= 0.0f && v <= 1.0f))
                return "Error: bad normalized value for param " + name + ": " + value + "\n";
            normalized = v;
        } else if (d.mIsDiscrete) {
            const std::size_t count = ItemCount(d);
            // Truncation lets 2.9 pick item 2 and -0.5 pick item 0. The range is checked on the
            // double, before the cast to an unsigned integer, which could not hold a negative or
            // huge value. With no items, every value is refused.
            const double truncated = std::trunc(static_cast<double>(v));
            if (truncated < 0.0 || truncated >= static_cast<double>(count))
                return "Error: bad discrete value for param " + name + ": " + value + ".\nParam has " +
                       std::to_string(count) + " values.\n";
            normalized = ItemIndexToNormalized(static_cast<uint64_t>(truncated), count);
        } else {
            const float minimum = d.mMapping.min;
            const float maximum = d.mMapping.max;
            if (!(v >= minimum && v <= maximum))
                return "Error: bad mapped value for param " + name + ": " + value + ".\nShould be between " +
                       F(minimum) + " and " + F(maximum) + ".\n";
            normalized = d.mMapping.ToNormalized(v);
        }
        // SetParamValue takes a non-const reference, so the value needs a named local.
        ParamValue stored(normalized);
        mHost->SetParamValue(kEditSource, param.id, stored);
        if (isNormalized)
            return "\"" + name + "\" -> " + F(normalized) + "n\n";
        // The first number is the one typed, not the truncated index: 2.9 on a discrete parameter
        // is echoed as 2.900000 beside the normalized value of item 2.
        return "\"" + name + "\" -> " + F(v) + " (" + F(normalized) + "n)\n";
    }
    // The default value's size is the fixed size of a data parameter. Three bytes typed for an
    // 8-byte parameter get five zero bytes; a parameter flagged VariableSize takes the text at its
    // own length.
    const uint64_t dataSize = d.mDefaultValue.GetSize();
    std::string bytes = value;
    if (!d.HasFlag(VariableSize)) {
        if (bytes.size() > dataSize)
            return "Error: data is too big for this parameter. Expected Data Size: " + std::to_string(dataSize) +
                   "\n";
        bytes.resize(static_cast<std::size_t>(dataSize), '\0');
    }
    ParamValue stored;
    stored.SetData(bytes.data(), bytes.size());
    mHost->SetParamValue(kEditSource, param.id, stored);
    return "\"" + name + "\" -> \"" + value + "\"\n";
}

std::string RemoteController::Get(const Tokens& tokens)
{
    if (tokens.size() < 2)
        return CountError(*this, tokens[0]);
    const uint32_t slot = SlotFromName(tokens[0], "get");
    std::string out;
    for (std::size_t i = 1; i < tokens.size(); ++i)
        out += GetParam(slot, tokens[i]);
    return out;
}

std::string RemoteController::GetParam(uint32_t slot, const std::string& name)
{
    Resolved param;
    if (std::string error = ResolveOrError(slot, name, param); !error.empty())
        return error;
    const ParamDescriptor& d = *param.descriptor;
    if (!IsData(d)) {
        const float normalized = mHost->GetFloatParamValue(param.id);
        // Discrete parameters are shown as an item index, the others in the units of their
        // mapping; the normalized value follows in brackets.
        const double mapped = d.mIsDiscrete ? static_cast<double>(DiscreteIndex(ItemCount(d), normalized))
                                            : static_cast<double>(d.mMapping.ToPlain(normalized));
        return name + ": " + F(mapped) + "(" + F(normalized) + ")\n";
    }
    const ParamValue value = mHost->GetParamValue(param.id);
    const void* bytes = nullptr;
    uint32_t size = 0;
    value.GetData(bytes, size);
    // The explicit size keeps zero bytes inside the data from ending the text early.
    return name + ": " + std::string(static_cast<const char*>(bytes), size) + "\n";
}

std::string RemoteController::CompleteGet(const Tokens& tokens, int index)
{
    return CompleteParamName(SlotFromName(tokens[0], "get"), tokens[static_cast<std::size_t>(index)]);
}

std::string RemoteController::CompleteSet(const Tokens& tokens, int index)
{
    const uint32_t slot = SlotFromName(tokens[0], "set");
    // Names stand at odd places and values at even ones: in "set a 0.5", index 1 completes the
    // name and index 2 describes the value range of token 1.
    if (index % 2 == 1)
        return CompleteParamName(slot, tokens[static_cast<std::size_t>(index)]);
    return DescribeParamValue(slot, tokens[static_cast<std::size_t>(index - 1)]);
}

std::string RemoteController::CompleteParamName(uint32_t slot, const std::string& prefix)
{
    auto& names = mParamNames[std::min<uint32_t>(slot, 2)];
    // The set is filled at the first completion for its slot; one that stayed empty is tried again
    // next time.
    if (names.empty()) {
        CLog::ModuleOut() << "Creating param names set." << std::endl;
        if (const auto* set = InstrumentParamDescArray::Get().FindInstrumentParamDesc(mHost->GetSlotInstrumentId(slot))) {
            for (const auto& d : set->GetVstDescriptors())
                names.insert(d.mName);
            for (const auto& d : set->GetInternalDescriptors())
                names.insert(d.mName);
        }
    }
    std::vector<std::string> found;
    if (prefix.empty()) {
        found.assign(names.begin(), names.end());
    } else {
        // Raising the last character gives the end of the range: prefix "cut" takes names from
        // "cut" up to, but not including, "cuu". This holds only while the set is sorted by the
        // same NoCaseLess order.
        std::string upper = prefix;
        upper.back() = static_cast<char>(upper.back() + 1);
        for (auto it = names.lower_bound(prefix); it != names.end() && NoCaseLess{}(*it, upper); ++it)
            found.push_back(*it);
    }
    std::string out;
    for (std::size_t i = 0; i < found.size(); ++i)
        out += (i > 0 ? "\n" : "") + found[i];
    return out;
}

std::string RemoteController::DescribeParamValue(uint32_t slot, const std::string& name)
{
    Resolved param;
    // An unknown name or a data parameter gives an empty completion instead of an error text.
    if (!Resolve(slot, name, param) || IsData(*param.descriptor))
        return {};
    const ParamDescriptor& d = *param.descriptor;
    const float normalized = mHost->GetFloatParamValue(param.id);
    if (d.mIsDiscrete) {
        const std::size_t count = ItemCount(d);
        // The cast to a signed type makes an empty list print as 0...-1 instead of a wrapped huge
        // number.
        return "Range:0..." + std::to_string(static_cast<long long>(count) - 1) +
               "\nCurrent:" + std::to_string(DiscreteIndex(count, normalized));
    }
    return "Range:" + F(d.mMapping.min) + "..." + F(d.mMapping.max) + "\nCurrent:" + F(d.mMapping.ToPlain(normalized));
}

namespace {
// Mapping trees are a few levels deep; the bound keeps a reply finite and
// the recursion shallow whatever the line asks.
constexpr int kMaxShowMacroDepth = 16;
// Tested between lines, not inside them, so a reply can pass it by a line and the closing note.
constexpr std::size_t kMaxShowMacroReply = 64 * 1024;
} // namespace

// Needs three tokens, with empty ones for omitted arguments: no name means every mapping source,
// no depth means 1.
std::string RemoteController::ShowMacro(const Tokens& tokens)
{
    int depth = 1;
    if (!tokens[2].empty()) {
        try {
            std::size_t used = 0;
            depth = std::stoi(tokens[2], &used);
            // std::stoi stops at the first character it cannot use, so "2x" reads 2 with one
            // character used; the throw sends it to the same error as text or overflow.
            if (used != tokens[2].size())
                throw std::invalid_argument("depth");
        } catch (const std::exception&) {
            return "Error: bad 'depth' argument in command 'show_macro'. Integer expected.";
        }
        // Zero or less prints the name lines only.
        if (depth > kMaxShowMacroDepth)
            return "Error: bad 'depth' argument in command 'show_macro'. It must not be above " +
                   std::to_string(kMaxShowMacroDepth) + ".";
    }
    std::vector<std::string> names;
    if (!tokens[1].empty()) {
        names.push_back(tokens[1]);
    } else {
        names = GetMacroParamNames();
        std::sort(names.begin(), names.end());
    }
    auto& array = InstrumentParamDescArray::Get();
    std::string out;
    for (const auto& name : names) {
        std::optional<uint32_t> id;
        bool handled = false;
        if (name.rfind("_Slot", 0) == 0) {
            // "_Slot2" followed by a name reads 2. Slots from 3 up are skipped without a line, and
            // a prefix without a usable digit reads 0 and is looked up as a plain name.
            const int slot = std::atoi(name.c_str() + 5);
            if (slot >= 3)
                continue;
            if (slot >= 1) {
                id = array.SplitSlotPrefixedParamName(mHost->GetSlotInstrumentId(static_cast<uint32_t>(slot)), name);
                handled = true;
            }
        }
        if (!handled)
            id = array.GetParamIdFromName(66, name);
        bool whole = true;
        if (id) {
            std::vector<int32_t> path;
            whole = PrintMappingTree(out, static_cast<int32_t>(*id), depth, "", path);
        } else {
            out += name + " [param not found]\n";
        }
        if (!whole || out.size() >= kMaxShowMacroReply) {
            out += "... (reply cut at " + std::to_string(kMaxShowMacroReply) + " bytes)\n";
            break;
        }
    }
    return out;
}

// False means the size limit stopped the walk, and each caller then stops too. The path holds the
// ids from the root down to the parent, so only a true loop is marked; a target reached through
// two branches is printed in both.
bool RemoteController::PrintMappingTree(std::string& out, int32_t id, int depth, const std::string& indent,
                                        std::vector<int32_t>& path)
{
    if (out.size() >= kMaxShowMacroReply)
        return false;
    out += GetParamName(id) + " (" + F(mHost->GetFloatParamValue(static_cast<uint32_t>(id))) + "n)";
    // Tested before the depth, so a loop is marked even on the last level. For A -> B -> A the
    // second A is printed with the mark and not expanded.
    if (std::find(path.begin(), path.end(), id) != path.end()) {
        out += " -> loops back\n";
        return true;
    }
    if (depth <= 0) {
        out += "\n";
        return true;
    }
    std::vector<int32_t> targets;
    int32_t target = 0;
    for (std::size_t n = 0; mHost->GetMappedTarget(id, target, n); ++n)
        targets.push_back(target);
    if (targets.empty())
        out += " -> empty";
    out += "\n";
    path.push_back(id);
    bool whole = true;
    for (std::size_t i = 0; i < targets.size() && whole; ++i) {
        // The last child leaves its column blank below it; earlier ones carry a bar down to the
        // next sibling.
        const bool last = i + 1 == targets.size();
        out += indent + "  |-> ";
        whole = PrintMappingTree(out, targets[i], depth - 1, indent + (last ? "      " : "  |   "), path);
    }
    // Reached after a cut as well, so the path always matches the level of the caller.
    path.pop_back();
    return whole;
}

std::vector<std::string> RemoteController::GetMacroParamNames()
{
    std::vector<std::string> names;
    std::set<int32_t> seen;
    for (const int32_t id : mHost->GetMappingSourceIds()) {
        // The set drops repeated ids while the vector keeps the order in which the host gave them.
        if (seen.insert(id).second)
            names.push_back(GetParamName(id));
    }
    return names;
}

std::string RemoteController::GetParamName(int32_t id)
{
    const auto uid = static_cast<uint32_t>(id);
    const std::string& name = mHost->GetParamDescriptor(uid).mName;
    const uint32_t slot = SlotOfParamId(uid);
    return slot != 0 ? MakeSlotParamName(slot, name) : name;
}

std::string RemoteController::CompleteShowMacro(const Tokens& tokens, int index)
{
    return index == 1 ? CompleteFromCandidates(GetMacroParamNames(), tokens[1], false) : std::string();
}

} // namespace Korvane::WrapperLib
