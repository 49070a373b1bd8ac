/*
 * Connects modulation sources and destinations to a grid of parameters with one cell for each
 * pair. Create reads the XML into an attribute set, builds the manager from it, and adds the group
 * slots and signals last, because they need the finished component lists. Views aren't bound to
 * one cell for good: when a source or destination is selected or hovered, RefreshDestinations or
 * ShowDestination binds them to the matching cells. Hovering works through three short timers, so
 * a preview appears only after a pause. The manager also points its own entries at cells to read
 * or write them, and the base ids are therefore kept in separate members.
 */
#include "jucekorvanelib/actions/ModulationManager.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/math/mapping/MappingTools.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "basictools/XmlBoolAttribute.h"
#include "jucekorvanelib/actions/SelectorWidgets.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kModulationManagerSource = "jucekorvanelib/src/actions/ModulationManager";
// Stands for "no colour given". Create refuses it as an explicit colour, since the two couldn't be
// told apart.
constexpr uint32_t kTransparentWhite = 0x00FFFFFF;
// Used by NeutralAmountOf when a destination has no component to ask.
constexpr float kDefaultNeutral = 0.5f;

bool IsSet(std::size_t index)
{
    return index != kNoModIndex;
}

// Signals and selector parameters count from 1 and keep 0 for none: index 0 becomes 1, and
// kNoModIndex becomes 0.
int Plus1(std::size_t index)
{
    return IsSet(index) ? static_cast<int>(index) + 1 : 0;
}

std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\n\v\f\r";
    const auto first = text.find_first_not_of(blanks);
    // Text made up of blanks alone gives an empty string. Blanks inside are kept, so " LFO 1 "
    // becomes "LFO 1".
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string> Split(const std::string& text, const char* delimiters)
{
    std::vector<std::string> pieces;
    SplitString(text, pieces, delimiters, false);
    return pieces;
}

// Every value of the attribute `name` of the node (an attribute may occur
// several times), with the string constants resolved.
std::vector<std::string> AllValues(const XmlNode* node, const char* name, SShared& shared)
{
    std::vector<std::string> values;
    for (const XmlAttribute* a = node->first_attribute(name); a != nullptr; a = a->next_attribute(name))
        values.push_back(shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants));
    return values;
}

// nullopt means the attribute is on neither the node nor its style; an empty attribute still gives
// an empty string.
std::optional<std::string> ResolvedAttribute(const XmlNode* node, const XmlNode* style, const char* name,
                                             SShared& shared)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (a == nullptr)
        return std::nullopt;
    return shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
}

// The fallback applies only when the attribute is missing, not when its text is false.
bool BoolAttribute(const XmlNode* node, const XmlNode* style, const char* name, SShared& shared, bool fallback)
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    if (a == nullptr)
        return fallback;
    return XmlTools::GetBoolAttribute(a, DeclarativeUI::NodeNameOf(node), shared.mNumericConstants,
                                      shared.mStringConstants, shared.mUseConstantReferences);
}

// Being noreturn, it lets callers use a pointer right after the null check that fails. The caller
// passes its own line for the error.
[[noreturn]] void Fail(const std::string& message, int line)
{
    throw CException(message, kModulationManagerSource, line);
}

}  // namespace

// The position in this list is the role number: the names go to the base class in this order, and
// GetParamOfRole asks for ids by position. The order must therefore match the role constants.
const char* const ModulationManager::kRoleNames[kNbRoles] = {
    "first-amount",        "current-mod-src",        "current-mod-dest",         "first-activated",
    "first-dest-assigned", "first-sidechain",        "first-sidechain-amount",   "first-sidechain-activated",
};

// ------------------------------------------------------------------ reading

struct ModulationManager::Reader
{
    SShared& shared;
    const std::string& name;
    ModulationManagerAttributes& a;

    // Reads one child of the element or of its style. The counters give each top-level dest or src
    // the next index and carry on from one call to the next. Slot and signal children are left
    // alone here, as they need the manager itself.
    void ParseChildNode(const XmlNode* child)
    {
        const std::string element = DeclarativeUI::NodeNameOf(child);
        if (element == "dest") {
            ParseDestNode(child, a.mNbDests);
            ++a.mNbDests;
        } else if (element == "src") {
            ParseSrcNode(child, a.mNbSrcs);
            ++a.mNbSrcs;
        } else if (element == "misc") {
            const std::string titles = shared.GetRequiredAttribute("title", child, nullptr, "misc");
            // One misc element can name several components, and all of them get the same group.
            for (const std::string& title : Split(titles, ",")) {
                SmartComponent* component = shared.GetRequiredComponent(title, "", "");
                const int group =
                    GetRequiredAttributeValue<int>("group", child, nullptr, shared.mNumericConstants, "misc", INT_MAX);
                a.mMiscComponents.push_back({group, component});
            }
        }
    }

    // Files every component of one source under the same index. A title, amount or sidechain
    // attribute may occur several times and hold several names, so a source can own more than one
    // view of each kind.
    void ParseSrcNode(const XmlNode* node, std::size_t index)
    {
        // The entry of the sidechain amount view that ShowDestination binds later, for views that
        // hold more than one parameter.
        const int scIndex = GetAttributeValue<int>("sc-amount-param-index", node, nullptr, 0,
                                                   shared.mNumericConstants, INT_MAX);
        const int group = GetAttributeValue<int>("group", node, nullptr, 0, shared.mNumericConstants, INT_MAX);
        for (const std::string& value : AllValues(node, "title", shared))
            for (const std::string& title : Split(value, ",")) {
                auto* button =
                    shared.GetRequiredComponentAs<ButtonControlled>(title, name, "Must be a ButtonControlled.");
                a.mSrcTitles.push_back({index, button, button, group});
            }
        for (const std::string& value : AllValues(node, "amount", shared))
            for (const std::string& title : Split(value, ",")) {
                SmartComponent* c = shared.GetRequiredComponent(title, "", "");
                // An amount is needed in both forms: as a component for mouse events and enabling,
                // and as a view for binding it to cells.
                auto* view = dynamic_cast<IViewControlled*>(c);
                if (view == nullptr)
                    Fail(name + ": Amount Component " + title + " doesn't control a parameter.", __LINE__);
                a.mSrcAmounts.push_back({index, c, view});
            }
        const auto views = [&](const char* attribute, auto&& add) {
            for (const std::string& value : AllValues(node, attribute, shared))
                for (const std::string& title : Split(value, ","))
                    add(shared.GetRequiredComponentAs<IViewControlled>(title, name, "Must be a IViewControlled."));
        };
        views("sc-amount", [&](IViewControlled* v) { a.mSrcScAmounts.push_back({index, v, scIndex}); });
        views("sidechain", [&](IViewControlled* v) { a.mSrcSidechains.push_back({index, v}); });
        views("activated", [&](IViewControlled* v) { a.mSrcActivated.push_back({index, v}); });
        // Without this attribute, or with an empty one, the source gets no record and isn't
        // limited by group. "1,3" allows it on destinations in group 1 or 3. A single such record
        // switches on the restriction checks for the whole manager.
        if (auto only = Actions::OwnText(node, "only-assign-to-groups", shared); only && !only->empty()) {
            ModulationSrcGroups groups{index, {}};
            for (const std::string& piece : Split(*only, ","))
                groups.groups.push_back(std::atoi(piece.c_str()));
            a.mSrcAllowedGroups.push_back(std::move(groups));
        }
    }

