#include "widgets/sliders/Sliders.h"

#include <memory>

#include "DeclarativeUI/TooltipManager.h"
#include "basictools/CException.h"
#include "widgets/sliders/SliderComposer.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSource = "jucekorvanelib/src/widgets/sliders/Sliders";

const SliderClassTable& ClassTable()
{
    static const SliderClassTable table = [] {
        SliderClassTable t;
        RegisterSliderInstances1(t);
        RegisterSliderInstances2(t);
        RegisterSliderInstances3(t);
        RegisterSliderInstances4(t);
        return t;
    }();
    return table;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& n : names)
        if (n == name)
            return true;
    return false;
}

std::string Resolved(const XmlAttribute* a, SShared& shared)
{
    return a ? shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants)
             : std::string();
}

}  // namespace

const std::vector<std::string>& GetSliderViewNames()
{
    static const std::vector<std::string> names = {"slider",      "softbar",    "softknob",
                                                   "softimageknob", "slidingknob", "imageslider",
                                                   "textslider",  "imagetextslider", "curveslopeslider"};
    return names;
}

const std::vector<std::string>& GetSliderComboTypeNames()
{
    static const std::vector<std::string> names = {
        "autofade",
        "autofold",
        "constrained",
        "constrainedfader",
        "customreset",
        "customresetfader",
        "discretized",
        "discretizedmappedsensitivity",
        "double",
        "doubleandmod",
        "doublemagnetic",
        "doublemodfader",
        "fader",
        "faderfeedback",
        "feedback",
        "ghost",
        "ghostfader",
        "hiddenandvarying",
        "highlight",
        "magnetic",
        "magneticconstrainedfader",
        "magneticdiscretized",
        "magneticfader",
        "magneticfaderswitch",
        "magneticfeedback",
        "magnetichiddenandvarying",
        "magnetichiddenandvaryingfeedback",
        "magneticmodfader",
        "magneticmodulation",
        "magneticmodulationhighlight",
        "magneticmodulationhighlightdiscretized",
        "magneticrandomfader",
        "magneticswitch",
        "mapped_sensitivity",
        "modulation",
        "modulationdiscretized",
        "modfader",
        "modulationhighlight",
        "modulationhighlightdiscretized",
        "mousedownparam",
        "mouseupnotifier",
        "parametersum",
        "randomfader",
        "radomfaderandtooltip",
        "switch"};
    return names;
}

namespace {

// The "multiple_params" children of a node (and of its "params" groups): one
// parameter each, with an optional title that the features look up. A title
// given again replaces the earlier entry (a node overriding its style); the
// same title twice on one node is a typo.
void ReadMultipleParams(const XmlNode* node, const std::string& name, SShared& shared, SliderParameters& params,
                        bool duplicatesAllowed)
{
    const std::size_t passStart = params.titles.size();
    for (const XmlNode* child = node->first_node(); child != nullptr; child = child->next_sibling()) {
        const std::string_view element(child->name(), child->name_size());
        if (element == "params") {
            if (const XmlNode* groupStyle = shared.GetStyle(child))
                ReadMultipleParams(groupStyle, name, shared, params, true);
            ReadMultipleParams(child, name, shared, params, false);
            continue;
        }
        if (element != "multiple_params")
            continue;
        const XmlAttribute* p = child->first_attribute("param");
        if (p == nullptr)
            throw CException("Attribute (param) required not defined", kSource, __LINE__);
        const int id = shared.GetParamIdFromName(Resolved(p, shared), name);
        const XmlAttribute* t = child->first_attribute("title");
        if (t == nullptr) {
            params.ids.push_back(id);
            continue;
        }
        const std::string title = Resolved(t, shared);
        if (params.ids.size() > params.titles.size())
            throw CException("Component " + name +
                                 " : You cannot add multiple_params with a title after multiple_params without title.",
                             kSource, __LINE__);
        std::size_t i = 0;
        while (i < params.titles.size() && params.titles[i] != title)
            ++i;
        if (i == params.titles.size()) {
            params.ids.push_back(id);
            params.titles.push_back(title);
        } else if (!duplicatesAllowed && i >= passStart) {
            throw CException("Component " + name +
                                 " : There are multiple_params nodes sharing the same title, this seems to be a typo.",
                             kSource, __LINE__);
        } else {
            params.ids[i] = id;
        }
    }
}

}  // namespace

