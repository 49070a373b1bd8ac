/*
 * Turns the XML description of the MIDI controllers into MidiControllerDesc entries and standalone
 * port settings, and throws a CException at the first rule a document breaks.
 * ReadControllerDocument drives the reading: the default name and standalone settings first, then
 * the controllers of the main document, of its includes and of the product file, all appended to
 * one list. For each controller the ports and options are read before its actions, which are
 * sorted by what triggers them. ParseControllerNames goes through such files for the names alone.
 * AddMidiLearnRpnActions fills in parameters that have no action yet, so it has to run after the
 * parsing.
 */
#include "wrapperlib/Midi/ControllerOutputConfig.h"
#include "wrapperlib/Midi/OutputMidiManager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::WrapperLib {

namespace {

constexpr const char* kSource = "wrapperlib/src/Midi/OutputMidiManager";

[[noreturn]] void Fail(const std::string& message, int line) { throw CException(message, kSource, line); }
// A macro, so that __LINE__ gives the line of the failed check and not a line inside Fail.
#define QV_FAIL(message) Fail((message), __LINE__)

const XmlAttribute* Attr(const XmlNode* node, std::string_view name) { return FindXmlAttribute(node, name); }
// Copies by pointer and length, so the value needs no terminating zero. The attribute must not be
// null; callers test for it first.
std::string Text(const XmlAttribute* a) { return std::string(a->value(), a->value_size()); }

// Fails only when the attribute is missing. An empty value counts as defined and is returned as an
// empty string.
std::string Required(const XmlNode* node, std::string_view name)
{
    const XmlAttribute* a = Attr(node, name);
    if (a == nullptr)
        QV_FAIL("Attribute (" + std::string(name) + ") required not defined");
    return Text(a);
}

std::string NodeName(const XmlNode* node) { return std::string(node->name(), node->name_size()); }

// The fallback applies only when the attribute is absent. Passing the field's current value as
// fallback therefore leaves that field unchanged.
bool ReadBool(const XmlNode* node, std::string_view name, bool fallback)
{
    const XmlAttribute* a = Attr(node, name);
    return a != nullptr ? GetXmlBoolAttribute(a, NodeName(node)) : fallback;
}

// strtol with base 0 or 10; false when no digit is read or it overflows.
bool ParseLong(const std::string& text, int base, long long& out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like an overflow here.
    errno = 0;
    out = std::strtoll(begin, &end, base);
    return end != begin && errno != ERANGE;
}

// Decimal only, unlike ParseLong with base 0. strtoull accepts a minus sign and wraps the result,
// so "-1" would become the largest value; the search for '-' refuses such text.
bool ParseUnsigned(const std::string& text, unsigned long long& out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    out = std::strtoull(begin, &end, 10);
    return end != begin && errno != ERANGE && text.find('-') == std::string::npos;
}

// Collects the direct children of that name in document order; deeper descendants are not visited.
// The pointers stay valid only as long as the document they belong to.
std::vector<const XmlNode*> Children(const XmlNode* node, std::string_view name)
{
    std::vector<const XmlNode*> out;
    for (const XmlNode* c = node->first_node(name.data(), name.size()); c != nullptr;
         c = c->next_sibling(name.data(), name.size()))
        out.push_back(c);
    return out;
}

// An attribute name may be repeated on one element, for instance midiname once per port, so the
// values are gathered in the order they are written.
std::vector<std::string> AllValues(const XmlNode* node, std::string_view name)
{
    std::vector<std::string> out;
    for (const XmlAttribute* a = node->first_attribute(name.data(), name.size()); a != nullptr;
         a = a->next_attribute(name.data(), name.size()))
        out.push_back(Text(a));
    return out;
}

int32_t CountAttrs(const XmlNode* node, std::string_view name) { return static_cast<int32_t>(AllValues(node, name).size()); }

// Holds references only, so it must not outlive the controller description and the lookup it was
// built from. The controller name serves the error messages.
struct ActionContext
{
    const std::string& controller;
    const ControllerParamLookup& params;
};

// The type and version of an action or actions element.
void ReadTypeAndVersion(const ActionContext& ctx, const XmlNode* node, MidiControllerAction& a)
{
    const std::string type = Required(node, "type");
    auto it = std::find(kMidiActionTypeNames.begin(), kMidiActionTypeNames.end(), type);
    if (it == kMidiActionTypeNames.end())
        QV_FAIL(ctx.controller + ": Unknown midi message type '" + type + "'");
    // The type is stored as its position in kMidiActionTypeNames. The order of that table must
    // therefore agree with the kAction constants and with the rows of kSupported below.
    a.mType = static_cast<size_t>(it - kMidiActionTypeNames.begin());
    if (const XmlAttribute* s = Attr(node, "subcommandid"))
    {
        // Base 0 lets the file write the number in decimal or in hex: "0x10" and "16" give the
        // same id.
        long long v = 0;
        if (!ParseLong(Text(s), 0, v))
            QV_FAIL(ctx.controller + ": Bad subcommandid: " + Text(s));
        a.mSubCommandId = static_cast<int32_t>(v);
    }
    // These three types have no protocol variants. The version attribute is not read for them, and
    // 1 is stored so that the version field still holds a valid number.
    if (a.mType == kActionSendCurrentValues || a.mType == kActionRpn || a.mType == kActionNrpn)
    {
        a.mVersion = 1;
        return;
    }
    const std::string text = Required(node, "version");
    unsigned long long v = 0;
    if (!ParseUnsigned(text, v))
        QV_FAIL(ctx.controller + ": Bad version for action node: '" + text + "'");
    if (v < 1 || v > 3)
        QV_FAIL(ctx.controller + ": Bad version for action node: '" + text + "'. Max version is 3");
    // One row per action type, in the order of kMidiActionTypeNames, and one column per protocol
    // version 1 to 3. Row 3 is {0, 1, 1}, so that type is accepted with version 2 or 3 and refused
    // with 1. A new type needs a row here as well as a name.
    static const bool kSupported[12][3] = {{1, 1, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 1},
                                           {1, 1, 1}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    if (!kSupported[a.mType][v - 1])
        QV_FAIL(ctx.controller + ": Action '" + type + "' not supported by protocol version " + std::to_string(v));
    a.mVersion = static_cast<int32_t>(v);
}

// Reads one entry of an item list. 0 is reserved as the result for all_items_off, which is why an
// explicit itemid of 0 is refused: the two could not be told apart afterwards.
uint32_t ReadItem(const ActionContext& ctx, const XmlNode* item)
{
    const XmlAttribute* id = Attr(item, "itemid");
    const XmlAttribute* off = Attr(item, "all_items_off");
    // True when both attributes are present and also when both are missing, so exactly one of them
    // gets past this test.
    if ((id != nullptr) == (off != nullptr))
        QV_FAIL(ctx.controller + ": must have EITHER an itemid=Item HW or all_items_off='1' (all others items are off)");
    if (off != nullptr)
    {
        if (Text(off) != "1")
            QV_FAIL(ctx.controller + ": noitem=1 is the only syntax enabled with attribute all_items_off");
        return 0;
    }
    unsigned long long v = 0;
    if (!ParseUnsigned(Text(id), v))
        QV_FAIL(ctx.controller + ": Bad itemid: " + Text(id));
    if (v == 0)
        QV_FAIL(ctx.controller + ": cannot have itemid=0. You must use all_items_off='1' (all others items are off)");
    return static_cast<uint32_t>(v);
}

// Fills one action from the element that carries its attributes. typeText is
// the element's own "type" attribute (empty for children of actions).
void FillAction(const ActionContext& ctx, const XmlNode* node, MidiControllerAction& a)
{
    // The caller must have set mType, and mParamId where there is a parameter, before this point:
    // the checks below depend on both. Fields whose attribute is absent keep what the caller put
    // there, which is how defaults and group settings reach the action.
    const std::string typeText = Attr(node, "type") != nullptr ? Text(Attr(node, "type")) : std::string();
    const std::string typeName(kMidiActionTypeNames[a.mType]);
    // The types excluded here have no use for a fixed on value. The same flag also governs
    // senddiscreteval, since both determine the value that is sent.
    const bool takesOnValue = a.mType != kActionLcd && a.mType != kActionSendCurrentValues &&
                              a.mType != kActionSetLedColorString && a.mType != kActionSoftConnect;
    const bool takesItems = a.mType != kActionLcd && a.mType != kActionSendCurrentValues &&
                            a.mType != kActionSoftConnect;

    if (const XmlAttribute* on = Attr(node, "onvalue"))
    {
        if (!takesOnValue)
            QV_FAIL(ctx.controller + ": " + typeText + ": can't have 'onvalue' attribute.");
        long long v = 0;
        if (!ParseLong(Text(on), 0, v))
            QV_FAIL(ctx.controller + ": Bad onvalue: " + Text(on));
        // 0 to 127 is the range of a seven-bit MIDI data byte.
        if (v < 0 || v > 127)
            QV_FAIL(ctx.controller + ": onvalue must be between 0 and 127.");
        a.mOnValue = static_cast<int32_t>(v);
    }
    if (ReadBool(node, "senddiscreteval", false))
    {
        if (!takesOnValue)
            QV_FAIL(ctx.controller + ": " + typeText + ": can't have 'onvalue' attribute.");
        // A negative mOnValue means that no onvalue was given. This works because onvalue has
        // already been read above; the order of the two blocks matters.
        if (a.mOnValue >= 0)
            QV_FAIL(ctx.controller + ": can't have both 'onvalue' and 'senddiscreteval'.");
        if (a.mParamId == -1)
            QV_FAIL(ctx.controller + ": 'senddiscreteval' needs a param.");
        // The number of item names of the parameter. Without a lookup function the count is 0,
        // which is then refused just like a parameter that has no names.
        a.mDiscreteValueCount = ctx.params.itemCount ? ctx.params.itemCount(a.mParamId) : 0;
        if (a.mDiscreteValueCount == 0)
            QV_FAIL(ctx.controller + ": 'senddiscreteval' on parameter " + std::to_string(a.mParamId) +
                    " which has no item names.");
    }
    if (ReadBool(node, "onlyfromcc", false))
    {
        // onlyfromcc sets all three transmit switches at once. The test is for presence, not
        // value, so even transmitfromcc="1", which would agree with it, is refused.
        if (Attr(node, "transmitfromcc") || Attr(node, "transmitfromrpn") || Attr(node, "transmitfromother"))
            QV_FAIL(ctx.controller +
                    ": onlyfromcc can't be used with transmitfromcc, transmitfromrpn or transmitfromother.");
        a.mTransmitFromCc = true;
        a.mTransmitFromRpn = false;
        a.mTransmitFromOther = false;
    }
    else
    {
        a.mTransmitFromCc = ReadBool(node, "transmitfromcc", a.mTransmitFromCc);
        a.mTransmitFromRpn = ReadBool(node, "transmitfromrpn", a.mTransmitFromRpn);
        a.mTransmitFromOther = ReadBool(node, "transmitfromother", a.mTransmitFromOther);
    }
    // The current value is the fallback, so a control child, for which the caller has already set
    // mOnlyIfChanged, keeps it unless the attribute says otherwise.
    a.mOnlyIfChanged = ReadBool(node, "onlyifchanged", a.mOnlyIfChanged);
    a.mAsync = ReadBool(node, "async", a.mAsync);

    const XmlAttribute* itemId = Attr(node, "itemid");
    const std::vector<const XmlNode*> items = Children(node, "item");
    const std::vector<const XmlNode*> multiple = Children(node, "multiple_item");
    // Only a param child of an actions group names its parameter here; a
    // single action element is reported as an init one, whatever it carries.
    const XmlAttribute* childParam = NodeName(node) == "param" ? Attr(node, "param") : nullptr;
    const std::string where = childParam != nullptr ? "action on param " + Text(childParam) : "action on init ";
    // A type that takes items needs exactly one source for them: the itemid attribute, item
    // children or multiple_item children. When both kinds of children are present, the item list
    // is the one used.
    if (takesItems)
    {
        if (itemId != nullptr && (!items.empty() || !multiple.empty()))
            QV_FAIL(ctx.controller + ": " + where + ": can't have an itemid attribute and a list of items'");
        if (itemId != nullptr)
        {
            unsigned long long v = 0;
            if (!ParseUnsigned(Text(itemId), v))
                QV_FAIL(ctx.controller + ": Bad itemid: " + Text(itemId));
            a.mItemId = static_cast<int32_t>(v);
        }
        else if (!items.empty())
        {
            for (const XmlNode* i : items)
                a.mItems.push_back(ReadItem(ctx, i));
            // With item children, the list runs parallel to the parameter's values: a parameter
            // with 4 item names needs exactly 4 items. A count of 0, for a parameter without
            // names, skips the check, as does an action without a parameter.
            if (a.mParamId != -1 && ctx.params.itemCount)
            {
                const int32_t steps = ctx.params.itemCount(a.mParamId);
                if (steps > 0 && steps != static_cast<int32_t>(a.mItems.size()))
                    QV_FAIL(ctx.controller + ": nb items (" + std::to_string(a.mItems.size()) +
                            ") MUST BE EQUAL to param nb items (" + std::to_string(steps) + ")");
            }
        }
        else if (!multiple.empty())
        {
            // This list goes into the same mItems field, and mMultipleItems is what tells the two
            // kinds apart. It is not matched to the parameter's item names, so no count is
            // compared.
            for (const XmlNode* i : multiple)
                a.mItems.push_back(ReadItem(ctx, i));
            a.mMultipleItems = true;
        }
        else
            QV_FAIL(ctx.controller + ": " + where + ": must have either an itemid attribute or a list of items'");
    }
    else if (itemId != nullptr || !items.empty() || !multiple.empty())
        QV_FAIL(ctx.controller + ": " + typeText + " action can't have an itemid attribute or a list of items.'");

    if (const XmlAttribute* index = Attr(node, "index"); index != nullptr && NodeName(node) != "actions")
    {
        if (a.mType != kActionSetProperty)
            QV_FAIL(ctx.controller + ": action " + typeName + " does not support 'index' attribute");
        long long v = 0;
        if (!ParseLong(Text(index), 10, v))
            QV_FAIL(ctx.controller + ": Bad index: " + Text(index));
        // Only the low byte is kept, so -1 is stored as 255, the same value that param and control
        // children get when their group has no index.
        a.mIndex = static_cast<uint8_t>(v & 0xFF);
    }

    const std::vector<const XmlNode*> values = Children(node, "value");
    if (!values.empty())
    {
        // Group values belong to the values of a parameter, so the element itself has to name one.
        // This rules out control children and plain init or on_close elements.
        if (Attr(node, "param") == nullptr)
            QV_FAIL(ctx.controller + ": action " + typeName + " on param - missing parameter attribute.");
        if (a.mType != kActionSetLedColorString)
            QV_FAIL(ctx.controller + ": action " + typeName + " don't support group values.");
        for (const XmlNode* v : values)
        {
            const XmlAttribute* s = Attr(v, "string");
            if (s == nullptr)
                QV_FAIL(ctx.controller + ": action " + typeName + "value node only support string values for now.'");
            std::string text = Text(s);
            // The prefix marks bytes written in hex: for "0x0A" the text "0A" is handed to
            // HexToBytes. Text without the prefix is stored as it stands.
            if (text.size() >= 2 && text.compare(0, 2, "0x") == 0)
                text = HexToBytes(text.substr(2));
            a.mValues.push_back(std::move(text));
        }
        // As with the item list, one string is needed per item name of the parameter, and the
        // check is skipped when the parameter has no names.
        if (a.mParamId != -1 && ctx.params.itemCount)
        {
            const int32_t steps = ctx.params.itemCount(a.mParamId);
            if (steps > 0 && steps != static_cast<int32_t>(a.mValues.size()))
                QV_FAIL(ctx.controller + ": Param values nb items (" + std::to_string(a.mValues.size()) +
                        ") MUST BE EQUAL to param (id=" + std::to_string(a.mParamId) +
                        ", itemid=" + std::to_string(a.mItemId) + ") nb items (" + std::to_string(steps) + ")");
        }
    }
}

// The lookup answers -1 for an unknown name, and a missing lookup function counts as the same
// answer. A returned id is therefore never -1, the value that elsewhere means an action without a
// parameter.
int32_t ResolveParam(const ActionContext& ctx, const std::string& name)
{
    const int32_t id = ctx.params.nameToId ? ctx.params.nameToId(name) : -1;
    if (id == -1)
        QV_FAIL(ctx.controller + ": bad parameter name: " + name);
    return id;
}

} // namespace

// Reads the single action elements first and the actions groups after them. Both fill the same
// parameter map, so a parameter used in an action and again in a group is reported as assigned
// twice.
void ParseControllerActions(const XmlNode* controllerNode, MidiControllerDesc& c, const ControllerParamLookup& params)
{
    const ActionContext ctx{c.mName, params};
    for (const XmlNode* node : Children(controllerNode, "action"))
    {
        MidiControllerAction a;
        ReadTypeAndVersion(ctx, node, a);
        // The attributes are tested in a fixed order: init wins over on_close, and param is looked
        // at only when neither is present.
        if (Attr(node, "init") != nullptr)
        {
            if (a.mType == kActionLcd || a.mType == kActionSoftConnect)
                QV_FAIL(c.mName + ": lcd or soft_connect action can't be done at init.");
            FillAction(ctx, node, a);
            c.mInitActions.push_back(std::move(a));
        }
        else if (Attr(node, "on_close") != nullptr)
        {
            FillAction(ctx, node, a);
            c.mOnCloseActions.push_back(std::move(a));
        }
        else
        {
            const XmlAttribute* param = Attr(node, "param");
            if (param == nullptr)
                QV_FAIL("  " + c.mName +
                        ": single action node requires \"init\" \"on_close\" or \"param\" attribute.\n"
                        "  Did you mean \"actions\" instead of \"action\" ?\n");
            // The id has to be known before FillAction runs, because the item, value and discrete
            // value counts are taken from the parameter.
            a.mParamId = ResolveParam(ctx, Text(param));
            // emplace would silently keep the first action for this parameter, so the duplicate
            // has to be caught beforehand.
            if (c.mParamActions.count(a.mParamId) != 0)
                QV_FAIL(c.mName + ": param " + Text(param) + " has been assigned twice.");
            FillAction(ctx, node, a);
            c.mParamActions.emplace(a.mParamId, std::move(a));
        }
    }
    for (const XmlNode* group : Children(controllerNode, "actions"))
    {
        MidiControllerAction base;
        ReadTypeAndVersion(ctx, group, base);
        // The index for param and control children of a group that names none. It is kept apart
        // from base, so that init and on_close children do not inherit it.
        uint8_t index = 255;
        if (const XmlAttribute* ix = Attr(group, "index"))
        {
            unsigned long long v = 0;
            if (!ParseUnsigned(Text(ix), v))
                QV_FAIL(c.mName + ": Bad index: " + Text(ix));
            index = static_cast<uint8_t>(v & 0xFF);
        }
        // In a group the trigger belongs to the child elements. On the group itself it would apply
        // to no child, so it is reported rather than ignored.
        if (Attr(group, "init") || Attr(group, "param") || Attr(group, "on_close"))
            QV_FAIL("  " + c.mName +
                    ": actions node can't have \"init\" \"on_close\" or \"param\" attribute (must be child nodes).\n"
                    "  Did you mean \"action\" instead of \"actions\" ?\n");
        for (const XmlNode* p : Children(group, "param"))
        {
            // Each child starts from a copy of base, which carries the type, version and
            // subcommand of the group, so one child's settings do not reach the next.
            MidiControllerAction a = base;
            const std::string name = Required(p, "param");
            a.mParamId = ResolveParam(ctx, name);
            if (c.mParamActions.count(a.mParamId) != 0)
                QV_FAIL(c.mName + ": paramid " + std::to_string(a.mParamId) + " have been assigned two times.");
            // Set before FillAction, so that an index attribute on the child replaces the index of
            // the group.
            a.mIndex = index;
            FillAction(ctx, p, a);
            c.mParamActions.emplace(a.mParamId, std::move(a));
        }
        for (const XmlNode* k : Children(group, "control"))
        {
            const std::string text = Required(k, "control");
            unsigned long long v = 0;
            if (!ParseUnsigned(text, v))
                QV_FAIL(c.mName + ": Bad control: " + text);
            // The largest int32_t, so the conversion below keeps the number exact.
            if (v > 2147483647ULL)
                QV_FAIL(": attribute control too big: " + text + " (max 2147483647)");
            MidiControllerAction a = base;
            a.mCc = static_cast<int32_t>(v);
            if (c.mControlActions.count(a.mCc) != 0)
                QV_FAIL(c.mName + ": cc " + std::to_string(a.mCc) + " has been assigned twice.");
            // A control action is tied to no parameter. FillAction therefore skips the count
            // comparison for its items and refuses senddiscreteval.
            a.mParamId = -1;
            a.mIndex = index;
            // Control actions send only changes by default. Setting this before FillAction lets
            // onlyifchanged="0" on the child override it.
            a.mOnlyIfChanged = true;
            FillAction(ctx, k, a);
            c.mControlActions.emplace(a.mCc, std::move(a));
        }
        for (const XmlNode* i : Children(group, "init"))
        {
            // Tested per child and not per group: a group of these types is valid as long as it
            // has no init child.
            if (base.mType == kActionLcd || base.mType == kActionSoftConnect)
                QV_FAIL(c.mName + ": lcd, display_value or soft_connect action can't be done at init.");
            // The group index is the param and control children's; an init
            // or on_close child keeps 0 unless it names a property index.
            MidiControllerAction a = base;
            FillAction(ctx, i, a);
            c.mInitActions.push_back(std::move(a));
        }
        for (const XmlNode* o : Children(group, "on_close"))
        {
            MidiControllerAction a = base;
            FillAction(ctx, o, a);
            c.mOnCloseActions.push_back(std::move(a));
        }
    }
}

// Appends one description per controller element and leaves the existing entries alone, so it can
// be called for several documents in a row with the same list.
void ParseControllerNodes(const XmlNode* root, const std::string& path, const ControllerParamLookup& params,
                          std::vector<MidiControllerDesc>& controllers)
{
    static const std::pair<const char*, uint32_t> kFlags[] = {
        {"display_values", kFlagDisplayValues},
        {"can_select_filtering_mode", kFlagCanSelectFilteringMode},
        {"fix_browsing_params", kFlagFixBrowsingParams},
        {"lock_in_category", kFlagLockInCategory},
        {"add_back_button_in_category", kFlagAddBackButtonInCategory},
        {"select_first_preset_on_category_change", kFlagSelectFirstPresetOnCategoryChange},
        {"dont_display_like_animation", kFlagDontDisplayLikeAnimation},
        {"include_all_type_subtype", kFlagIncludeAllTypeSubtype},
        {"include_all_type_subtype_only_on_controller", kFlagIncludeAllTypeSubtypeOnlyOnController},
        {"singleinstance_link", kFlagSingleInstanceLink},
    };
    for (const XmlNode* node : Children(root, "controller"))
    {
        MidiControllerDesc c;
        c.mName = Required(node, "name");
        const std::string at = path + ": " + c.mName + " : ";
        if (Attr(node, "outputname") != nullptr)
            QV_FAIL(at + "outputname is not supported on the main <controller> node. Please use one <device> node per "
                         "inputname/outputname pair.");
        c.mSubstr = ReadBool(node, "substr", false);
        // Both patch ids may be written in decimal or hex. An absent attribute leaves the default
        // of the description, and a number outside the int32_t range is refused before the
        // conversion.
        for (auto [name, field] : {std::pair<const char*, int32_t*>{"patchid_setvalues", &c.mPatchIdSetValues},
                                   std::pair<const char*, int32_t*>{"patchid_global", &c.mPatchIdGlobal}})
            if (const XmlAttribute* a = Attr(node, name))
            {
                long long v = 0;
                if (!ParseLong(Text(a), 0, v) || v < INT32_MIN || v > INT32_MAX)
                    QV_FAIL(at + "bad number '" + Text(a) + "' for " + name);
                *field = static_cast<int32_t>(v);
            }
        c.mOutputNames = AllValues(node, "midiname");
        c.mInputNames = AllValues(node, "inputname");
        // Inputs and outputs are paired by position. Without any inputname, each midiname serves
        // for both directions: midiname A and B give the outputs A, B and the inputs A, B.
        if (c.mInputNames.empty())
            c.mInputNames = c.mOutputNames;
        if (c.mInputNames.size() != c.mOutputNames.size())
            QV_FAIL(at + "there must be as much midi input names as output names.(or don't give any input name to use "
                         "the same as output).");
        for (const XmlNode* d : Children(node, "device"))
        {
            const int32_t outs = CountAttrs(d, "outputname");
            const int32_t mids = CountAttrs(d, "midiname");
            const int32_t ins = CountAttrs(d, "inputname");
            const bool hasOut = outs > 0;
            const bool hasMid = mids > 0;
            const bool hasIn = ins > 0;
            // Two forms pass: outputname with inputname, or midiname alone. An inputname alone
            // fails the first comparison, since hasOut and hasMid are then both false.
            if (hasOut == hasMid || (hasOut && !hasIn) || (hasMid && hasIn))
                QV_FAIL(at + "In device nodes, you must give both outputname and inputname, or just midiname by "
                             "itself.");
            const std::string output = Text(Attr(d, hasOut ? "outputname" : "midiname"));
            if (output.empty())
                QV_FAIL(at + "output name required in device node.");
            if (outs > 1 || mids > 1 || ins > 1)
                QV_FAIL(at + "device node can have only 1 input name and 1 output name.");
            // One name is added to each list per device, which keeps the pairs aligned with those
            // from the controller element. A device with only a midiname uses it as input too.
            c.mOutputNames.push_back(output);
            c.mInputNames.push_back(hasIn ? Text(Attr(d, "inputname")) : output);
        }
        if (c.mOutputNames.empty())
            QV_FAIL(at + "You must give at least 1 output name (the prefered way is to have a <device> node for each "
                         "outputname + inputname).");
        c.mOpenOutput = ReadBool(node, "openoutput", true);
        c.mSynth = ReadBool(node, "synth", false);
        c.mSleepBetweenMessages = ReadBool(node, "sleep_between_messages", true);
        // "1" and "all" are stored as 1, "parts" as 2 and "0" as 0. Without the attribute the
        // description keeps its default.
        if (const XmlAttribute* f = Attr(node, "midiforward"))
        {
            const std::string v = Text(f);
            if (v == "1" || v == "all")
                c.mMidiForward = 1;
            else if (v == "parts")
                c.mMidiForward = 2;
            else if (v == "0")
                c.mMidiForward = 0;
            else
                QV_FAIL(path + ": midiforward: expected (0/1/all/parts), got '" + v + "'.");
        }
        controllers.push_back(std::move(c));
        // The reference holds while the actions and flags are read because nothing is appended to
        // the list until the next controller; a push_back could move the entries. From here on c
        // is moved from and must not be used.
        MidiControllerDesc& added = controllers.back();
        ParseControllerActions(node, added, params);
        // Only attributes that are present change their bit, to set or to clear it; the other bits
        // keep the description's default. With several flags elements, the later one decides.
        for (const XmlNode* flags : Children(node, "flags"))
            for (const auto& [name, bit] : kFlags)
                if (const XmlAttribute* a = Attr(flags, name))
                    added.mFlags = GetXmlBoolAttribute(a, "flags") ? (added.mFlags | bit) : (added.mFlags & ~bit);
    }
}

// openAllInputs comes from the defaultcontroller element and is only a default: the standalone
// node can replace it. A null node is valid and yields the default settings with that one value
// applied.
StandaloneMidiSettings ReadStandaloneSettings(const XmlNode* node, bool openAllInputs)
{
    StandaloneMidiSettings s;
    s.openAllInputs = openAllInputs;
    if (node == nullptr)
        return s;
    // The pointer is kept because an absent attribute and an explicit "0" are treated differently
    // further down.
    const XmlAttribute* enable = Attr(node, "enablemidioutput");
    if (enable != nullptr)
        s.enableMidiOutput = GetXmlBoolAttribute(enable, "standalone");
    if (const XmlAttribute* all = Attr(node, "openallports"))
    {
        // openallports sets both directions, so a separate setting for either of them is refused,
        // whatever its value.
        if (Attr(node, "openallinputs") || Attr(node, "openalloutputs"))
            QV_FAIL("<standalone> node : Can't use both openallports and (openallinputs or openalloutputs)");
        s.openAllInputs = s.openAllOutputs = GetXmlBoolAttribute(all, "standalone");
    }
    else
    {
        s.openAllInputs = ReadBool(node, "openallinputs", s.openAllInputs);
        s.openAllOutputs = ReadBool(node, "openalloutputs", false);
        if (s.openAllOutputs)
        {
            // Opening all outputs implies MIDI output, so it is switched on below when nothing was
            // said about it. Only an explicit enablemidioutput="0" contradicts it.
            if (enable != nullptr && !s.enableMidiOutput)
                QV_FAIL("<standalone> node : openalloutputs=\"1\" and enablemidioutput=\"0\" are incompatible.");
            s.enableMidiOutput = true;
        }
    }
    // Reads a comma-separated attribute into a list; an absent attribute leaves the list as it is.
    auto list = [&](const char* name, std::vector<std::string>& out) {
        const XmlAttribute* a = Attr(node, name);
        if (a != nullptr)
            SplitString(Text(a), out, ",", false);
    };
    list("excludedmidioutputs", s.excludedMidiOutputs);
    list("excludedmidiinputs", s.excludedMidiInputs);
    list("midioutputs", s.midiOutputs);
    list("midiinputs", s.midiInputs);
    return s;
}

// Gives a parameter whose RPN or NRPN assignment is marked sendByAction an action of that type.
// Called for both kinds on one controller, the first call wins for a parameter that has both.
void AddMidiLearnRpnActions(MidiControllerDesc& controller, const JuceKorvaneLib::MidiAssignmentConfig& config,
                            bool nrpn)
{
    std::vector<std::pair<uint32_t, int32_t>> assignments;
    for (const auto& [key, assignment] : config.GetRPNAssignments(nrpn))
        if (assignment.sendByAction)
            assignments.emplace_back(key, assignment.paramId);
    // Sorted by key, then by parameter, so the outcome does not depend on the order of the
    // configuration. If keys 5 and 9 both lead to one parameter, 5 gets the action and 9 is
    // skipped below.
    std::sort(assignments.begin(), assignments.end());
    for (const auto& [key, paramId] : assignments)
    {
        // An action from the controller's own configuration takes precedence over the learned
        // assignment.
        if (controller.mParamActions.count(paramId) != 0)
            continue;
        MidiControllerAction a;
        a.mType = nrpn ? kActionNrpn : kActionRpn;
        a.mVersion = 1;
        a.mParamId = paramId;
        // For these types the item id field carries the RPN or NRPN key instead of an item of the
        // controller.
        a.mItemId = static_cast<int32_t>(key);
        a.mOnValue = -1;
        a.mTransmitFromCc = false;
        controller.mParamActions.emplace(paramId, a);
    }
}

// Returns false, with the output arguments untouched, when there is no document or it has no
// controller element. Any other broken rule throws, by which time some of the outputs may already
// be filled.
bool ReadControllerDocument(const XmlNode* root, const std::string& path, const std::string& productPath,
                            const ControllerParamLookup& params, std::vector<MidiControllerDesc>& controllers,
                            StandaloneMidiSettings& standalone, std::string& defaultName)
{
    if (root == nullptr)
    {
        LogError("midi", " Error on opening XML file : " + path);
        return false;
    }
    // Without a controller of its own the main document ends the reading here, so its includes and
    // the product file are not opened either.
    if (root->first_node("controller") == nullptr)
    {
        LogInfo("midi", path + ": no output midi config.");
        return false;
    }
    const XmlNode* def = root->first_node("defaultcontroller");
    if (def == nullptr)
        QV_FAIL("Node (defaultcontroller) required not defined ");
    defaultName = Required(def, "name");
    const bool openAllInputs = ReadBool(def, "standaloneopenallinputs", false);
    standalone = ReadStandaloneSettings(root->first_node("standalone"), openAllInputs);
    ParseControllerNodes(root, path, params, controllers);
    // Either kind of slash may end the folder part: for "conf/midi.xml" the folder is "conf", and
    // an include of "b.xml" is read as "conf/b.xml".
    const size_t slash = path.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash);
    // A file that cannot be loaded is skipped with a warning, but a broken rule inside a loaded
    // one still throws. Only its controller elements are used; a default, standalone settings or
    // further includes in it are not read here.
    auto readOther = [&](const std::string& other) {
        std::unique_ptr<XmlDoc> doc;
        std::string text;
        if (const XmlNode* otherRoot = LoadXmlRootNode(other, doc, text))
            ParseControllerNodes(otherRoot, other, params, controllers);
        else
            LogWarning("midi", "Controllers file skipped: " + other);
    };
    for (const XmlNode* inc : Children(root, "include"))
        readOther(folder + "/" + Required(inc, "controllers"));
    // With an error code, exists reports a failed query as false instead of throwing, so an
    // unreachable product file is treated as absent.
    std::error_code ec;
    if (!productPath.empty() && std::filesystem::exists(std::filesystem::path(productPath), ec))
    {
        std::string product = productPath;
        std::replace(product.begin(), product.end(), '\\', '/');
        readOther(product);
    }
    return true;
}