    // A dest either has attributes and names components, or has none and holds nested dest
    // elements. The nested ones reuse the same index, so their components, each with its own
    // attributes, stand for one destination.
    void ParseDestNode(const XmlNode* node, std::size_t index)
    {
        const bool hasAttributes = node->first_attribute() != nullptr;
        const bool hasChildren = !DeclarativeUI::ElementChildren(node).empty();
        if (hasAttributes && hasChildren)
            Fail("[ModulationManager]" + name +
                     ": <dest/> nodes should either have attibutes or child nodes, but not both.",
                 __LINE__);
        if (!hasAttributes) {
            for (const XmlNode* child : DeclarativeUI::ElementChildren(node))
                if (DeclarativeUI::NodeNameOf(child) == "dest")
                    ParseDestNode(child, index);
            return;
        }
        const bool onlyOneSrc = Actions::OwnBool(node, "only-one-src", false, shared);
        // A semicolon anywhere in the text makes it the separator, so titles may then contain
        // commas: "A, B;C" gives "A, B" and "C".
        for (const std::string& value : AllValues(node, "title", shared))
            for (const std::string& piece : Split(value, value.find(';') != std::string::npos ? ";" : ","))
                AddDestTitle(node, Trimmed(piece), index, onlyOneSrc);
        for (const std::string& value : AllValues(node, "select", shared))
            for (const std::string& piece : Split(value, ",")) {
                const std::string title = Trimmed(piece);
                SmartComponent* c = shared.GetRequiredComponent(title, "", "");
                // A component may be used once only, either as a title or as a select. Both maps
                // are keyed by component, and a click has to lead to one meaning.
                if (a.mDestSelects.count(c) != 0 || a.mDests.count(c) != 0)
                    Fail(name + ": Component " + title + " already used in another select or in a title", __LINE__);
                a.mDestSelects.emplace(c, ModulationDestSelect{index, c});
            }
    }

    // Requires a component that both controls a parameter and has a modulation amount, and files
    // it under the destination index. Later code uses view and dest without a null check because
    // of the two tests here.
    void AddDestTitle(const XmlNode* node, const std::string& title, std::size_t index, bool onlyOneSrc)
    {
        SmartComponent* c = shared.GetRequiredComponent(title, "", "");
        if (a.mDests.count(c) != 0 || a.mDestSelects.count(c) != 0)
            Fail(name + ": title Component " + title + " already used in another select or in another title",
                 __LINE__);
        ModulationDest d;
        d.index = index;
        d.component = c;
        d.view = dynamic_cast<IViewControlled*>(c);
        if (d.view == nullptr)
            Fail(name + ": Component " + title + " doesn't control a parameter.", __LINE__);
        d.dest = dynamic_cast<ModulationManagerDest*>(c);
        if (d.dest == nullptr)
            Fail(name + ": Component " + title + " doesn't have a parameter for modulation amount.", __LINE__);
        // The component learns its own destination number before it is stored.
        d.dest->SetDestIndex(index);
        d.onlyOneSrc = onlyOneSrc;
        if (auto groups = Actions::OwnText(node, "group", shared); groups && !groups->empty()) {
            std::vector<std::string> pieces = Split(*groups, ",");
            if (pieces.size() > 3)
                Fail(name + ": dests are currently limited to 3 groups maximum.", __LINE__);
            // Missing places are filled with 0: "2" becomes 2, 0, 0. Group 0 thus matches a
            // destination that names only one or two groups.
            pieces.resize(3, "0");
            for (std::size_t i = 0; i < 3; ++i)
                d.groups[i] = std::atoi(pieces[i].c_str());
        }
        a.mDests.emplace(c, d);
    }

    // Group numbers separated by commas, each an expression over the constants.
    std::vector<int> GroupList(const std::string& text) const
    {
        std::vector<int> groups;
        for (const std::string& piece : Split(text, ","))
            groups.push_back(static_cast<int>(ArithmeticExpression::Evaluate(piece, shared.mNumericConstants)));
        return groups;
    }

    // Looks at the node alone, not at a style. The message starts with the title, when there is
    // one, to show which slot or signal is meant.
    std::string RequiredWithTitle(const XmlNode* node, const char* attribute, const std::string& title) const
    {
        auto value = ResolvedAttribute(node, nullptr, attribute, shared);
        if (!value)
            Fail((title.empty() ? std::string() : title + ": ") + "Attribute (" + attribute + ") required not defined",
                 __LINE__);
        return *value;
    }

    // Checks every attribute before it touches the manager, so a faulty element registers nothing.
    void ParseSlotNode(ModulationManager& manager, const XmlNode* node) const
    {
        const std::string title = shared.GetRequiredAttribute("title", node, nullptr, name);
        const std::vector<int> groups = GroupList(RequiredWithTitle(node, "transfer-to-group", title));
        const std::string slot = shared.GetRequiredAttribute("slot", node, nullptr, name);
        const std::string type = shared.GetRequiredAttribute("type", node, nullptr, name);
        // The code is the position in the kKinds table of AddGroupSlot: 0 for void, 1 for int, 2
        // for string.
        int code = 0;
        if (type == "void")
            code = 0;
        else if (type == "int")
            code = 1;
        else if (type == "string")
            code = 2;
        else
            Fail(name + ": slot \"type\" must be \"string\", \"int\" or \"void\".", __LINE__);
        manager.AddGroupSlot(title, groups, slot, code);
    }

    void ParseSignalNode(ModulationManager& manager, const XmlNode* node) const
    {
        const std::string title = shared.GetRequiredAttribute("title", node, nullptr, name);
        const std::vector<int> groups = GroupList(RequiredWithTitle(node, "from-group", title));
        const std::string signal = shared.GetRequiredAttribute("signal", node, nullptr, name);
        const std::string type = shared.GetRequiredAttribute("type", node, nullptr, name);
        const std::string combine = shared.GetRequiredAttribute("combine", node, nullptr, name);
        if (type != "int")
            Fail(name + ": signal \"type\" only supports \"int\".", __LINE__);
        // The word is passed on as the dispatcher's mode and as the first part of its input slot
        // names, such as "Or_0", so its spelling matters.
        if (combine != "Or" && combine != "And")
            Fail(name + ": signal \"combine\" method must be \"Or\" or \"And\".", __LINE__);
        manager.AddGroupSignal(title, groups, signal, combine);
    }
};