SliderParameters ReadSliderParameters(const XmlNode* node, const std::string& name, SShared& shared)
{
    SliderParameters params;
    const XmlNode* style = shared.GetStyle(node);
    if (style != nullptr)
        ReadMultipleParams(style, name, shared, params, true);
    ReadMultipleParams(node, name, shared, params, false);
    if (const XmlAttribute* a = FindAttribute("param", node, style)) {
        const std::string param = Resolved(a, shared);
        if (!param.empty())
            params.mainId = shared.GetParamIdFromName(param, name);
    } else if (!params.ids.empty()) {
        params.mainId = params.ids.front();
    }
    if (params.mainId != -1 && (params.ids.empty() || params.ids.front() != params.mainId)) {
        params.ids.insert(params.ids.begin(), params.mainId);
        params.titles.insert(params.titles.begin(), std::string());
    }
    return params;
}

void RegisterSliderTooltip(const XmlNode* node, ISlider& slider, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    if (GetAttributeValue<int>("param-tooltip", node, style, 0, shared.mNumericConstants, 2147483647) <= 0)
        return;
    if (shared.mParamTooltipManager != nullptr)
        shared.mParamTooltipManager->Register(&slider, &slider);
    if (FindAttribute("param-tooltip-popup", node, style))
        slider.mTooltipPopup = GetBoolAttribute("param-tooltip-popup", node, style, true, shared.mNumericConstants);
    slider.mTooltipDescription =
        GetBoolAttribute("param-tooltip-desc", node, style, true, shared.mNumericConstants);
}

ISlider* CreateSliderFromXML(const XmlNode* node, const std::string& name,
                             DeclarativeUI::IMidiAssignmentManager* midiManager, SShared& shared,
                             const std::string& elementName)
{
    const XmlNode* style = nullptr;
    if (const XmlAttribute* a = node->first_attribute("predefined-style")) {
        style = shared.GetStyle(node);
        if (style == nullptr)
            throw CException("Style " + std::string(a->value(), a->value_size()) + " not existing", kSource, __LINE__);
    }
    const std::string type = Resolved(FindAttribute("type", node, style), shared);
    std::string view = elementName.empty() ? std::string(node->name(), node->name_size()) : elementName;
    if (view == "slider")
        if (const XmlAttribute* v = FindAttribute("view", node, style))
            view = Resolved(v, shared);

    const SliderClassTable& table = ClassTable();
    const SliderClassEntry* entry = nullptr;
    if (type.empty() || type == "slider") {
        const auto it = table.find({view, std::string()});
        if (!Contains(GetSliderViewNames(), view) || it == table.end())
            throw CException("ISlider: view unknown:'" + view + "'", kSource, 379);
        entry = &it->second;
    } else {
        const auto it = table.find({view, type});
        if (it == table.end())
            throw CException("ISlider: slider unknown. view:'" + view + "', type='" + type + "'", kSource, 386);
        entry = &it->second;
    }
    ISlider* slider = entry->createFromXML(node, name, midiManager, shared);
    if (shared.mRecordUsedComponents) {
        shared.mUsedComponents.insert("ISlider");
        shared.mUsedComponents.insert(type.empty() ? view : type + "_" + view);
    }
    return slider;
}

ISlider* CreateSliderFromNames(const std::string& viewName, const std::string& comboName, const std::string& name,
                               const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
                               const std::vector<int>& paramIds)
{
    const SliderClassTable& table = ClassTable();
    const auto it = table.find({viewName, comboName.empty() ? std::string(kPlainViewKey) : comboName});
    if (it == table.end() || !it->second.create)
        return nullptr;
    return it->second.create(name, attributes, generator, paramIds);
}

}  // namespace Korvane::JuceKorvaneLib
