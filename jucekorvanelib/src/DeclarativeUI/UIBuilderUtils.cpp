/*
 * Expands the control elements of an XML interface description and hands the remaining elements to
 * a callback. ParseMacroNode walks the children of a node and recurses through loops, conditions
 * and constant scopes, while replace and array content goes through ApplyAliasMapToChildren.
 * Current values travel in the constant tables of the shared object: a pass writes them and then
 * runs the callback, which has to resolve its texts during that call. Loops and "with" scopes
 * erase their names afterwards, whereas alias maps overwrite existing constants and leave the last
 * values behind. The title search reuses the same loop stepping.
 */
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "jucekorvanelib/DeclarativeUI/ComponentTemplate.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "basictools/Timing.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

constexpr const char* kUtilsSource = "jucekorvanelib/src/DeclarativeUI/UIBuilderUtils";
constexpr const char* kAliasSource = "jucekorvanelib/src/Utils/XMLUtils";

// Decides between letter ranges and arithmetic: "b" counts as a letter, while "ab", "1" and "" go
// to the expression evaluator. The cast matters because isalpha is undefined for negative char
// values.
bool IsSingleLetter(const std::string& s)
{
    return s.size() == 1 && std::isalpha(static_cast<unsigned char>(s[0])) != 0;
}

// An expression over the numeric constants, truncated to a 32-bit integer.
int32_t EvaluateInt(const std::string& text, const BasicShared& shared)
{
    const double v = ArithmeticExpression::Evaluate(text, shared.mNumericConstants);
    // Truncation goes towards zero, so 2.9 gives 2 and -2.9 gives -2. The range test below uses
    // the truncated value and is written as a negated "inside" test, so that NaN, which fails each
    // comparison, is rejected too.
    const double t = std::trunc(v);
    if (!(t >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
          t <= static_cast<double>(std::numeric_limits<int32_t>::max())))
        throw CException("Value out of range: " + text, kAliasSource, __LINE__);
    // Converting a double outside the int32_t range is undefined behaviour, so this cast must stay
    // behind the range check.
    return static_cast<int32_t>(t);
}

