#pragma once
// The expansion of GUI descriptions while they are read: the constant tables'
// insertion rules, replacement ("array"/"replace"/"group"), loops ("for"),
// conditions, "with" blocks and "message" lines; node copies with constants
// substituted; style lookup; and the search of a titled element in GUI files.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "jucekorvanelib/Utils/BasicShared.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class SShared;

// The source that the builder's exceptions name, in each of its units.
inline constexpr const char* kUIBuilderSource = "jucekorvanelib/src/DeclarativeUI/UIBuilder";

// ---- constant tables -----------------------------------------------------------
// Syntax version 1 refuses a name that contains another or is contained in
// another; an existing name is kept with ignoreIfExists and refused otherwise.
void AddStringConstant(BasicShared& shared, const std::string& name, const std::string& value, bool ignoreIfExists);
void AddColourConstant(BasicShared& shared, const std::string& name, uint32_t colour, bool ignoreIfExists);
void AddDoubleConstant(BasicShared& shared, const std::string& name, double value, bool ignoreIfExists);
// "String constant is missing : <name>" when absent.
std::string GetConstStringAlias(const BasicShared& shared, const std::string& name);
// Each alias must already be a string constant; its value becomes the text
// with constants substituted (reference form or plain replacement).
void ApplyAliasMap(BasicShared& shared, const std::map<std::string, std::string>& aliases, bool useReferences);

// ---- walking children ---------------------------------------------------------
using NodeCallback = std::function<void(const XmlNode*)>;

enum MacroFlags : int
{
    kMacroNumericValues = 1,  // loop and alias values also become numeric constants
    kMacroTimingLogs = 2,     // titled "for" and "array" elements are timed
    kMacroNoReplacement = 4,  // "array", "replace" and "group" are refused
};

// Expands the control elements among node's children and hands every other
// child (with a non-empty filter: every child of that name) to the callback.
void ParseMacroNode(const XmlNode* node, SShared& shared, const std::string& filter, NodeCallback callback,
                    int flags);
void ForEachMacroItem(const XmlNode* node, SShared& shared, NodeCallback callback, int flags);

// The element children of a node, in document order.
std::vector<const XmlNode*> ElementChildren(const XmlNode* node);
std::string NodeNameOf(const XmlNode* node);
// The attribute of the node itself; null when absent.
const XmlAttribute* OwnAttribute(const XmlNode* node, const char* name);
// The raw text of an attribute; empty for null.
std::string AttributeText(const XmlAttribute* attribute);
// A monotonic clock in microseconds (stage times).
int64_t MonotonicMicros();

// ---- attribute lists ------------------------------------------------------------
// The attribute (node, then template node) with the string constants
// resolved, split at any of the separator characters into `out`; empty
// pieces are left out. Nothing when the attribute is absent.
void GetStringListAttribute(const BasicShared& shared, std::vector<std::string>& out, std::string_view name,
                            const XmlNode* node, const XmlNode* templateNode, std::string_view separators);
// The items of that list, each a colour (constants and colour names as for
// one colour attribute); a malformed item raises the colour reader's error.
std::vector<uint32_t> GetColourListAttribute(std::string_view name, const XmlNode* node, const XmlNode* templateNode,
                                             const BasicShared& shared, std::string_view separators);

// ---- replacement ----------------------------------------------------------------
struct AliasMapEntry
{
    std::map<std::string, std::string> aliases;
    const XmlNode* node = nullptr;
};

std::vector<AliasMapEntry> ReplaceNodeGetListOfAliasMap(const XmlNode* node, BasicShared& shared);
void ApplyAliasMapToChildren(const XmlNode* node, BasicShared& shared, const std::string& filter,
                             NodeCallback callback, bool numeric);

// ---- loops ------------------------------------------------------------------------
struct ForLoopVariable
{
    std::string name;
    std::string from;
    std::string to;
    std::string current;
    bool descending = false;
    bool inclusive = true;
    int32_t increment = 1;
    bool numeric = false;
    std::vector<std::string> values;
    int64_t valueIndex = 0;

    // Publishes the next value; false when the variable is exhausted (its
    // constants are then removed).
    bool Step(BasicShared& shared, bool numericFlag);
    // Removes the variable's constants.
    void End(BasicShared& shared, bool numericFlag) const;
};

// Steps every variable once (all of them, even after one has ended); false
// when any has ended, and then no variable keeps its constants.
bool StepLoop(std::vector<ForLoopVariable>& variables, BasicShared& shared, bool numericFlag);

// Loop inputs that would never reach their end (a step that is zero,
// negative or does not divide the range, an empty "in" list) are refused.
std::vector<ForLoopVariable> ParseForLoop(const XmlNode* forNode, BasicShared& shared);

// ---- "with" -------------------------------------------------------------------------
struct WithConstants
{
    std::vector<std::pair<std::string, std::string>> texts;
    std::vector<std::pair<std::string, double>> doubles;
    std::vector<std::pair<std::string, uint32_t>> colours;
};
WithConstants ParseWithNode(const XmlNode* node, SShared& shared);

// ---- copies and styles ----------------------------------------------------------------
// A copy of source named newName in the document's memory, appended to
// newParent (top level when null); attribute values have their constants
// substituted; children are copied recursively.
XmlNode* CopyNodeWithConstants(XmlDoc& document, const std::string& newName, XmlNode* newParent,
                               const XmlNode* source, const stlutils::StringConstants& constants,
                               bool useReferences);
// A deep copy of source (attributes and children, names and values copied
// into the document).
XmlNode* DeepCopyNode(XmlDoc& document, const XmlNode* source);
// The style named by the attribute's raw value; null attribute: null;
// unknown name: "Style <name> not existing".
const XmlNode* GetStyleNode(const XmlAttribute* attribute, const std::map<std::string, const XmlNode*>& styles);

// ---- titled node search --------------------------------------------------------------
struct TitledNodeSearchResult
{
    const XmlNode* node = nullptr;
    std::string fileName;
    std::map<std::string, std::string> loopValues;
};

// First element of the subtree whose resolved title (the part before the
// first ':') equals title.
const XmlNode* FindNodeByTitle(const XmlNode* node, const std::string& title, const BasicShared& shared);
// Elements of the subtree (node included) of that name, pre-order.
std::vector<const XmlNode*> CollectNodesByName(const XmlNode* node, const std::string& name);
// Searches folder + fileName (and the files its components include) for the
// titled element; the returned node lives in the document held by holder.
TitledNodeSearchResult FindTitledNodeInGuiFiles(const std::string& folder, const std::string& fileName,
                                                const std::string& title, const std::string& section,
                                                std::unique_ptr<XmlDocument>& holder, BasicShared& shared,
                                                bool skipOwnSearch, bool followIncludes);

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