// Reads everything into attributes first and builds the manager after that. Until release() hands
// it to the caller, the unique_ptr frees the manager if a slot or signal element fails.
ISmartComponentListener* ModulationManager::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    ModulationManagerAttributes attributes;
    Reader reader{shared, title, attributes};
    DeclarativeUI::ParamList params(DeclarativeUI::GetParametersAttributes(node, title, shared, "param"));
    const XmlNode* style = shared.GetStyle(node);
    // A style that is named but not found is an error; no style at all is fine.
    if (node->first_attribute("predefined-style") != nullptr && style == nullptr)
        Fail("Style " + DeclarativeUI::AttributeText(node->first_attribute("predefined-style")) + " not existing", __LINE__);

    const auto colour = [&](const char* name, uint32_t& out) {
        const XmlAttribute* a = FindAttribute(name, node, style);
        if (a == nullptr)
            return;
        out = AColour::GetColourFromAttribute(a, shared).getARGB();
        if (out == kTransparentWhite)
            Fail(std::string("Cannot use transparentwhite colour for attribute ") + name + " on component " +
                     DeclarativeUI::NodeNameOf(node) + "as it is the default value",
                 __LINE__);
    };
    colour("src-color-assigned", attributes.mSrcColourAssigned);
    colour("src-color-default", attributes.mSrcColourDefault);
    // One of the two colours is enough to switch on the colouring of source buttons.
    attributes.mHasSrcColours =
        attributes.mSrcColourAssigned != kTransparentWhite || attributes.mSrcColourDefault != kTransparentWhite;

    // The required pair is the first amount and the current source; the other roles may be absent.
    if (params.ids.size() < 2)
        Fail(title + ": ModulationManager requires at least 2 parameters: first mod amount and current mod src",
             __LINE__);
    attributes.mHoverOnSrc = BoolAttribute(node, style, "hover-on-src", shared, false);
    attributes.mSignalAssignedToDst = BoolAttribute(node, style, "signal-assigned-to-dst", shared, false);
    attributes.mAllowRemovePopup = BoolAttribute(node, style, "allow-rm-popup", shared, false);

    DeclarativeUI::ForEachMacroItem(
        node, shared, [&](const XmlNode* child) { reader.ParseChildNode(child); }, 0);
    if (style != nullptr) {
        // The style may supply sources or destinations only if the element has none of that kind.
        // With 3 dests in the element and 1 in the style the count goes from 3 to 4 and fails;
        // with 0 in the element it passes.
        const std::size_t dests = attributes.mNbDests;
        const std::size_t srcs = attributes.mNbSrcs;
        DeclarativeUI::ForEachMacroItem(
            style, shared, [&](const XmlNode* child) { reader.ParseChildNode(child); }, 0);
        if (dests > 0 && attributes.mNbDests > dests)
            Fail(title +
                     ": can't have dest nodes in the predefined-style if there are dests in the modulationmanager "
                     "node. (the order would be ambiguous)",
                 __LINE__);
        if (srcs > 0 && attributes.mNbSrcs > srcs)
            Fail(title +
                     ": can't have src nodes in the predefined-style if there are srcs in the modulationmanager "
                     "node. (the order would be ambiguous)",
                 __LINE__);
    }

    // The manager must exist before slots and signals are read, because they collect their members
    // from its lists.
    auto manager = std::make_unique<ModulationManager>(title, shared.mControllerGenerator, params, attributes);
    DeclarativeUI::ParseMacroNode(
        node, shared, "slot", [&](const XmlNode* child) { reader.ParseSlotNode(*manager, child); }, 0);
    DeclarativeUI::ParseMacroNode(
        node, shared, "signal", [&](const XmlNode* child) { reader.ParseSignalNode(*manager, child); }, 0);
    return manager.release();
}

// ------------------------------------------------------------------ construction

ModulationManager::ModulationManager(const std::string& name, IParameterControllerGenerator* generator,
                                     const DeclarativeUI::ParamList& paramList,
                                     const ModulationManagerAttributes& attributes)
    : ModulationManagerAttributes(attributes),
      ISmartComponentListener(name),
      IViewControlledWithParamList(generator, nullptr,
                                   paramList.WithParamNames(std::vector<std::string>(kRoleNames, kRoleNames + kNbRoles))),
      mName(name),
      mMenuRunner(DefaultMenuRunner())
{
    // A table from destination index to an entry of mDests, so that lookups by index need no
    // search. If several components share an index, the last one visited stays in the table.
    mDestsByIndex.assign(mNbDests, nullptr);
    for (auto& [component, dest] : mDests)
        if (dest.index < mDestsByIndex.size())
            mDestsByIndex[dest.index] = &dest;
    mSrcLocked.assign(mNbSrcs, false);
    // With no group limits the checks in IsSrcAvailableForDest are skipped, until LockSrc switches
    // them on.
    mRestrictionsActive = !mSrcAllowedGroups.empty();

    // Only these two roles must be there; an absent one among the others gives -1 and turns its
    // feature off.
    ThrowIfMissingParam(mName, kCurrentModSrc);
    ThrowIfMissingParam(mName, kFirstAmount);
    // The bases are saved now because RebindViewEntry on the manager also moves its ordered ids.
    // After the first GetAmountValue, GetParamOfRole(kFirstAmount) returns the cell last read and
    // no longer the start of the grid.
    mFirstAmountParam = GetParamOfRole(kFirstAmount);
    mFirstActivatedParam = GetParamOfRole(kFirstActivated);
    mFirstSidechainParam = GetParamOfRole(kFirstSidechain);
    mFirstSidechainAmountParam = GetParamOfRole(kFirstSidechainAmount);
    mFirstSidechainActivatedParam = GetParamOfRole(kFirstSidechainActivated);

    RegisterSignal<void(int)>("FocusedSrc", &mFocusedSrcSignal);
    RegisterSignal<void(int)>("HoveredDest", &mHoveredDestSignal);
    // Sends the focus again on request: the hovered source if there is one, otherwise the selected
    // one.
    RegisterSlot<void()>("NotifyFocusedSrc", [this] {
        EmitFocused(IsSet(mFocusedSrc) ? mFocusedSrc : mCurrentSrc);
    });
    RegisterSlot<void()>("UnselectModSrc",
                         [this] { SetParamValue(GetParamOfRole(kCurrentModSrc), 0.0f, true); });
    RegisterSlot<void(int, float)>("SrcAmountChanged", [this](int id, float v) { OnSrcAmountChanged(id, v); });
    // The two sidechain slots drop the value they receive, since UpdateAssignedSignals reads the
    // current values itself.
    RegisterSlot<void(int, float)>("SrcSCAmountChanged",
                                   [this](int id, float) { OnSrcSidechainChanged(mFirstSidechainAmountParam, id); });
    RegisterSlot<void(int, float)>("SrcSCChanged",
                                   [this](int id, float) { OnSrcSidechainChanged(mFirstSidechainParam, id); });
    RegisterSlot<void(int, int)>("LockSrc", [this](int src, int value) { LockSrc(src, value); });
    // Both signals exist only with this option, and the places that emit them test the same flag.
    if (mSignalAssignedToDst) {
        RegisterSignal<void(int, int)>("SrcAssignedToCurrentDst", &mSrcAssignedSignal);
        RegisterSignal<void(int)>("AtLeastOneSrcAssignedToCurrentDst", &mAtLeastOneAssignedSignal);
    }
    // A negative number means no source. The preview waits for timer 0, just as it does for the
    // mouse.
    RegisterSlot<void(int)>("SetCurrentSrcHovered", [this](int src) {
        mHoveredSrc = src < 0 ? kNoModIndex : static_cast<std::size_t>(src);
        startTimer(0, kPreviewMs);
    });

    const int srcParam = GetParamOfRole(kCurrentModSrc);
    const int n = GetParamNbValues(srcParam);
    // The selector needs one value more than there are sources, as 0 means none: 4 sources need 5
    // values.
    if (static_cast<std::size_t>(n) != mNbSrcs + 1)
        Fail(mName + ": modulationmanager has " + std::to_string(mNbSrcs) +
                 " sources, but the param for current mod source has " + std::to_string(n) +
                 " discrete values. It should have " + std::to_string(mNbSrcs + 1) +
                 " values. (counting the value 0 for no src)",
             __LINE__);
    const int destParam = GetParamOfRole(kCurrentModDest);
    if (destParam != -1) {
        const int m = GetParamNbValues(destParam);
        if (static_cast<std::size_t>(m) != mNbDests + 1)
            Fail(mName + ": modulationmanager has " + std::to_string(mNbDests) +
                     " destinations, but the param for current mod dest has " + std::to_string(m) +
                     " discrete values. It should have " + std::to_string(mNbDests + 1) +
                     " values. (counting the value 0 for no dest)",
                 __LINE__);
    }

    // The state-on value of a button over n values for the selection index.
    const auto stateOn = [](IViewControlled& view, std::size_t index) {
        // The inverse of SelectorPosition: with 5 values, index 1 gives 2/4, that is 0.5. A
        // parameter with a single value gives 0 and avoids a division by zero.
        const int values = view.GetParamNbValues(view.GetParamIdFromIdx(std::size_t{0}));
        return values <= 1 ? 0.0f : static_cast<float>(index + 1) / static_cast<float>(values - 1);
    };
    for (const ModulationSrcTitle& t : mSrcTitles) {
        auto* view = dynamic_cast<IViewControlled*>(t.component);
        // A button bound to another parameter would never move the source selector, so it is
        // refused.
        if (view == nullptr || view->GetParamIdFromIdx(std::size_t{0}) != srcParam)
            Fail(mName + ": src " + std::to_string(t.index) + ": component " + t.component->GetComponentName() +
                     " should be a buttoncontrolled connected to the current-mod-src param.",
                 __LINE__);
        t.button->SetStateOnValue(stateOn(*view, t.index));
        if (mHoverOnSrc)
            t.component->AddListener(this);
    }
    // Ties a component's change signal to one of the manager's slots, and a component without that
    // signal is an error.
    const auto connect = [this](SmartComponent* component, const char* slot, const std::string& what) {
        SignalConnector connector(component, static_cast<Slots*>(this));
        if (!connector.Connect("ParameterValueChangedWithParamId", slot))
            Fail("ModulationManager: " + what + " component should have a signal ParameterValueChangedWithParamId",
                 __LINE__);
    };
    for (const ModulationSrcAmount& amount : mSrcAmounts) {
        connect(amount.component, "SrcAmountChanged", "Src Amount");
        // Amounts are listened to in every case, while source titles are only with hover-on-src.
        amount.component->AddListener(this);
    }
    const auto connectViews = [&](auto& list, const char* slot, const std::string& what) {
        for (auto& entry : list)
            if (SmartComponent* owner = entry.view->GetOwner())
                connect(owner, slot, what);
    };
    if (mFirstSidechainAmountParam != -1)
        connectViews(mSrcScAmounts, "SrcSCAmountChanged", "Src SC Amount");
    if (mFirstSidechainParam != -1)
        connectViews(mSrcSidechains, "SrcSCChanged", "Src SC");
    if (mFirstActivatedParam != -1)
        connectViews(mSrcActivated, "SrcSCAmountChanged", "Src Activated");

    const int assignedBase = GetParamOfRole(kFirstDestAssigned);
    for (auto& [component, dest] : mDests) {
        if (mHoverOnSrc || dest.onlyOneSrc)
            component->AddListener(this);
        // These parameters form a row with one for each destination and not a grid: with base 200,
        // destination 3 is bound to 203.
        const int entry = dest.dest->GetDestAssignedParamIndex();
        if (assignedBase != -1 && entry >= 0)
            RebindViewEntry(*dest.view, static_cast<std::size_t>(entry),
                            assignedBase + static_cast<int>(dest.index));
    }
    // Selects do nothing unless there is a current destination parameter. A select need not be a
    // button; only buttons are checked and given a value.
    if (destParam != -1)
        for (auto& [component, select] : mDestSelects) {
            if (auto* button = dynamic_cast<ButtonControlled*>(component)) {
                if (button->GetParamIdFromIdx(std::size_t{0}) != destParam)
                    Fail(mName + ": dest " + std::to_string(select.index) + ": 'select' component " +
                             component->GetComponentName() +
                             " should be a buttoncontrolled connected to the current-mod-dest param.",
                         __LINE__);
                button->SetStateOnValue(stateOn(*button, select.index));
            }
            component->AddListener(this);
        }

    // Shows the state the parameters already have. The source comes first, and if both are set,
    // this call clears the destination selector.
    UpdateViewFromModel(srcParam);
    if (destParam != -1)
        UpdateViewFromModel(destParam);
}