// Lists controller names without reading ports or actions. includeDefault marks the outermost
// call: it makes the defaultcontroller element mandatory and allows the product file. The
// recursive calls pass false, so included files need no default and do not open the product file
// again.
std::vector<std::string> OutputMidiManager::ParseControllerNames(const std::string& path, bool includeDefault,
                                              const std::string& productPath)
{
    // doc owns the tree that root points into, so it has to live until the names have been copied
    // out.
    std::unique_ptr<XmlDoc> doc;
    std::string text;
    const XmlNode* root = LoadXmlRootNode(path, doc, text);
    if (root == nullptr)
    {
        LogError("midi", " Error on opening XML file : " + path);
        return {};
    }
    if (root->first_node("controller") == nullptr)
    {
        LogInfo("midi", path + ": no MIDI controller.");
        return {};
    }
    std::vector<std::string> names;
    const XmlNode* def = root->first_node("defaultcontroller");
    if (includeDefault || def != nullptr)
    {
        if (def == nullptr)
            QV_FAIL("Node (defaultcontroller) required not defined ");
        // The default's name goes in first. The loop below adds the controller elements without
        // comparing, so the name appears a second time when its own element is in this document.
        names.push_back(Required(def, "name"));
    }
    for (const XmlNode* c : Children(root, "controller"))
        names.push_back(Required(c, "name"));
    const std::string folder = [&] {
        const size_t slash = path.find_last_of("/\\");
        return slash == std::string::npos ? std::string() : path.substr(0, slash);
    }();
    // Names from other files are added only when they are new, so a controller described in
    // several files is listed once, at its first position.
    const auto addNew = [&names](const std::vector<std::string>& more) {
        for (const std::string& n : more)
            if (std::find(names.begin(), names.end(), n) == names.end())
                names.push_back(n);
    };
    // The call goes through this same method, so includes of included files are followed as well.
    for (const XmlNode* inc : Children(root, "include"))
        addNew(ParseControllerNames(folder + "/" + Required(inc, "controllers"), false));
    std::error_code ec;
    if (includeDefault && !productPath.empty() && std::filesystem::exists(std::filesystem::path(productPath), ec))
    {
        std::string product = productPath;
        std::replace(product.begin(), product.end(), '\\', '/');
        addNew(ParseControllerNames(product, false));
    }
    return names;
}

} // namespace Korvane::WrapperLib