// True when the whole text reads as a decimal floating-point number.
bool ParseWholeDouble(const std::string& text, double& out)
{
    if (text.empty())
        return false;
    // std::stod throws when no number can be read or when the number does not fit a double; both
    // cases become a plain false.
    try {
        std::size_t used = 0;
        out = std::stod(text, &used);
        // Rejects trailing characters: "12px" uses 2 of 4 characters and gives false. By then out
        // already holds 12, so callers may read it only after a true result.
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

// Numbered attribute families start without a number: k = 1 gives "src", k = 2 gives "src2", k = 3
// gives "src3".
std::string Suffix(int k)
{
    return k == 1 ? std::string() : std::to_string(k);
}

}  // namespace

// ------------------------------------------------------------------ nodes

std::vector<const XmlNode*> ElementChildren(const XmlNode* node)
{
    // The result holds pointers into the XML document in document order, so it must not outlive
    // that document. Text, comments and other non-element nodes are dropped; a null node gives an
    // empty list.
    std::vector<const XmlNode*> out;
    if (node == nullptr)
        return out;
    for (const XmlNode* c = node->first_node(); c != nullptr; c = c->next_sibling())
        if (c->type() == rapidxml::node_element)
            out.push_back(c);
    return out;
}

std::string NodeNameOf(const XmlNode* node)
{
    // The length is passed explicitly because rapidxml names are not guaranteed to be
    // null-terminated.
    return node == nullptr ? std::string() : std::string(node->name(), node->name_size());
}

// Looks at the given node alone, with no template node involved. A null result means either no
// node or no such attribute.
const XmlAttribute* OwnAttribute(const XmlNode* node, const char* name)
{
    return node == nullptr ? nullptr : node->first_attribute(name);
}

// A missing attribute and an empty one both give "", so callers that must tell them apart test the
// pointer first.
std::string AttributeText(const XmlAttribute* attribute)
{
    return attribute == nullptr ? std::string() : std::string(attribute->value(), attribute->value_size());
}

int64_t MonotonicMicros()
{
    // The steady clock never jumps back when the system time is changed, but its starting point is
    // unspecified. Only differences between two results mean anything.
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void GetStringListAttribute(const BasicShared& shared, std::vector<std::string>& out, std::string_view name,
                            const XmlNode* node, const XmlNode* templateNode, std::string_view separators)
{
    // When the attribute is missing, out stays exactly as the caller passed it.
    const XmlAttribute* a = FindAttribute(name, node, templateNode);
    if (a == nullptr)
        return;
    // Constants are resolved before the split, so one constant whose text contains separators can
    // supply several items.
    const std::string text =
        shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
    SplitString(text, out, separators, false);
}

// Builds on GetStringListAttribute, so a missing attribute gives an empty list. Each item becomes
// one packed ARGB value, in the order of the text.
std::vector<uint32_t> GetColourListAttribute(std::string_view name, const XmlNode* node, const XmlNode* templateNode,
                                             const BasicShared& shared, std::string_view separators)
{
    std::vector<std::string> items;
    GetStringListAttribute(shared, items, name, node, templateNode, separators);
    std::vector<uint32_t> colours;
    colours.reserve(items.size());
    for (const std::string& item : items)
        colours.push_back(AColour::ParseColour(shared, item).getARGB());
    return colours;
}

// ------------------------------------------------------------------ constants

void AddStringConstant(BasicShared& shared, const std::string& name, const std::string& value, bool ignoreIfExists)
{
    auto& table = shared.mStringConstants;
    // Syntax version 1 refuses names that contain one another: with "row" in the table, adding
    // "row2" throws, and so does the reverse. Other versions go straight to the exact-name check
    // below.
    if (shared.mSyntaxVersion == 1) {
        for (const auto& [other, text] : table) {
            (void)text;
            // Both directions are tested because either the new name or the stored one may be the
            // longer. An empty name is contained in any other and so conflicts too.
            if (other.find(name) == std::string::npos && name.find(other) == std::string::npos)
                continue;
            if (other != name)
                throw CException("Conflict in constant names (one is a substring of the other): " + name + " vs " +
                                     other + " ",
                                 kUtilsSource, __LINE__);
            if (!ignoreIfExists)
                throw CException("String constant " + name + " already exists !", kUtilsSource, __LINE__);
            // Reached when the same name is already stored and ignoreIfExists is set. The
            // remaining names need no check, and the lookup below then returns without changing
            // the table.
            break;
        }
    }
    // The first definition wins: with ignoreIfExists the stored value is kept, not replaced.
    if (table.count(name) != 0) {
        if (ignoreIfExists)
            return;
        throw CException("String constant " + name + " already exists !", kUtilsSource, __LINE__);
    }
    table.emplace(name, value);
}

// Compares exact names within the colour table only, without the substring rule of string
// constants. With ignoreIfExists the earlier colour stays.
void AddColourConstant(BasicShared& shared, const std::string& name, uint32_t colour, bool ignoreIfExists)
{
    if (shared.mColourConstants.count(name) != 0) {
        if (ignoreIfExists)
            return;
        throw CException("Color constant " + name + " already exists !", kUtilsSource, __LINE__);
    }
    shared.mColourConstants.emplace(name, colour);
}

// The numeric table is separate from the string table, so one name can stand in both. Loops and
// "with" doubles depend on this, keeping a number for expressions and a text for replacement.
void AddDoubleConstant(BasicShared& shared, const std::string& name, double value, bool ignoreIfExists)
{
    if (shared.mNumericConstants.count(name) != 0) {
        if (ignoreIfExists)
            return;
        throw CException("Double constant " + name + "already exists !", kUtilsSource, __LINE__);
    }
    shared.mNumericConstants.emplace(name, value);
}

std::string GetConstStringAlias(const BasicShared& shared, const std::string& name)
{
    auto it = shared.mStringConstants.find(name);
    // A missing constant is an error rather than an empty text, so callers can take an empty
    // result as a real value.
    if (it == shared.mStringConstants.end())
        throw CException("String constant is missing : " + name, kUtilsSource, __LINE__);
    return it->second;
}

void ApplyAliasMap(BasicShared& shared, const std::map<std::string, std::string>& aliases, bool useReferences)
{
    // std::map iterates in name order, and each text is expanded against the live table. An alias
    // "b" whose text mentions "a" therefore sees the value just written for "a", while "a" sees
    // the earlier value of "b".
    for (const auto& [name, text] : aliases) {
        // Aliases only overwrite: each name must already exist as a string constant. Nothing here
        // restores the previous value.
        auto it = shared.mStringConstants.find(name);
        if (it == shared.mStringConstants.end())
            throw CException("Constant " + name + " has not been defined in string constants", kUtilsSource,
                             __LINE__);
        it->second = useReferences ? stlutils::ReplaceConstantReferences(text, shared.mStringConstants)
                                   : stlutils::ReplaceConstants(text, shared.mStringConstants);
    }
}

// ------------------------------------------------------------------ replacement

std::vector<AliasMapEntry> ReplaceNodeGetListOfAliasMap(const XmlNode* node, BasicShared& shared)
{
    // The node itself is the first expansion target and each direct "group" child is a further
    // one, so the entries of the node come before those of its groups.
    std::vector<const XmlNode*> targets{node};
    bool sawGroup = false;
    for (const XmlNode* c : ElementChildren(node)) {
        if (NodeNameOf(c) == "group") {
            sawGroup = true;
            targets.push_back(c);
        } else if (sawGroup) {
            // Once a group has been seen, only further groups may follow. An element placed before
            // the first group passes this check; the same element after it throws.
            throw CException("Group failed in " + NodeNameOf(node) +
                                 ": as soon as there is a group, we cant have different children - move it to a "
                                 "group wihtout replace",
                             "Korvane::JuceKorvaneLib::ReplaceNodeGetListOfAliasMap", __LINE__);
        }
    }

    // Several replace elements in one target add up instead of multiplying: one with 3 steps and
    // one with 2 steps give 5 entries, not 6.
    std::vector<AliasMapEntry> entries;
    for (const XmlNode* target : targets) {
        bool hasReplace = false;
        for (const XmlNode* r : ElementChildren(target)) {
            if (NodeNameOf(r) != "replace")
                continue;
            hasReplace = true;
            const std::string src = AttributeText(OwnAttribute(r, "src"));
            const XmlAttribute* fromA = OwnAttribute(r, "from");
            const XmlAttribute* toA = OwnAttribute(r, "to");
            const std::string fromT = AttributeText(fromA);
            const std::string toT = AttributeText(toA);
            // Letter mode needs both ends to be single letters. If just one is, both texts are
            // evaluated as expressions instead. The case of the output follows "from".
            const bool letters = fromA && toA && IsSingleLetter(fromT) && IsSingleLetter(toT);
            const bool upper = letters && std::isupper(static_cast<unsigned char>(fromT[0])) != 0;
            int32_t f = 0;
            int32_t t = 0;
            if (letters) {
                // Letters become positions 0 to 25, so "b" to "d" gives f = 1 and t = 3, and the
                // loop below can treat letters and numbers alike.
                f = std::tolower(static_cast<unsigned char>(fromT[0])) - 'a';
                t = std::tolower(static_cast<unsigned char>(toT[0])) - 'a';
            } else {
                // A missing end counts as 0. With neither "from" nor "to" the range is 0 to 0,
                // which makes one step.
                f = fromA ? EvaluateInt(fromT, shared) : 0;
                t = toA ? EvaluateInt(toT, shared) : 0;
            }
            // Describes an additional alias (src2, src3 and so on) that follows the main counter
            // at a fixed distance, in its own letter or number form.
            struct Further
            {
                std::string name;
                bool letter = false;
                bool upper = false;
                int32_t offset = 0;
            };
            std::vector<Further> further;
            // The numbering must have no gaps: the first missing srcN ends the search, so src4
            // without src3 is ignored.
            for (int k = 2;; ++k) {
                const XmlAttribute* srcN = OwnAttribute(r, ("src" + std::to_string(k)).c_str());
                if (srcN == nullptr)
                    break;
                Further fa;
                fa.name = AttributeText(srcN);
                const XmlAttribute* fromN = OwnAttribute(r, ("from" + std::to_string(k)).c_str());
                const std::string fromNT = AttributeText(fromN);
                if (fromN && IsSingleLetter(fromNT)) {
                    fa.letter = true;
                    fa.upper = std::isupper(static_cast<unsigned char>(fromNT[0])) != 0;
                    const int32_t idx = std::tolower(static_cast<unsigned char>(fromNT[0])) - 'a';
                    // Checks the last letter of an ascending range. With "a" to "c" the span is 2,
                    // so from2 = "x" (23) ends at 25, which is "z", while "y" (24) would reach 26
                    // and throws.
                    if ((t - f) + idx > 25)
                        throw CException("Can't use letters in array node because it would go after Z.",
                                         kAliasSource, __LINE__);
                    // The offset is relative to the start of the main range. For a main range 1 to
                    // 3 and from2 = "a", it is 0 - 1 = -1, so step 1 gives position 0, the letter
                    // "a".
                    fa.offset = idx - f;
                } else {
                    // For numbers 1 to 3 with from2 = "10" the offset is 9, giving 10, 11 and 12.
                    // Without fromN the alias starts at 0.
                    fa.offset = (fromN ? EvaluateInt(fromNT, shared) : 0) - f;
                }
                further.push_back(fa);
            }
            // In letter mode v is a position, so 2 gives "c" or "C"; otherwise it is written as a
            // decimal number.
            auto text = [](int32_t v, bool letter, bool up) {
                if (!letter)
                    return std::to_string(v);
                return std::string(1, static_cast<char>((up ? 'A' : 'a') + v));
            };
            // The items do not depend on the step, so they are collected once and reused for each
            // value of the range.
            const std::vector<const XmlNode*> items = [&] {
                std::vector<const XmlNode*> v;
                for (const XmlNode* i : ElementChildren(r))
                    if (NodeNameOf(i) == "item")
                        v.push_back(i);
                return v;
            }();
            // Both ends are included, and s always runs upwards. A descending main range is
            // mirrored when its text is made: for 3 to 1, f + t - s turns s = 1, 2, 3 into 3, 2,
            // 1.
            for (int32_t s = std::min(f, t); s <= std::max(f, t); ++s) {
                std::map<std::string, std::string> map;
                // Without "src" the range still drives the number of steps but publishes no main
                // alias.
                if (!src.empty())
                    map[src] = text(t < f ? f + t - s : s, letters, upper);
                for (const Further& fa : further)
                    map[fa.name] = text(s + fa.offset, fa.letter, fa.upper);
                // Without items each step gives one entry, so a range 1 to 3 visits the children
                // of the target three times.
                if (items.empty()) {
                    CLog::Log("gui", kLogNotice, "[XML] Array - Duplicate node - No item - Add one duplicate. Src = ",
                              src, " Dest = ", s);
                    entries.push_back({map, target});
                    continue;
                }
                // With items each step gives one entry per item, so 3 steps and 2 items make 6.
                // The map belongs to the step, not the item, so names set by an earlier item stay
                // for later ones unless they are overwritten.
                for (const XmlNode* item : items) {
                    for (int k = 1;; ++k) {
                        const std::string srcName = "src" + Suffix(k);
                        const std::string destName = "dest" + Suffix(k);
                        const XmlAttribute* sA = OwnAttribute(item, srcName.c_str());
                        // The first src of an item is mandatory; a later missing one simply ends
                        // the numbered list.
                        if (sA == nullptr) {
                            if (k == 1)
                                throw CException("Attribute (src) required not defined", kAliasSource, __LINE__);
                            break;
                        }
                        const XmlAttribute* dA = OwnAttribute(item, destName.c_str());
                        if (dA == nullptr)
                            throw CException("Attribute (" + destName + ") required not defined", kAliasSource,
                                             __LINE__);
                        // The text is resolved against the map built so far, which holds the range
                        // value and the earlier pairs. A dest2 can therefore use a name set by the
                        // first src of the same item.
                        map[AttributeText(sA)] = shared.ResolveText(AttributeText(dA), map);
                    }
                    CLog::Log("gui", kLogNotice, "[XML] Array - Duplicate node - Item - Add one duplicate. Src = ",
                              AttributeText(OwnAttribute(item, "src")), " Dest = ", AttributeText(OwnAttribute(item, "dest")));
                    entries.push_back({map, target});
                }
            }
        }
        // A target without a replace element still needs one entry, with no aliases, or its
        // children would never be visited.
        if (!hasReplace)
            entries.push_back({{}, target});
    }
    CLog::Log("gui", kLogNotice, "[XML] Array - Duplicate node ", entries.size(), " times.");
    return entries;
}

// Runs the callback over the content children once per entry. Children go to it directly, so an
// "if" or "for" found here is delivered as an ordinary element, not expanded as ParseMacroNode
// would do.
void ApplyAliasMapToChildren(const XmlNode* node, BasicShared& shared, const std::string& filter,
                             NodeCallback callback, bool numeric)
{
    // The complete list is built before the first alias is written, so range ends and item texts
    // are computed from the constants as they stood before the expansion.
    const std::vector<AliasMapEntry> entries = ReplaceNodeGetListOfAliasMap(node, shared);
    for (const AliasMapEntry& entry : entries) {
        // Must come before the callbacks, which read the constants of this entry from the shared
        // tables. The alias names have to be defined beforehand, or this throws.
        ApplyAliasMap(shared, entry.aliases, shared.mUseConstantReferences);
        // Only values that read entirely as a number reach the numeric table: "4" is stored as
        // 4.0, while "c" leaves an existing numeric entry untouched.
        if (numeric) {
            for (const auto& [name, value] : entry.aliases) {
                double d = 0;
                if (ParseWholeDouble(value, d))
                    shared.mNumericConstants[name] = d;
            }
        }
        for (const XmlNode* child : ElementChildren(entry.node)) {
            const std::string name = NodeNameOf(child);
            // "replace" drives the expansion; "group" elements are expansion
            // targets of their own, never content.
            if (name == "replace" || name == "group")
                continue;
            if (filter.empty() || filter == name)
                callback(child);
        }
    }
}

// ------------------------------------------------------------------ loops

void ForLoopVariable::End(BasicShared& shared, bool numericFlag) const
{
    // Erasing an absent key does nothing, so End may run twice for one variable. StepLoop depends
    // on that, since a finished variable has already cleaned up after itself.
    shared.mStringConstants.erase(name);
    if (numericFlag && numeric)
        shared.mNumericConstants.erase(name);
}

// Moves to the next value and publishes it in the constant tables; false means there is none and
// the constants are gone. An empty current marks a variable that has not started.
bool ForLoopVariable::Step(BasicShared& shared, bool numericFlag)
{
    // A list is judged by its index, since its values may repeat. A range is finished when its
    // text equals the end value, which works because both texts are produced in the same form.
    const bool isList = !values.empty();
    const bool exhausted =
        isList ? valueIndex >= static_cast<int64_t>(values.size()) : (!current.empty() && current == to);
    if (exhausted) {
        End(shared, numericFlag);
        return false;
    }
    // The first call publishes the start value without advancing. The name must be new: a constant
    // already using it makes the add throw instead of being shadowed.
    if (current.empty()) {
        current = from;
        AddStringConstant(shared, name, current, false);
        if (numericFlag && numeric)
            AddDoubleConstant(shared, name, std::stod(current), false);
    } else if (isList) {
        ++valueIndex;
        if (valueIndex >= static_cast<int64_t>(values.size())) {
            End(shared, numericFlag);
            return false;
        }
        current = values[static_cast<std::size_t>(valueIndex)];
        // Written by index instead of through AddStringConstant, which would reject the name
        // because the first step has already added it.
        shared.mStringConstants[name] = current;
        if (numericFlag && numeric)
            shared.mNumericConstants[name] = std::stod(current);
    } else {
        if (!numeric) {
            // Steps the character itself: "a" with increment 2 becomes "c". ParseForLoop has
            // checked that the steps land exactly on the end letter, so this cannot run past it.
            current[0] = static_cast<char>(current[0] + (descending ? -increment : increment));
        } else {
            // Works in long long, so a step near the 32-bit limits does not overflow.
            // std::to_string gives the same form as the stored end value, which the text
            // comparison needs.
            const long long v = std::stoll(current);
            current = std::to_string(descending ? v - increment : v + increment);
        }
        shared.mStringConstants[name] = current;
        if (numericFlag && numeric)
            shared.mNumericConstants[name] = std::stod(current);
    }
    if (inclusive)
        return true;
    // An exclusive range stops on reaching the end value, before the body sees it: 1 to 3 gives 1
    // and 2, and 1 to 1 gives no pass at all.
    if (current == to) {
        End(shared, numericFlag);
        return false;
    }
    return true;
}

// Advances the variables in lockstep. True means that the constants hold the values of the next
// pass; false means that the loop is over and its names have been removed.
bool StepLoop(std::vector<ForLoopVariable>& variables, BasicShared& shared, bool numericFlag)
{
    bool ended = false;
    // Step stands on the left of || so that it runs for each variable even after another has
    // ended. The reverse order would skip it and leave the variables out of step.
    for (ForLoopVariable& v : variables)
        ended = !v.Step(shared, numericFlag) || ended;
    // One finished variable ends the whole loop, so the others, whose constants may still be set,
    // are cleaned up as well.
    if (ended)
        for (ForLoopVariable& v : variables)
            v.End(shared, numericFlag);
    return !ended;
}

// Turns the numbered attributes of a "for" element into variables for StepLoop. It only computes
// and checks the values; the constants are set by the first step.
std::vector<ForLoopVariable> ParseForLoop(const XmlNode* forNode, BasicShared& shared)
{
    std::vector<ForLoopVariable> vars;
    const bool inclusive = GetBoolAttribute("inclusive", forNode, nullptr, true, shared.mNumericConstants);
    // -1 means that no src has been read yet. Real counts are at least 1, so the comparison
    // further down skips the first variable.
    int64_t previousCount = -1;
    for (int k = 1;; ++k) {
        const std::string s = Suffix(k);
        const std::string srcName = "src" + s;
        const std::string fromName = "from" + s;
        const std::string toName = "to" + s;
        const std::string incName = "inc" + s;
        const std::string inName = "in" + s;
        const XmlAttribute* srcA = OwnAttribute(forNode, srcName.c_str());
        // The first missing number ends the list, so src, src2 and src4 define two variables.
        if (srcA == nullptr)
            break;
        ForLoopVariable v;
        v.name = AttributeText(srcA);
        const XmlAttribute* fromA = OwnAttribute(forNode, fromName.c_str());
        const XmlAttribute* toA = OwnAttribute(forNode, toName.c_str());
        const XmlAttribute* inA = OwnAttribute(forNode, inName.c_str());
        int64_t count = 0;
        if (inA == nullptr) {
            if (fromA == nullptr || toA == nullptr)
                throw CException("<for>: " + srcName + " needs '" + fromName + "' and '" + toName + "', or '" +
                                     inName + "'.",
                                 kAliasSource, __LINE__);
            v.increment = GetAttributeValue<int>(incName, forNode, nullptr, 1, shared.mNumericConstants,
                                                 std::numeric_limits<int>::max());
            // The direction comes from the two ends, so the increment is a plain distance. Zero
            // would also break the remainder test below, which divides by it.
            if (v.increment <= 0)
                throw CException("<for>: " + srcName + " needs a positive '" + incName + "' (got " +
                                     std::to_string(v.increment) + ").",
                                 kAliasSource, __LINE__);
            const std::string fromT = AttributeText(fromA);
            const std::string toT = AttributeText(toA);
            int64_t span = 0;
            if (IsSingleLetter(fromT) && IsSingleLetter(toT)) {
                const bool up = std::isupper(static_cast<unsigned char>(fromT[0])) != 0;
                // The end letter takes the case of the start letter, so "A" to "d" means "A" to
                // "D". Mixed cases would otherwise add the distance between the two alphabets to
                // the span.
                const char toLetter = static_cast<char>(up ? std::toupper(static_cast<unsigned char>(toT[0]))
                                                           : std::tolower(static_cast<unsigned char>(toT[0])));
                v.from = fromT;
                v.to = std::string(1, toLetter);
                v.numeric = false;
                span = static_cast<int64_t>(toLetter) - static_cast<int64_t>(fromT[0]);
            } else {
                // Both ends are evaluated and written back as plain integers: "1+2" is stored as
                // "3", so the text comparison in Step can find the end.
                const int32_t f = EvaluateInt(fromT, shared);
                const int32_t t = EvaluateInt(toT, shared);
                v.from = std::to_string(f);
                v.to = std::to_string(t);
                v.numeric = true;
                // Widened to 64 bits first, because the difference of two 32-bit values can exceed
                // 32 bits.
                span = static_cast<int64_t>(t) - static_cast<int64_t>(f);
            }
            v.descending = span < 0;
            v.inclusive = inclusive;
            // A step that does not land on the end value would run past it
            // (past "z" for letters) and never stop.
            if (std::llabs(span) % v.increment != 0)
                throw CException("<for>: " + srcName + ": the step " + std::to_string(v.increment) +
                                     " does not reach '" + v.to + "' from '" + v.from + "'.",
                                 kAliasSource, __LINE__);
            // Counts both ends: 1 to 7 with increment 3 has a span of 6, so 6 / 3 + 1 = 3 values,
            // namely 1, 4 and 7. The count stays the same for an exclusive loop, which makes one
            // pass fewer.
            count = std::llabs(span) / v.increment + 1;
        } else {
            if (fromA != nullptr || toA != nullptr)
                throw CException("<for>: " + srcName + " can't have both '" + inName + "' and '" + fromName +
                                     "'/'" + toName + "' for the same src.",
                                 kAliasSource, __LINE__);
            // The text is expanded before it is split at commas, so a constant can supply the
            // whole list or part of it.
            const std::string text = shared.ExpandText(shared.GetRequiredAttribute(inName, forNode, nullptr, "for"));
            SplitString(text, v.values, ",", false);
            if (v.values.empty())
                throw CException("<for>: " + srcName + ": '" + inName + "' gives no value.", kAliasSource,
                                 __LINE__);
            // Step publishes from as the first value of a list too, so it has to equal the first
            // entry.
            v.from = v.values.front();
            v.to = v.values.back();
            // A single character other than a digit, "-" or "." makes the whole list non-numeric:
            // "1,2,x" fills only the string constant, even for 1 and 2.
            v.numeric = true;
            for (const std::string& value : v.values)
                for (char c : value)
                    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.'))
                        v.numeric = false;
            count = static_cast<int64_t>(v.values.size());
        }
        // The variables advance together, so differing counts would cut the longer ones short. A
        // range 1 to 3 can be paired with "a,b,c" but not with "a,b".
        if (previousCount > 0 && count != previousCount)
            throw CException("<for>: All src must have the same number of values (" + std::to_string(count) +
                                 " values for " + v.name + " conflicts with " + std::to_string(previousCount) +
                                 " for previous srcs.",
                             kAliasSource, __LINE__);
        previousCount = count;
        vars.push_back(std::move(v));
    }
    if (vars.empty())
        throw CException("<for>: requires at least one src.", kAliasSource, __LINE__);
    // The optional index is appended after the count checks and numbers the passes from 1 up to
    // the common count. Its name goes through constant resolution, which the src names do not.
    if (const XmlAttribute* index = OwnAttribute(forNode, "index")) {
        ForLoopVariable v;
        v.name = shared.ResolveText(AttributeText(index), shared.mStringConstants);
        v.from = "1";
        v.to = std::to_string(previousCount);
        v.numeric = true;
        vars.push_back(std::move(v));
    }
    return vars;
}

// ------------------------------------------------------------------ control nodes

namespace {

// Links an "if" to the "elseif" and "else" siblings after it. afterIf says whether such a sibling
// is allowed at this position; stillOpen says that no branch has been taken so far.
struct IfChain
{
    bool afterIf = false;
    bool stillOpen = false;
};

std::unique_ptr<CTiming> StartTiming(const XmlNode* element, const XmlNode* parent, int flags)
{
    // Timing needs both the flag and a title on the element; otherwise the result is null. Callers
    // hold the object until their block ends, so it lives through the whole expansion.
    if ((flags & kMacroTimingLogs) == 0)
        return nullptr;
    const XmlAttribute* title = OwnAttribute(element, "title");
    if (title == nullptr)
        return nullptr;
    return std::make_unique<CTiming>("Build Array " + AttributeText(title) + " - parent : " +
                                         AttributeText(OwnAttribute(parent, "title")),
                                     kLogInfo, "timing");
}

// Shared by "if" and "elseif": evaluates the condition, expands the body when it holds and records
// in the chain whether a later branch may still run.
void EvaluateIfNode(IfChain& chain, const XmlNode* element, SShared& shared, const std::string& filter,
                    const NodeCallback& callback, int flags)
{
    const XmlAttribute* constant = OwnAttribute(element, "constant");
    if (constant == nullptr)
        throw CException("if: Attribute (constant) required not defined", kUtilsSource, __LINE__);
    bool positive = false;
    if (const XmlAttribute* p = OwnAttribute(element, "positive_or_negative"))
        positive = GetXmlBoolAttribute(p, NodeNameOf(element));
    const std::string text = shared.ResolveText(AttributeText(constant), shared.mStringConstants);
    const double v = std::trunc(ArithmeticExpression::Evaluate(text, shared.mNumericConstants));
    // By default the truncated value must be exactly 1, so 1.9 holds but 2 does not. In positive
    // mode anything above 0 after truncation holds: 5 does, while 0.5 becomes 0 and fails.
    const bool condition = positive ? v > 0 : v == 1;
    if (condition)
        ParseMacroNode(element, shared, filter, callback, flags);
    // The nested ParseMacroNode call keeps a chain of its own, so conditions inside the body
    // cannot disturb this one.
    chain.stillOpen = !condition;
}

void RunWith(const XmlNode* element, SShared& shared, const std::string& filter, const NodeCallback& callback,
             int flags)
{
    // All values are computed before the first constant is added, so one entry of a "with" element
    // cannot refer to another entry of the same element.
    const WithConstants with = ParseWithNode(element, shared);
    // Adding without ignoreIfExists refuses a name that is already in use. That is what allows the
    // erasing below: the names removed there were added here and do not belong to an outer scope.
    for (const auto& [name, text] : with.texts)
        AddStringConstant(shared, name, text, false);
    for (const auto& [name, value] : with.doubles) {
        AddDoubleConstant(shared, name, value, false);
        // A double also gets a truncated text form: 2.75 is stored as 2.75 for expressions and as
        // "2" for text replacement.
        AddStringConstant(shared, name, std::to_string(static_cast<long long>(std::trunc(value))), false);
    }
    for (const auto& [name, colour] : with.colours)
        AddColourConstant(shared, name, colour, false);
    ParseMacroNode(element, shared, filter, callback, flags);
    for (const auto& entry : with.texts)
        shared.mStringConstants.erase(entry.first);
    // Doubles were added to two tables and have to leave both, or the next use of the same name
    // would throw.
    for (const auto& entry : with.doubles) {
        shared.mNumericConstants.erase(entry.first);
        shared.mStringConstants.erase(entry.first);
    }
    for (const auto& entry : with.colours)
        shared.mColourConstants.erase(entry.first);
}

void WriteMessage(const XmlNode* element, SShared& shared)
{
    // Returns before any resolving, so a disabled log costs nothing, and errors in the message
    // text can surface only while this level is enabled.
    if (!CLog::GetInstance().IsEnabled("gui", kLogNotice))
        return;
    const std::string text = shared.ResolveText(AttributeText(OwnAttribute(element, "text")), shared.mStringConstants);
    std::string line = "[XML][DEBUG] Message node " + AttributeText(OwnAttribute(element, "title")) + ": " + text;
    // The mere presence of "eval" switches evaluation on; its value is not read. The result is
    // logged truncated, so 3.5 appears as 3.
    if (OwnAttribute(element, "eval") != nullptr) {
        const double v = ArithmeticExpression::Evaluate(text, shared.mNumericConstants);
        line += ". Evaluated to: " + std::to_string(static_cast<long long>(std::trunc(v)));
    }
    CLog::GetInstance().Write("gui", kLogNotice, line);
}

}  // namespace

// Reads the numbered constants of a "with" element without touching the shared tables; RunWith
// publishes and removes them. The list ends at the first missing srcN.
WithConstants ParseWithNode(const XmlNode* node, SShared& shared)
{
    WithConstants out;
    for (int k = 1;; ++k) {
        const std::string s = Suffix(k);
        const std::string key = "src" + s;
        const XmlAttribute* srcA = OwnAttribute(node, key.c_str());
        if (srcA == nullptr)
            break;
        const std::string strKey = "string" + s;
        const std::string dblKey = "double" + s;
        const std::string colKey = "color" + s;
        const XmlAttribute* strA = OwnAttribute(node, strKey.c_str());
        const XmlAttribute* dblA = OwnAttribute(node, dblKey.c_str());
        const XmlAttribute* colA = OwnAttribute(node, colKey.c_str());
        // Each src takes exactly one value kind. None or several is an error, which keeps the
        // branches below unambiguous.
        const int present = (strA ? 1 : 0) + (dblA ? 1 : 0) + (colA ? 1 : 0);
        if (present == 0)
            throw CException("<with>: " + key + " needs " + strKey + " or " + dblKey + " or " + colKey + ".",
                             kUtilsSource, __LINE__);
        if (present > 1) {
            // Names two of the offending attributes: string and color are reported as that pair,
            // and when all three are present the message shows string and double.
            const std::string first = strA ? strKey : dblKey;
            const std::string second = (strA && dblA) ? dblKey : colKey;
            throw CException("<with>: " + key + " can't have both " + first + " and " + second + ".", kUtilsSource,
                             __LINE__);
        }
        const std::string name = AttributeText(srcA);
        if (strA) {
            out.texts.emplace_back(name, shared.ExpandText(AttributeText(strA)));
        } else if (dblA) {
            // Constants are replaced in the text first, and the resulting expression is then
            // evaluated with the numeric constants. Fractions are kept, unlike in range ends.
            const std::string text = shared.ResolveText(AttributeText(dblA), shared.mStringConstants);
            out.doubles.emplace_back(name, ArithmeticExpression::Evaluate(text, shared.mNumericConstants));
        } else {
            out.colours.emplace_back(name, AColour::ParseColour(shared, AttributeText(colA)).getARGB());
        }
    }
    return out;
}

// Central dispatcher: control elements are expanded in document order and other elements go to the
// callback if they pass the filter. An empty filter lets each of them through, and a null node
// does nothing.
void ParseMacroNode(const XmlNode* node, SShared& shared, const std::string& filter, NodeCallback callback,
                    int flags)
{
    if (node == nullptr)
        return;
    const std::vector<const XmlNode*> children = ElementChildren(node);
    bool hasReplace = false;
    bool hasFor = false;
    // The children are scanned before any is handled, because one "replace" or "group" changes how
    // the whole node is treated, wherever it stands.
    for (const XmlNode* c : children) {
        const std::string name = NodeNameOf(c);
        hasReplace = hasReplace || name == "replace" || name == "group";
        hasFor = hasFor || name == "for";
    }
    if (hasReplace) {
        if ((flags & kMacroNoReplacement) != 0)
            throw CException("<array> and <replace> nodes are not supported in this context. Use <for> instead.",
                             kUtilsSource, __LINE__);
        if (hasFor)
            throw CException("Can't mix <for> and <replace> inside the same node", kUtilsSource, __LINE__);
        // From here the alias expansion handles the node alone. The chain and the control elements
        // below play no part, so an "if" beside a "replace" is not evaluated.
        ApplyAliasMapToChildren(node, shared, filter, std::move(callback), (flags & kMacroNumericValues) != 0);
        return;
    }

    // The chain is local to this call, so an "else" can only answer an "if" among its own
    // siblings.
    IfChain chain;
    const bool numeric = (flags & kMacroNumericValues) != 0;
    for (const XmlNode* x : children) {
        const std::string name = NodeNameOf(x);
        if (name == "for") {
            auto timing = StartTiming(x, node, flags);
            std::vector<ForLoopVariable> vars = ParseForLoop(x, shared);
            // Each pass expands the same body again; the constants set by StepLoop are what makes
            // the passes differ. The loop state lives in vars, so nested loops do not interfere.
            while (StepLoop(vars, shared, numeric))
                ParseMacroNode(x, shared, filter, callback, flags);
            chain.afterIf = false;
        } else if (name.size() >= 10 && name.compare(0, 9, "template:") == 0) {
            // The prefix "template:" has 9 characters, and the length test asks for at least one
            // more. A bare "template:" therefore falls through to the callback branch.
            InstantiateTemplate(x, name.substr(9), shared, filter, callback, flags);
            chain.afterIf = false;
        } else if (name == "attribute") {
            // keeps the if chain
        } else if (name == "if") {
            // A new "if" always starts a fresh decision, because EvaluateIfNode overwrites
            // stillOpen whatever the previous chain left there.
            EvaluateIfNode(chain, x, shared, filter, callback, flags);
            chain.afterIf = true;
        } else if (name == "elseif") {
            if (!chain.afterIf)
                throw CException("<elseif> node is only accepted after a <if> or <elseif>.", kUtilsSource, __LINE__);
            // Once a branch has been taken, later conditions are not even evaluated, so their
            // expressions have no effect.
            if (chain.stillOpen)
                EvaluateIfNode(chain, x, shared, filter, callback, flags);
            chain.afterIf = true;
        } else if (name == "else") {
            if (!chain.afterIf)
                throw CException("<else> node is only accepted after a <if> or <elseif>.", kUtilsSource, __LINE__);
            if (chain.stillOpen)
                ParseMacroNode(x, shared, filter, callback, flags);
            // An "else" closes the chain; a second "else" or an "elseif" after it throws.
            chain.afterIf = false;
        } else if (name == "with") {
            RunWith(x, shared, filter, callback, flags);
            chain.afterIf = false;
        } else if (name == "array") {
            // An "array" depends on alias replacement, so contexts that forbid replacement refuse
            // it just like "replace" children.
            if ((flags & kMacroNoReplacement) != 0)
                throw CException("<array> and <replace> nodes are not supported in this context. Use <for> instead.",
                                 kUtilsSource, __LINE__);
            auto timing = StartTiming(x, node, flags);
            ApplyAliasMapToChildren(x, shared, filter, callback, numeric);
            chain.afterIf = false;
        } else if (name == "message") {
            WriteMessage(x, shared);
            chain.afterIf = false;
        } else {
            if (filter.empty() || filter == name)
                callback(x);
            // Ordinary content breaks the chain even when the filter drops it, so an "else" after
            // such an element throws.
            chain.afterIf = false;
        }
    }
}

// Shorthand for ParseMacroNode with an empty filter, so the callback receives content elements of
// any name.
void ForEachMacroItem(const XmlNode* node, SShared& shared, NodeCallback callback, int flags)
{
    ParseMacroNode(node, shared, std::string(), std::move(callback), flags);
}

// ------------------------------------------------------------------ copies and styles

XmlNode* CopyNodeWithConstants(XmlDoc& document, const std::string& newName, XmlNode* newParent,
                               const XmlNode* source, const stlutils::StringConstants& constants,
                               bool useReferences)
{
    // allocate_string copies the text into the memory pool of the target document, so the copy
    // does not depend on the lifetime of the source.
    XmlNode* copy = document.allocate_node(rapidxml::node_element, document.allocate_string(newName.c_str()));
    for (const XmlAttribute* a = source->first_attribute(); a != nullptr; a = a->next_attribute()) {
        // Constants are replaced at copy time, which fixes the current values in the new node.
        // Later changes to the table no longer affect it.
        const std::string value = useReferences ? stlutils::ReplaceConstantReferences(AttributeText(a), constants)
                                                : stlutils::ReplaceConstants(AttributeText(a), constants);
        copy->append_attribute(document.allocate_attribute(
            document.allocate_string(std::string(a->name(), a->name_size()).c_str()),
            document.allocate_string(value.c_str())));
    }
    // The new node is attached here, either to the given parent or, without one, at the top level
    // of the document.
    if (newParent != nullptr)
        newParent->append_node(copy);
    else
        document.append_node(copy);
    // Children keep their own names, as newName applies to the top node only, and attach
    // themselves to the copy. Only elements are followed, so text content is not carried over.
    for (const XmlNode* c : ElementChildren(source))
        CopyNodeWithConstants(document, NodeNameOf(c), copy, c, constants, useReferences);
    return copy;
}

// Copies elements and attributes with their texts unchanged. The returned node is not attached to
// anything; the caller has to append it where it belongs.
XmlNode* DeepCopyNode(XmlDoc& document, const XmlNode* source)
{
    XmlNode* copy = document.allocate_node(rapidxml::node_element,
                                           document.allocate_string(NodeNameOf(source).c_str()));
    for (const XmlAttribute* a = source->first_attribute(); a != nullptr; a = a->next_attribute())
        copy->append_attribute(document.allocate_attribute(
            document.allocate_string(std::string(a->name(), a->name_size()).c_str()),
            document.allocate_string(AttributeText(a).c_str())));
    for (const XmlNode* c : ElementChildren(source))
        copy->append_node(DeepCopyNode(document, c));
    return copy;
}

const XmlNode* GetStyleNode(const XmlAttribute* attribute, const std::map<std::string, const XmlNode*>& styles)
{
    // No style attribute is a normal case and gives null, whereas naming an unknown style is an
    // error.
    if (attribute == nullptr)
        return nullptr;
    const std::string name = AttributeText(attribute);
    auto it = styles.find(name);
    if (it == styles.end())
        throw CException("Style " + name + " not existing", kUtilsSource, __LINE__);
    return it->second;
}

// ------------------------------------------------------------------ titled search

const XmlNode* FindNodeByTitle(const XmlNode* node, const std::string& title, const BasicShared& shared)
{
    if (node == nullptr)
        return nullptr;
    // The title is resolved with the constants of the moment, so one node can match during one
    // loop pass and not during another.
    std::string own;
    try {
        own = shared.ResolveText(AttributeText(OwnAttribute(node, "title")), shared.mStringConstants);
    } catch (const CException&) {
        // A title that refers to constants not defined now (a loop variable
        // outside its loop) matches nothing.
        own.clear();
    }
    // Only the part before the first colon is compared: a node titled "Mixer:left" is found by
    // searching for "Mixer".
    const auto colon = own.find(':');
    if (colon != std::string::npos)
        own.resize(colon);
    if (own == title)
        return node;
    // Depth-first in document order: a node is tested before its children, and the first match
    // wins.
    for (const XmlNode* c : ElementChildren(node))
        if (const XmlNode* found = FindNodeByTitle(c, title, shared))
            return found;
    return nullptr;
}

std::vector<const XmlNode*> CollectNodesByName(const XmlNode* node, const std::string& name)
{
    std::vector<const XmlNode*> out;
    if (node == nullptr)
        return out;
    // std::function gives the lambda a name through which it can call itself. The start node is
    // tested too, and parents come before their children.
    std::function<void(const XmlNode*)> walk = [&](const XmlNode* n) {
        if (NodeNameOf(n) == name)
            out.push_back(n);
        for (const XmlNode* c : ElementChildren(n))
            walk(c);
    };
    walk(node);
    return out;
}

TitledNodeSearchResult FindTitledNodeInGuiFiles(const std::string& folder, const std::string& fileName,
                                                const std::string& title, const std::string& section,
                                                std::unique_ptr<XmlDocument>& holder, BasicShared& shared,
                                                bool skipOwnSearch, bool followIncludes)
{
    TitledNodeSearchResult result;
    // Plain concatenation, so folder must bring its own trailing separator. Included files are
    // looked up in the same folder.
    const std::string path = folder + fileName;
    const std::string bytes = ReadFileToString(path);
    // A file without content counts as "not found", and holder keeps the document it had.
    if (bytes.empty())
        return result;
    // holder owns the document that result.node points into, so the caller must keep it as long as
    // the node is used. Loading another file replaces it and invalidates nodes of the previous
    // one.
    holder = std::make_unique<XmlDocument>(bytes, false, path);
    const XmlNode* root = holder->document.first_node("rootnode");
    if (root == nullptr)
        return result;
    // Without a section the search starts at the first child of the root. If the requested start
    // does not exist, the whole root is searched.
    const XmlNode* searchRoot = section.empty() ? root->first_node() : root->first_node(section.c_str());
    if (searchRoot == nullptr)
        searchRoot = root;

    if (!skipOwnSearch) {
        if (const XmlNode* found = FindNodeByTitle(searchRoot, title, shared)) {
            result.node = found;
            result.fileName = fileName;
            return result;
        }
        // A title that uses a loop variable cannot be resolved outside its loop. So each loop is
        // stepped through and the search repeated per pass: a variable running from 1 to 3 gives
        // three attempts.
        for (const XmlNode* forNode : CollectNodesByName(searchRoot, "for")) {
            std::vector<ForLoopVariable> vars = ParseForLoop(forNode, shared);
            while (StepLoop(vars, shared, true)) {
                if (const XmlNode* found = FindNodeByTitle(searchRoot, title, shared)) {
                    result.node = found;
                    result.fileName = fileName;
                    // Returning from inside the loop skips the cleanup of StepLoop, so it is done
                    // here. The values are saved first, which lets the caller know the pass in
                    // which the title matched.
                    for (ForLoopVariable& v : vars) {
                        result.loopValues[v.name] = v.current;
                        v.End(shared, true);
                    }
                    return result;
                }
            }
        }
    }
    if (!followIncludes)
        return result;

    // With the section "components" this is the search root found above;
    // otherwise the root's components (none: nothing to follow).
    const XmlNode* includeRoot = root->first_node("components");
    // The names are copied as strings before any recursion, because the first nested call replaces
    // holder and destroys the nodes they came from.
    std::vector<std::string> files;
    for (const XmlNode* inc : CollectNodesByName(includeRoot, "xmlfile_component"))
        if (const XmlAttribute* f = OwnAttribute(inc, "filename"))
            files.push_back(AttributeText(f));
    // First round: only the included files themselves are searched, so a match in a direct include
    // is preferred to one nested deeper.
    for (const std::string& f : files) {
        TitledNodeSearchResult r = FindTitledNodeInGuiFiles(folder, f, title, section, holder, shared, false, false);
        if (r.node != nullptr)
            return r;
    }
    // Second round: the own content of each include was searched above and is skipped, and now its
    // includes are followed. The files are loaded again, since holder keeps just one document.
    for (const std::string& f : files) {
        TitledNodeSearchResult r = FindTitledNodeInGuiFiles(folder, f, title, section, holder, shared, true, true);
        if (r.node != nullptr)
            return r;
    }
    return result;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