// Stops the timers and then leaves the components it listens to. Entries of components that ended
// earlier were already erased by onSmartComponentDeleted.
ModulationManager::~ModulationManager()
{
    *mAlive = false;
    stopTimer(0);
    stopTimer(1);
    stopTimer(2);
    for (const ModulationSrcTitle& t : mSrcTitles)
        t.component->RemoveListener(this);
    for (const ModulationSrcAmount& amount : mSrcAmounts)
        amount.component->RemoveListener(this);
    for (auto& [component, dest] : mDests)
        component->RemoveListener(this);
    for (auto& [component, select] : mDestSelects)
        component->RemoveListener(this);
}

int ModulationManager::GetParamOfRole(int role) const
{
    return role < 0 ? -1 : GetOrderedId(static_cast<std::size_t>(role));
}

// The menu is shown without blocking, so done runs later, possibly after the manager has gone;
// ShowRemovePopup guards for that.
ModulationManager::MenuRunner ModulationManager::DefaultMenuRunner()
{
    return [](juce::PopupMenu& menu, juce::Component* anchor, std::function<void(int)> done) {
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(anchor),
                           [done = std::move(done)](int result) { done(result); });
    };
}

// ------------------------------------------------------------------ behaviour

int ModulationManager::ParamIndex(int base, std::size_t src, std::size_t dest) const
{
    // An absent parameter group is normal and gives -1 in silence; an index out of range is
    // logged.
    if (base == -1)
        return -1;
    if (src >= mNbSrcs) {
        KLOG_LOC("param", kLogError, "ModulationManager: out of range src index.");
        return -1;
    }
    if (dest >= mNbDests) {
        KLOG_LOC("param", kLogError, "ModulationManager: out of range dest index.");
        return -1;
    }
    // The cells of one destination lie next to each other. With base 100 and 4 sources, source 1
    // on destination 2 is 100 + 2 * 4 + 1 = 109. OnSrcAmountChanged reverses this.
    return base + static_cast<int>(dest * mNbSrcs + src);
}

// Points one entry of a view at another parameter and lets the view show its value. The id has to
// be in place before the last call notifies the view. The manager calls this on itself as well, to
// reach a cell it wants to read or write.
void ModulationManager::RebindViewEntry(IViewControlled& view, std::size_t entry, int id)
{
    view.SetParamIdAt(entry, id);
    view.UpdateHasController();
    // A view bound by role names keeps its ordered ids in step.
    view.SetParamId(entry, id);
    view.NotifyViewFromModel(id);
}

// Reads a cell by binding the manager's own first entry to it, which then stays there until the
// next call. nullopt means that there is no such cell or no controller for it.
std::optional<float> ModulationManager::GetAmountValue(std::size_t src, std::size_t dest)
{
    const int id = ParamIndex(mFirstAmountParam, src, dest);
    if (id == -1)
        return std::nullopt;
    RebindViewEntry(*this, kFirstAmount, id);
    const auto& entries = GetEntries();
    if (entries.empty() || entries.front().controller == nullptr)
        return std::nullopt;
    return entries.front().controller->GetValue();
}

