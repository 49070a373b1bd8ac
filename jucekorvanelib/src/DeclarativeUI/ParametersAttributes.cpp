/*
 * Collects the parameter ids and titles an XML element names and carries them to the widget built
 * from it. GetParametersAttributes fills one record, first from the index range, then from the
 * style's and the element's own children, and last picks the main id; the names it reads get their
 * ids from ParamIdOfName. Once the view exists, ApplyParameterNames and RegisterParamTooltip copy
 * the record onto it. Reading also writes to the constants in SShared, so the order of the steps
 * decides what later names resolve to.
 */
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"

#include <cstdlib>
#include <memory>

#include "jucekorvanelib/DeclarativeUI/BuilderNames.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/CException.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

constexpr const char* kParametersAttributesSource = "jucekorvanelib/src/DeclarativeUI/ParametersAttributes";

std::string Resolved(const XmlAttribute* attribute, SShared& shared)
{
    return shared.ResolveText(AttributeText(attribute), shared.mStringConstants);
}

int RawInt(const XmlAttribute* attribute)
{
    // The text is not resolved first, so a constant's name would give 0 here; the index bounds
    // have to be written as digits.
    return std::atoi(AttributeText(attribute).c_str());
}

// Reads the "multiple_params" and "params" children of a node into the
// record: first the children of the node's style (a style's entries may be
// replaced), then the node's own (two entries of one title there are a typo).
void ReadParamChildren(const XmlNode* node, const std::string& title, SShared& shared, ParametersAttributes& out)
{
    // A title is compared with the whole list, but titlesBefore marks where this pass began: an
    // entry from before it, such as one from the index range or the style, has its id replaced,
    // while one added since then counts as a duplicate.
    auto pass = [&](const XmlNode* parent, bool duplicatesAllowed) {
        const std::size_t titlesBefore = out.titles.size();
        ForEachMacroItem(
            parent, shared,
            [&](const XmlNode* child) {
                const std::string element = NodeNameOf(child);
                if (element == "params") {
                    // A nested group fills the same record and runs its own two passes, so new
                    // entries keep the order of the document.
                    ReadParamChildren(child, title, shared, out);
                    return;
                }
                if (element != "multiple_params")
                    return;
                const int32_t id =
                    ParamIdOfName(shared.GetRequiredAttribute("param", child, nullptr, title), title, shared);
                const XmlAttribute* titleAttribute = OwnAttribute(child, "title");
                if (titleAttribute == nullptr) {
                    out.ids.push_back(id);
                    return;
                }
                const std::string entryTitle = Resolved(titleAttribute, shared);
                // An untitled entry leaves ids longer than titles, and a title appended after it
                // would sit at the index of another id: with ids {5, 6} and titles {A}, the next
                // title would land beside 6.
                if (out.ids.size() > out.titles.size())
                    throw CException("Component " + title +
                                         " : You cannot add multiple_params with a title after multiple_params "
                                         "without title.",
                                     kParametersAttributesSource, __LINE__);
                for (std::size_t i = 0; i < out.titles.size(); ++i) {
                    if (out.titles[i] != entryTitle)
                        continue;
                    if (!duplicatesAllowed && i >= titlesBefore)
                        throw CException("Component " + title +
                                             " : There are multiple_params nodes sharing the same title, this seems "
                                             "to be a typo.",
                                         kParametersAttributesSource, __LINE__);
                    // Only the id changes. The entry keeps its place, so the first of the list
                    // still supplies the fallback main id.
                    out.ids[i] = id;
                    return;
                }
                out.ids.push_back(id);
                out.titles.push_back(entryTitle);
            },
            0);
    };
    // The style goes first so that the element's own entries can replace those of the style; in
    // the other order the style would win.
    if (const XmlNode* style = shared.GetStyle(node))
        pass(style, true);
    pass(node, false);
}

}  // namespace

int32_t ParamIdOfName(const std::string& name, const std::string& title, SShared& shared)
{
    // Tested before the lookup, so a parameter left out this way does not count as a missing id,
    // even with strict ids on.
    if (name == "NO_PARAM")
        return -1;
    const int32_t id = shared.GetParamIdFromName(name, title);
    if (id == -1 && shared.mStrictParamIds)
        throw CException("Param id not found " + name, kParametersAttributesSource, __LINE__);
    return id;
}

ParameterNodeAttributes GetParameterNodeAttributes(const std::string& title, const XmlAttribute* attribute,
                                                   SShared& shared)
{
    if (attribute == nullptr)
        throw CException("No parameter attribute for node " + title, kParametersAttributesSource, __LINE__);
    ParameterNodeAttributes out;
    out.name = Resolved(attribute, shared);
    out.id = ParamIdOfName(out.name, title, shared);
    return out;
}

ParametersAttributes GetParametersAttributes(const XmlNode* node, const std::string& title, SShared& shared,
                                             std::string_view mainAttributeName)
{
    ParametersAttributes out;
    out.generator = shared.mControllerGenerator;

    // With bounds 1 and 3 the template is resolved three times, with the index at 1, 2 and 3. The
    // last index and both bounds stay in the shared constants afterwards, so the titles read below
    // resolve with them. A first bound above the last adds no entry.
    if (const XmlAttribute* multi = OwnAttribute(node, "multi-param")) {
        const XmlAttribute* minAttribute = OwnAttribute(node, "param-idx-min");
        const XmlAttribute* maxAttribute = OwnAttribute(node, "param-idx-max");
        if (minAttribute == nullptr)
            throw CException("Attribute (param-idx-min) required not defined", kParametersAttributesSource, __LINE__);
        if (maxAttribute == nullptr)
            throw CException("Attribute (param-idx-max) required not defined", kParametersAttributesSource, __LINE__);
        const int first = RawInt(minAttribute);
        const int last = RawInt(maxAttribute);
        shared.mNumericConstants[MultiParamConstants::kMin] = first;
        shared.mNumericConstants[MultiParamConstants::kMax] = last;
        // Checked before the loop, because operator[] there would silently create the constant.
        if (shared.mStringConstants.count(MultiParamConstants::kIndex) == 0)
            throw CException(
                std::string(MultiParamConstants::kIndex) + " need to be defined as string when using multi-param",
                kParametersAttributesSource, __LINE__);
        for (int i = first; i <= last; ++i) {
            // The index must be set before the next step, which resolves the template's text
            // against these constants.
            shared.mStringConstants[MultiParamConstants::kIndex] =
                shared.ResolveText(std::to_string(i), shared.mStringConstants);
            ParameterNodeAttributes entry = GetParameterNodeAttributes(title, multi, shared);
            out.ids.push_back(entry.id);
            // The resolved name doubles as the title, so a later multiple_params entry with that
            // title takes over this id.
            out.titles.push_back(std::move(entry.name));
        }
    }

    ReadParamChildren(node, title, shared, out);

    const std::string mainName(mainAttributeName);
    // When present, this attribute decides the main id even if it resolves to -1; the first id of
    // the list is used only in its absence.
    if (const XmlAttribute* main = OwnAttribute(node, mainName.c_str())) {
        ParameterNodeAttributes entry = GetParameterNodeAttributes(title, main, shared);
        out.mainName = std::move(entry.name);
        out.mainId = entry.id;
    } else if (!out.ids.empty()) {
        out.mainId = out.ids.front();
    }

    const XmlNode* style = shared.GetStyle(node);
    if (const XmlAttribute* a = FindAttribute("param-tooltip", node, style))
        out.tooltipEnabled = std::atoi(Resolved(a, shared).c_str()) > 0;
    // The presence test keeps "not given" apart from "false": without the attribute the record
    // stays at 2, and RegisterParamTooltip leaves the view's own setting alone.
    if (FindAttribute("param-tooltip-popup", node, style) != nullptr)
        out.tooltipPopup = GetBoolAttribute("param-tooltip-popup", node, style, false, shared.mNumericConstants) ? 1 : 0;
    out.tooltipDescription = GetBoolAttribute("param-tooltip-desc", node, style, true, shared.mNumericConstants);
    return out;
}

void ApplyParameterNames(const XmlNode* node, const std::string& title, SShared& shared,
                         const ParametersAttributes& attributes, IViewControlled& view, bool applyIds)
{
    if (applyIds && !attributes.ids.empty())
        view.SetParameterIds(attributes.ids);
    const XmlNode* style = shared.GetStyle(node);
    if (const XmlAttribute* macro = OwnAttribute(node, "macro-param-id")) {
        // Looked up directly, so the NO_PARAM and strict id rules of ParamIdOfName do not apply;
        // the id that comes back goes to the generator as it is.
        const int32_t id = shared.GetParamIdFromName(AttributeText(macro), title);
        IParameterControllerGenerator* generator =
            attributes.generator != nullptr ? attributes.generator : shared.mControllerGenerator;
        // Without a generator the view keeps the macro controller it has; otherwise the new one
        // replaces it and belongs to the view.
        if (generator != nullptr)
            view.mMacroController.reset(generator->CreateParameterController(id, view.GetOwner(), &view));
    }
    if (const XmlAttribute* name = FindAttribute("param-tooltip-name", node, style))
        view.mTooltipName = Resolved(name, shared);
    const XmlAttribute* colour = FindAttribute("param-tooltip-color", node, style);
    view.mTooltipColour = colour != nullptr ? AColour::GetColourFromAttribute(colour, shared).getARGB() : 0xffffffu;
}

void RegisterParamTooltip(SmartComponent* component, IViewControlled& view, ParamTooltipManager* manager,
                          const ParametersAttributes& attributes)
{
    if (manager == nullptr || !attributes.tooltipEnabled)
        return;
    if (attributes.tooltipPopup != 2)
        view.mTooltipPopup = attributes.tooltipPopup == 1;
    view.mTooltipDescription = attributes.tooltipDescription;
    // The view's flags are set before this test, so a second call for a registered component
    // refreshes them without adding the listener twice.
    if (component == nullptr || manager->IsRegistered(component))
        return;
    manager->Register(component, &view);
    component->AddListener(manager);
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