bool ModulationManager::DiffersFromNeutral(std::size_t src, std::size_t dest, float neutral)
{
    const std::optional<float> value = GetAmountValue(src, dest);
    // The comparison is exact. A cell that can't be read counts as not assigned.
    return value && *value != neutral;
}

float ModulationManager::NeutralAmountOf(std::size_t dest) const
{
    if (dest >= mDestsByIndex.size() || mDestsByIndex[dest] == nullptr || mDestsByIndex[dest]->dest == nullptr)
        return kDefaultNeutral;
    return mDestsByIndex[dest]->dest->GetNeutralModAmount();
}

// Turns a selector value into an index, with value 0 as none. With 5 values, 0.5 gives 2.5, cut to
// 2, hence index 1.
std::size_t ModulationManager::SelectorPosition(int paramId)
{
    IParameterController* controller = GetParameterController(paramId);
    const int n = controller->GetNbValues();
    const float v = controller->GetValue();
    int k = 0;
    if (n >= 1) {
        const float scaled = static_cast<float>(n) * v;
        // The upper limit is needed for the value 1.0: 5 * 1.0 is 5, one past the last position 4.
        // Values of 0 or below give position 0.
        k = scaled > 0.0f ? static_cast<int>(std::min(std::trunc(scaled), static_cast<float>(n - 1))) : 0;
    }
    return k >= 1 ? static_cast<std::size_t>(k - 1) : kNoModIndex;
}

void ModulationManager::EmitFocused(std::size_t src)
{
    mFocusedSrcSignal(Plus1(src));
}

// Reacts to the two selectors only. Calls for grid cells, which RebindViewEntry on the manager
// itself can cause, pass through without effect.
void ModulationManager::UpdateViewFromModel(int paramId)
{
    const int srcParam = GetParamOfRole(kCurrentModSrc);
    const int destParam = GetParamOfRole(kCurrentModDest);
    if (paramId == -1)
        return;
    if (paramId == srcParam) {
        mCurrentSrc = SelectorPosition(srcParam);
        RefreshDestinations(mCurrentSrc, kNoModIndex);
        // Source and destination aren't selected together: a new source resets the destination
        // selector, and the branch below does the reverse. This doesn't go round in circles,
        // because each reset is made only while both are set.
        if (IsSet(mCurrentSrc) && IsSet(mCurrentDest) && destParam != -1)
            SetParamValue(destParam, 0.0f, true);
        EmitFocused(mCurrentSrc);
        return;
    }
    // The current destination is the third role, so it can be present only with more than two
    // entries.
    if (GetEntries().size() > 2 && paramId == destParam) {
        mCurrentDest = SelectorPosition(destParam);
        ShowDestination(mCurrentDest);
        if (IsSet(mCurrentDest)) {
            // A selection outranks hovering, so the hovered destination is forgotten and its
            // waiting preview cancelled.
            mHoveredDest = kNoModIndex;
            stopTimer(1);
            if (IsSet(mCurrentSrc))
                SetParamValue(srcParam, 0.0f, true);
        }
    }
}

// Binds the destinations to the given source. With only set, the others are left as they are; with
// no source, modulation is shown as unavailable.
void ModulationManager::RefreshDestinations(std::size_t src, std::size_t only)
{
    for (auto& [component, d] : mDests) {
        if (IsSet(only) && d.index != only)
            continue;
        if (!IsSet(src)) {
            d.dest->SetModulationAvailable(false);
            continue;
        }
        // A negative entry means that the component has no parameter of this kind, and nothing is
        // bound.
        const int amountEntry = d.dest->GetModAmountParamIndex();
        if (amountEntry >= 0)
            RebindViewEntry(*d.view, static_cast<std::size_t>(amountEntry),
                            ParamIndex(mFirstAmountParam, src, d.index));
        const int activatedEntry = d.dest->GetModActivatedParamIndex();
        if (mFirstActivatedParam != -1 && activatedEntry >= 0)
            RebindViewEntry(*d.view, static_cast<std::size_t>(activatedEntry),
                            ParamIndex(mFirstActivatedParam, src, d.index));
        d.dest->SetModulationAvailable(IsSrcAvailableForDest(src, d));
    }
}

// The order of the tests matters: a source that is already assigned stays available even if it is
// locked or outside the allowed groups, so its amount can still be changed or removed.
bool ModulationManager::IsSrcAvailableForDest(std::size_t src, const ModulationDest& dest)
{
    if (!mRestrictionsActive)
        return true;
    if (DiffersFromNeutral(src, dest.index, NeutralAmountOf(dest.index)))
        return true;
    if (src < mSrcLocked.size() && mSrcLocked[src])
        return false;
    // A source without a record of its own is free, even when others are limited.
    const auto it = std::find_if(mSrcAllowedGroups.begin(), mSrcAllowedGroups.end(),
                                 [&](const ModulationSrcGroups& g) { return g.index == src; });
    if (it == mSrcAllowedGroups.end() || it->groups.empty())
        return true;
    // One shared group is enough: a source allowed on 1 and 3 fits a destination with groups 3, 0,
    // 0.
    for (int group : it->groups)
        if (group == dest.groups[0] || group == dest.groups[1] || group == dest.groups[2])
            return true;
    return false;
}

void ModulationManager::SetTitleColour(const ModulationSrcTitle& title, uint32_t colour)
{
    if (title.button != nullptr)
        title.button->SetBackgroundColorInactive(colour);
}

// Binds the source views to the cells of one destination and marks the sources assigned to it. It
// serves a selected destination as well as a hovered one.
void ModulationManager::ShowDestination(std::size_t dest)
{
    // Reports a hovered destination only while none is selected; otherwise it sends 0.
    mHoveredDestSignal(IsSet(mHoveredDest) && !IsSet(mCurrentDest) ? Plus1(mHoveredDest) : 0);
    // With no destination, colours and signals go back to unassigned, while the amount views keep
    // the cells they were last bound to.
    if (!IsSet(dest)) {
        if (mHasSrcColours)
            for (const ModulationSrcTitle& t : mSrcTitles)
                SetTitleColour(t, mSrcColourDefault);
        if (mSignalAssignedToDst)
            for (std::size_t s = 0; s < mNbSrcs; ++s)
                mSrcAssignedSignal(0, static_cast<int>(s));
        return;
    }
    if (dest >= mDestsByIndex.size() || mDestsByIndex[dest] == nullptr || mDestsByIndex[dest]->dest == nullptr)
        return;
    const ModulationDest& entry = *mDestsByIndex[dest];
    const float neutral = entry.dest->GetNeutralModAmount();
    // Without restrictions every source is available. The answers are worked out once per source,
    // because several views may need the same one.
    std::vector<bool> available(mNbSrcs, true);
    if (mRestrictionsActive)
        for (std::size_t s = 0; s < mNbSrcs; ++s)
            available[s] = IsSrcAvailableForDest(s, entry);
    const auto isAvailable = [&](std::size_t s) { return s < available.size() && available[s]; };
    if (mHasSrcColours)
        for (const ModulationSrcTitle& t : mSrcTitles)
            SetTitleColour(t, DiffersFromNeutral(t.index, dest, neutral) ? mSrcColourAssigned : mSrcColourDefault);
    for (const ModulationSrcAmount& amount : mSrcAmounts) {
        RebindViewEntry(*amount.view, 0, ParamIndex(mFirstAmountParam, amount.index, dest));
        amount.component->setEnabled(isAvailable(amount.index));
    }
    for (const ModulationSrcScAmount& sc : mSrcScAmounts) {
        // A negative entry is raised to 0, so the view's first parameter is used.
        RebindViewEntry(*sc.view, static_cast<std::size_t>(std::max(sc.entry, 0)),
                        ParamIndex(mFirstSidechainAmountParam, sc.index, dest));
        if (SmartComponent* owner = sc.view->GetOwner())
            owner->setEnabled(isAvailable(sc.index));
    }
    // Without the parameter group the base is -1, and ParamIndex then gives -1 as the id to bind.
    const auto rebindAll = [&](const std::vector<ModulationSrcView>& list, int base) {
        for (const ModulationSrcView& v : list) {
            RebindViewEntry(*v.view, 0, ParamIndex(base, v.index, dest));
            if (SmartComponent* owner = v.view->GetOwner())
                owner->setEnabled(isAvailable(v.index));
        }
    };
    rebindAll(mSrcSidechains, mFirstSidechainParam);
    rebindAll(mSrcActivated, mFirstActivatedParam);
    if (mSignalAssignedToDst)
        UpdateAssignedSignals(dest, neutral);
}

// Works out which sources act on a destination. A source does so directly, when its amount differs
// from neutral, or as the sidechain of a source whose sidechain amount isn't zero.
void ModulationManager::UpdateAssignedSignals(std::size_t dest, float neutral)
{
    const bool sidechain = mFirstSidechainParam != -1 && mFirstSidechainAmountParam != -1;
    std::vector<bool> assigned(mNbSrcs, false);
    bool any = false;
    for (std::size_t s = 0; s < mNbSrcs; ++s) {
        if (DiffersFromNeutral(s, dest, neutral)) {
            assigned[s] = true;
            any = true;
        }
        // The sidechain of a source is looked at even if its own amount is neutral.
        if (!sidechain)
            continue;
        const int scId = ParamIndex(mFirstSidechainParam, s, dest);
        if (scId == -1)
            continue;
        RebindViewEntry(*this, kFirstSidechain, scId);
        IParameterController* sc = GetEntries()[kFirstSidechain].controller.get();
        if (sc == nullptr)
            continue;
        // The value index names the sidechain source, counted from 1, with 0 for none. If the cell
        // of source 0 holds 3 and its sidechain amount isn't zero, it is source 2 that is marked.
        const int k = sc->GetValueIndex();
        if (k == 0)
            continue;
        const int amountId = ParamIndex(mFirstSidechainAmountParam, s, dest);
        if (amountId == -1)
            continue;
        RebindViewEntry(*this, kFirstSidechainAmount, amountId);
        IParameterController* amount = GetEntries()[kFirstSidechainAmount].controller.get();
        if (amount == nullptr)
            continue;
        const float value = amount->GetValue();
        const MappingTools::MappingHolder* mapping = amount->GetMapping();
        // The test against zero needs the plain value: on a scale from -1 to 1, a stored 0.5 may
        // be the zero point. Without a mapping the value is used as it is.
        const float plain = mapping != nullptr ? mapping->ToPlain(value) : value;
        const auto source = static_cast<std::size_t>(k - 1);
        // The selector may offer more values than there are sources, so the index is checked
        // first.
        if (source < assigned.size() && plain != 0.0f) {
            assigned[source] = true;
            any = true;
        }
    }
    // The summary goes out first, followed by one signal for each source with its state and index.
    mAtLeastOneAssignedSignal(any ? 1 : 0);
    for (std::size_t s = 0; s < mNbSrcs; ++s)
        mSrcAssignedSignal(assigned[s] ? 1 : 0, static_cast<int>(s));
}

// Called with the parameter id of an amount that changed. It ignores ids outside the grid, updates
// the colour of that source's buttons, and sends signals if the destination is the selected one.
void ModulationManager::OnSrcAmountChanged(int id, float value)
{
    // Counted in long long, so that neither the product nor the end of the grid can overflow an
    // int.
    const long long cells = static_cast<long long>(mNbSrcs) * static_cast<long long>(mNbDests);
    if (mFirstAmountParam == -1 || mNbSrcs == 0 || id < mFirstAmountParam ||
        static_cast<long long>(id) >= static_cast<long long>(mFirstAmountParam) + cells)
        return;
    // Undoes ParamIndex: with base 100 and 4 sources, id 109 is cell 9, which is destination 9 / 4
    // = 2 and source 9 % 4 = 1.
    const auto cell = static_cast<std::size_t>(id - mFirstAmountParam);
    const std::size_t dest = cell / mNbSrcs;
    const std::size_t src = cell % mNbSrcs;
    const float neutral = NeutralAmountOf(dest);
    if (mHasSrcColours)
        for (const ModulationSrcTitle& t : mSrcTitles)
            if (t.index == src)
                SetTitleColour(t, value != neutral ? mSrcColourAssigned : mSrcColourDefault);
    if (mSignalAssignedToDst && dest == mCurrentDest) {
        // With sidechains one amount doesn't decide alone whether a source is assigned, so all
        // sources are worked out again.
        if (mFirstSidechainParam != -1 && mFirstSidechainAmountParam != -1)
            UpdateAssignedSignals(dest, neutral);
        else
            mSrcAssignedSignal(value != neutral ? 1 : 0, static_cast<int>(src));
    }
}

// base tells which of the sidechain grids the id belongs to. Only the destination is needed, since
// UpdateAssignedSignals goes over all sources anyway.
void ModulationManager::OnSrcSidechainChanged(int base, int id)
{
    const long long cells = static_cast<long long>(mNbSrcs) * static_cast<long long>(mNbDests);
    if (base == -1 || mNbSrcs == 0 || id < base || static_cast<long long>(id) >= static_cast<long long>(base) + cells)
        return;
    const std::size_t dest = static_cast<std::size_t>(id - base) / mNbSrcs;
    if (mSignalAssignedToDst && dest == mCurrentDest)
        UpdateAssignedSignals(dest, NeutralAmountOf(dest));
}

void ModulationManager::LockSrc(int src, int value)
{
    // Set before the range check and not cleared when a source is unlocked, so the first call
    // switches on the restriction checks for good.
    mRestrictionsActive = true;
    if (src < 0 || static_cast<std::size_t>(src) >= mSrcLocked.size())
        return;
    const auto index = static_cast<std::size_t>(src);
    const bool locked = value > 0;
    if (mSrcLocked[index] == locked)
        return;
    mSrcLocked[index] = locked;
    // Only the selected source has destinations bound to it, so a change to another source needs
    // no refresh.
    if (index == mCurrentSrc)
        RefreshDestinations(mCurrentSrc, kNoModIndex);
}

const ModulationSrcTitle* ModulationManager::FindSrcTitle(const SmartComponent* c) const
{
    for (const ModulationSrcTitle& t : mSrcTitles)
        if (t.component == c)
            return &t;
    return nullptr;
}

const ModulationSrcAmount* ModulationManager::FindSrcAmount(const SmartComponent* c) const
{
    for (const ModulationSrcAmount& a : mSrcAmounts)
        if (a.component == c)
            return &a;
    return nullptr;
}

// Notes what is hovered and starts a timer, so that crossing the panel quickly causes no
// rebinding. Entering the next component starts the same timer anew, and only the latest target is
// shown.
void ModulationManager::onSmartComponentMouseEnter(SmartComponent* c, const juce::MouseEvent&)
{
    if (const ModulationSrcTitle* t = FindSrcTitle(c)) {
        mFocusedSrc = t->index;
        startTimer(0, kPreviewMs);
        return;
    }
    if (const ModulationSrcAmount* a = FindSrcAmount(c)) {
        // An amount shows its source on the selected destination alone, which is why timer 2
        // exists beside timer 0. Without a selected destination nothing happens.
        if (IsSet(mCurrentDest)) {
            mHoveredDest = mCurrentDest;
            mFocusedSrc = a->index;
            startTimer(2, kPreviewMs);
        }
        return;
    }
    // A selected destination isn't replaced by a hovered one.
    if (IsSet(mCurrentDest))
        return;
    if (auto it = mDests.find(c); it != mDests.end()) {
        mHoveredDest = it->second.index;
        startTimer(1, kPreviewMs);
    } else if (auto sel = mDestSelects.find(c); sel != mDestSelects.end()) {
        mHoveredDest = sel->second.index;
        startTimer(1, kPreviewMs);
    }
}

void ModulationManager::onSmartComponentMouseExit(SmartComponent* c, const juce::MouseEvent&)
{
    if (FindSrcTitle(c) != nullptr) {
        if (IsSet(mFocusedSrc)) {
            mFocusedSrc = kNoModIndex;
            startTimer(0, kPreviewMs);
        }
        return;
    }
    if (FindSrcAmount(c) != nullptr) {
        // Leaving an amount ends both parts of its preview: timer 0 brings back the source shown
        // before, and timer 1 the selected destination.
        mFocusedSrc = kNoModIndex;
        mHoveredDest = kNoModIndex;
        startTimer(0, kPreviewMs);
        startTimer(1, kPreviewMs);
        return;
    }
    if (IsSet(mCurrentDest))
        return;
    if ((mDests.count(c) != 0 || mDestSelects.count(c) != 0) && IsSet(mHoveredDest)) {
        mHoveredDest = kNoModIndex;
        startTimer(1, kPreviewMs);
    }
}

void ModulationManager::timerCallback(int timerId)
{
    // Each timer is used once per start and would otherwise go on firing.
    stopTimer(timerId);
    switch (timerId) {
    case 0:
        // The order of preference is the source under the mouse, then the one set through
        // SetCurrentSrcHovered, then the selected one.
        if (IsSet(mFocusedSrc)) {
            EmitFocused(mFocusedSrc);
            RefreshDestinations(mFocusedSrc, kNoModIndex);
        } else if (IsSet(mHoveredSrc)) {
            EmitFocused(mHoveredSrc);
            RefreshDestinations(mHoveredSrc, kNoModIndex);
        } else {
            EmitFocused(mCurrentSrc);
            UpdateViewFromModel(GetParamOfRole(kCurrentModSrc));
        }
        break;
    case 1:
        ShowDestination(IsSet(mCurrentDest) ? mCurrentDest : mHoveredDest);
        break;
    case 2:
        // Both are tested again, because the mouse may have left the amount while the timer was
        // running.
        if (IsSet(mFocusedSrc) && IsSet(mHoveredDest)) {
            EmitFocused(mFocusedSrc);
            RefreshDestinations(mFocusedSrc, mHoveredDest);
        }
        break;
    default:
        break;
    }
}

void ModulationManager::onSmartComponentClicked(SmartComponent* c, const juce::MouseEvent& event)
{
    if (auto it = mDests.find(c); it != mDests.end()) {
        const ModulationDest& d = it->second;
        // A destination that takes one source sets the amounts of all the others to neutral when
        // clicked. With source 2 selected out of 4, sources 0, 1 and 3 are reset. Without a
        // selected source nothing changes.
        if (d.onlyOneSrc && IsSet(mCurrentSrc) && mNbSrcs > 0) {
            const float neutral = d.dest->GetNeutralModAmount();
            for (std::size_t s = 0; s < mNbSrcs; ++s) {
                if (s == mCurrentSrc)
                    continue;
                const int id = ParamIndex(mFirstAmountParam, s, d.index);
                if (id == -1)
                    continue;
                // The manager must be bound to the cell before SetParamValue can write it.
                RebindViewEntry(*this, kFirstAmount, id);
                SetParamValue(id, neutral, false);
            }
        }
        return;
    }
    if (auto sel = mDestSelects.find(c); sel != mDestSelects.end() && mAllowRemovePopup &&
                                          event.mods.isRightButtonDown())
        ShowRemovePopup(sel->second);
}

// Lists the sources assigned to this destination and offers to remove or mute them.
void ModulationManager::ShowRemovePopup(const ModulationDestSelect& select)
{
    const std::size_t dest = select.index;
    const float neutral = NeutralAmountOf(dest);
    std::vector<std::size_t> assigned;
    for (std::size_t s = 0; s < mNbSrcs; ++s)
        if (DiffersFromNeutral(s, dest, neutral))
            assigned.push_back(s);

    juce::PopupMenu menu;
    menu.setLookAndFeel(&select.component->getLookAndFeel());
    if (assigned.empty()) {
        // A disabled entry, there only to tell the user; its callback does nothing.
        menu.addItem(1, "No modulation assigned", false);
        mMenuRunner(menu, select.component, [](int) {});
        return;
    }
    menu.addSectionHeader("Modulators");
    IParameterController* srcController = GetParameterController(GetParamOfRole(kCurrentModSrc));
    const std::vector<std::string>& items = srcController->GetItemList();
    const int n = static_cast<int>(assigned.size());
    for (int i = 0; i < n; ++i) {
        // Position 0 of the selector is none, so source s has its text at s + 1.
        const std::size_t value = assigned[static_cast<std::size_t>(i)] + 1;
        const std::string text =
            value < items.size()
                ? items[value]
                : srcController->GetTextForValue(items.size() > 1 ? static_cast<float>(value) /
                                                                        static_cast<float>(items.size() - 1)
                                                                  : 0.0f);
        // The item numbers are the agreement with ApplyPopupChoice: 1 to n remove one source, n +
        // 1 mutes, n + 2 unmutes, and n + 3 removes all.
        menu.addItem(i + 1, "Remove " + text);
    }
    menu.addSeparator();
    menu.addItem(n + 1, "Mute All");
    menu.addItem(n + 2, "Unmute All");
    // With a single source this would repeat the entry above.
    if (n > 1)
        menu.addItem(n + 3, "Remove All");
    // The answer arrives later. Once the manager is destroyed the weak pointer has expired, and
    // the callback returns without using this.
    std::weak_ptr<bool> alive = mAlive;
    mMenuRunner(menu, select.component, [this, alive, dest, assigned](int chosen) {
        if (alive.expired())
            return;
        ApplyPopupChoice(dest, assigned, chosen);
    });
}

// assigned is the list from when the menu was opened, so that the numbers still fit even if
// amounts have changed since.
void ModulationManager::ApplyPopupChoice(std::size_t dest, const std::vector<std::size_t>& assigned, int chosen)
{
    const int n = static_cast<int>(assigned.size());
    // A closed menu gives 0. With 2 sources 5 is the last valid number; with 1 source it is 3,
    // since Remove All wasn't offered.
    if (chosen <= 0 || chosen > n + 3 || (chosen == n + 3 && n <= 1))
        return;
    const float neutral = NeutralAmountOf(dest);
    if (chosen <= n) {
        RemoveSource(assigned[static_cast<std::size_t>(chosen - 1)], dest, neutral);
    } else if (chosen == n + 1 || chosen == n + 2) {
        for (std::size_t s : assigned)
            SetCell(kFirstActivated, mFirstActivatedParam, s, dest, chosen == n + 1 ? 0.0f : 1.0f);
    } else {
        for (std::size_t s : assigned)
            RemoveSource(s, dest, neutral);
    }
    // Brings colours, amounts and signals into line with the new values.
    ShowDestination(dest);
}

// base finds the cell, and role tells which of the manager's own entries is bound to it for
// writing. An absent parameter group is skipped, so callers needn't test for it.
void ModulationManager::SetCell(int role, int base, std::size_t src, std::size_t dest, float value)
{
    if (base == -1)
        return;
    const int id = ParamIndex(base, src, dest);
    if (id == -1)
        return;
    RebindViewEntry(*this, static_cast<std::size_t>(role), id);
    SetParamValue(id, value, false);
}

// Puts all cells of the pair back to the unassigned state: neutral amount, no sidechain. The two
// activated cells go to 1, so that a source muted earlier isn't silent when it is assigned again.
void ModulationManager::RemoveSource(std::size_t src, std::size_t dest, float neutral)
{
    SetCell(kFirstAmount, mFirstAmountParam, src, dest, neutral);
    SetCell(kFirstActivated, mFirstActivatedParam, src, dest, 1.0f);
    SetCell(kFirstSidechain, mFirstSidechainParam, src, dest, 0.0f);
    SetCell(kFirstSidechainAmount, mFirstSidechainAmountParam, src, dest, neutral);
    SetCell(kFirstSidechainActivated, mFirstSidechainActivatedParam, src, dest, 1.0f);
}

// Drops every entry for the component, so that later refreshes and the destructor don't touch it.
void ModulationManager::onSmartComponentDeleted(SmartComponent* c)
{
    if (auto it = mDests.find(c); it != mDests.end()) {
        const std::size_t index = it->second.index;
        // The table may point to another component of the same destination, and that one must
        // stay. The pointer is cleared before erase ends the entry.
        if (index < mDestsByIndex.size() && mDestsByIndex[index] == &it->second)
            mDestsByIndex[index] = nullptr;
        mDests.erase(it);
    } else {
        mDestSelects.erase(c);
    }
    if (auto t = std::find_if(mSrcTitles.begin(), mSrcTitles.end(),
                              [c](const ModulationSrcTitle& x) { return x.component == c; });
        t != mSrcTitles.end())
        mSrcTitles.erase(t);
    if (auto a = std::find_if(mSrcAmounts.begin(), mSrcAmounts.end(),
                              [c](const ModulationSrcAmount& x) { return x.component == c; });
        a != mSrcAmounts.end())
        mSrcAmounts.erase(a);
}

// ------------------------------------------------------------------ group slots and signals

std::vector<SmartComponent*> ModulationManager::GroupMembers(const std::vector<int>& groups) const
{
    // A component is in if one of its groups is in the list; naming a group twice doesn't add it
    // twice.
    const auto in = [&](int g) { return std::find(groups.begin(), groups.end(), g) != groups.end(); };
    std::vector<SmartComponent*> members;
    for (const ModulationSrcTitle& t : mSrcTitles)
        if (in(t.group))
            members.push_back(t.component);
    for (const auto& [component, d] : mDests)
        if (in(d.groups[0]) || in(d.groups[1]) || in(d.groups[2]))
            members.push_back(component);
    for (const ModulationMiscComponent& m : mMiscComponents)
        if (m.component != nullptr && in(m.group))
            members.push_back(m.component);
    // The order, titles before destinations before misc, sets the input numbers used in
    // AddGroupSignal.
    return members;
}

// Makes a slot of the manager that passes its call on to the same slot of each group member. The
// members are collected now, so the lists must already be complete.
void ModulationManager::AddGroupSlot(const std::string& title, const std::vector<int>& groups,
                                     const std::string& memberSlot, int type)
{
    static const char* const kKinds[] = {"SignalAllVoid", "SignalAllInt", "SignalAllString"};
    const std::string kind = kKinds[type];
    SignalDispatcher& dispatcher =
        mInternalDispatchers.emplace_back(mName + "_internal_dispatcher", kind, 0, std::vector<std::string>{});
    for (SmartComponent* member : GroupMembers(groups))
        dispatcher.AddTarget({member, member->GetComponentName(), memberSlot, nullptr});
    dispatcher.SetupMode();
    // The lambda keeps the position and looks the dispatcher up at each call, so it holds no
    // reference into the container.
    const std::size_t position = mInternalDispatchers.size() - 1;
    // Calls the dispatcher's own slot, which feeds every enabled target.
    const auto call = [this, position, kind](auto tag, auto&&... args) {
        using Sig = typename decltype(tag)::type;
        DeclarativeUI::SignalSlotEntry entry;
        // any_cast demands the exact type stored, so Sig has to be the signature that belongs to
        // this kind.
        if (mInternalDispatchers[position].GetSlot(kind, entry))
            boost::any_cast<std::function<Sig>>(entry.mValue)(args...);
    };
    if (type == 0)
        RegisterSlot<void()>(title, [call] { call(DeclarativeUI::SignatureTag<void()>{}); });
    else if (type == 1)
        RegisterSlot<void(int)>(title, [call](int v) { call(DeclarativeUI::SignatureTag<void(int)>{}, v); });
    else
        RegisterSlot<void(const std::string&)>(
            title, [call](const std::string& v) { call(DeclarativeUI::SignatureTag<void(const std::string&)>{}, v); });
}

// Joins a signal of all group members into one signal of the manager. A member's signal goes to
// its numbered input on the dispatcher, the combined value to the manager's slot called title, and
// that slot emits the signal of the same name.
void ModulationManager::AddGroupSignal(const std::string& title, const std::vector<int>& groups,
                                       const std::string& memberSignal, const std::string& combine)
{
    const std::vector<SmartComponent*> members = GroupMembers(groups);
    auto& signal = mGroupSignals[title];
    if (!signal)
        signal = std::make_unique<boost::signals2::signal<void(int)>>();
    // The signal lives on the heap behind a unique_ptr, so the address registered here stays valid
    // when more are added to mGroupSignals.
    Signals::RegisterSignal<void(int)>(title, signal.get());
    RegisterSlot<void(int)>(title, [this, title](int value) {
        auto& s = mGroupSignals[title];
        if (!s)
            s = std::make_unique<boost::signals2::signal<void(int)>>();
        (*s)(value);
    });
    // The dispatcher is told the number of members, one input for each.
    SignalDispatcher& dispatcher = mInternalDispatchers.emplace_back(
        mName + "_internal_dispatcher", combine, static_cast<int32_t>(members.size()), std::vector<std::string>{});
    dispatcher.AddTarget({static_cast<Slots*>(this), mName, title, nullptr});
    dispatcher.SetupMode();
    for (std::size_t i = 0; i < members.size(); ++i) {
        // Member i feeds input i: with "And" and two members the inputs are "And_0" and "And_1".
        SignalConnector connector(members[i], static_cast<Slots*>(&dispatcher));
        (void)connector.Connect(memberSignal, combine + "_" + std::to_string(i));
    }
}

}  // namespace Korvane::JuceKorvaneLib
