/*
 * Turns a slider element, or a pair of names, into a composed slider. Both factory functions
 * search one table, keyed by view name and type name, which the four instance units fill on first
 * use. BuildComposedSlider holds the common build steps and takes the class-specific ones as
 * function pointers. Unknown names throw on the XML route and give null on the other. A new view
 * has to be in the name list as well as in the table, or its plain form is refused.
 */
#include "jucekorvanelib/widgets/sliders/Sliders.h"

#include <memory>

#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "basictools/CException.h"
#include "jucekorvanelib/widgets/sliders/SliderComposer.h"

namespace Korvane::JuceKorvaneLib {

void AddSliderClass(SliderClassTable& table, std::string viewName, std::string typeName, SliderClassEntry entry)
{
    // A second registration under the same pair of names silently replaces the first.
    table[{std::move(viewName), std::move(typeName)}] = std::move(entry);
}

namespace {

constexpr const char* kSlidersSource = "jucekorvanelib/src/widgets/sliders/Sliders";

const SliderClassTable& ClassTable()
{
    // Built once, at the first lookup; C++ makes the initialization of a local static thread-safe.
    // The table is const from then on, which keeps the entry pointers taken by CreateSliderFromXML
    // valid.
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
    // A missing attribute gives an empty string, which CreateSliderFromXML treats as no type. The
    // value is passed with its length, so it need not end in a zero.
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
    // These match the kTypeName constants of the combination tags letter for letter,
    // "radomfaderandtooltip" and the underscore in "mapped_sensitivity" included. Table lookups
    // compare exact text, so a respelling here alone would yield a name that no longer agrees with
    // its tag.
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

SliderParameters ReadSliderParameters(const XmlNode* node, const std::string& name, SShared& shared)
{
    // The builder's reader gives the list ("multi-param" entries, then the
    // "multiple_params" children with their titles) and the main parameter.
    SliderParameters params;
    params.attributes = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    params.mainId = params.attributes.mainId;
    params.ids.assign(params.attributes.ids.begin(), params.attributes.ids.end());
    params.titles = params.attributes.titles;
    // Untitled entries have no title: the titles stay parallel to the ids.
    params.titles.resize(params.ids.size());
    // The main parameter always comes first, with an empty title; without
    // one ("NO_PARAM", or no parameter at all) that entry is -1.
    if (params.ids.empty() || params.ids.front() != params.mainId) {
        // With ids {12, 15} and no main parameter, the ids become {-1, 12, 15} and the titles gain
        // an empty first entry. Both inserts belong together, since one index addresses both
        // lists. From here on ids is never empty, which is what lets BuildComposedSlider call
        // front() unchecked.
        params.ids.insert(params.ids.begin(), params.mainId);
        params.titles.insert(params.titles.begin(), std::string());
    }
    return params;
}

void RegisterSliderTooltip(ISlider& slider, SShared& shared, const SliderParameters& params)
{
    // The value tooltip follows the element's "param-tooltip" option, which
    // is on unless the element switches it off; the manager then listens to
    // the slider.
    DeclarativeUI::RegisterParamTooltip(&slider, slider, shared.mParamTooltipManager, params.attributes);
}

AttributeDescriptionMap ComposedSliderDescriptions(const AttributeDescriptionMap& viewTable, std::string viewName,
                                                   std::string_view comboName)
{
    // Works on a copy, so the view's own table stays unchanged for its other combinations.
    AttributeDescriptionMap m = viewTable;
    m.name = std::move(viewName);
    m.AddConstant("type", AttributeValue(std::string(comboName)));
    return m;
}

ISlider* BuildComposedSlider(
    const XmlNode* node, const std::string& name, DeclarativeUI::IMidiAssignmentManager* midiManager, SShared& shared,
    ISlider* (*construct)(const std::string&, const ISliderAttribute&, IParameterControllerGenerator*,
                          const std::vector<int>&),
    void (*readAttributes)(ISlider&, const XmlNode*, const std::string&, SShared&, const SliderParameters&))
{
    SliderParameters params = ReadSliderParameters(node, name, shared);
    ISliderAttribute attributes;
    ISlider::GetSliderAttribute(node, shared, attributes);
    // The pointer owns the slider until release(), so an exception in a later step deletes it. It
    // is declared outside the try block so that the object still exists when the handler
    // unregisters it. If construct itself throws, the handler is not needed: no tooltip has been
    // registered here yet.
    std::unique_ptr<ISlider> slider(construct(name, attributes, shared.mControllerGenerator, params.ids));
    try {
        DeclarativeUI::ApplyParameterNames(node, name, shared, params.attributes, *slider, false);
        slider->InitMidiAssignables(midiManager, slider.get());
        RegisterSliderTooltip(*slider, shared, params);
        // Runs before the first display, so that the display already reflects the class's own
        // attributes.
        readAttributes(*slider, node, name, shared, params);
        // The first display, asked for the main parameter (-1 without one).
        slider->UpdateViewFromModel(params.ids.front());
    } catch (...) {
        // A slider that fails after its construction leaves no registration
        // behind when it is deleted.
        if (shared.mParamTooltipManager != nullptr)
            shared.mParamTooltipManager->Unregister(slider.get());
        throw;
    }
    return slider.release();
}

ISlider* CreateSliderFromXML(const XmlNode* node, const std::string& name,
                             DeclarativeUI::IMidiAssignmentManager* midiManager, SShared& shared,
                             const std::string& elementName)
{
    const XmlNode* style = nullptr;
    if (const XmlAttribute* a = node->first_attribute("predefined-style")) {
        // A style that is named but not found is an error; the build does not go on without it.
        style = shared.GetStyle(node);
        if (style == nullptr)
            throw CException("Style " + std::string(a->value(), a->value_size()) + " not existing", kSlidersSource, __LINE__);
    }
    const std::string type = Resolved(FindAttribute("type", node, style), shared);
    // Only the generic name "slider" lets a "view" attribute choose the view: a "softbar" element
    // stays a softbar whatever its "view" says. Without the attribute, "slider" is itself the
    // view.
    std::string view = elementName.empty() ? std::string(node->name(), node->name_size()) : elementName;
    if (view == "slider")
        if (const XmlAttribute* v = FindAttribute("view", node, style))
            view = Resolved(v, shared);

    const SliderClassTable& table = ClassTable();
    const SliderClassEntry* entry = nullptr;
    if (type.empty() || type == "slider") {
        // The type "slider" means the same as no type, so both look under the empty type name. The
        // view must also be in the name list; being in the table is not enough.
        const auto it = table.find(std::pair<std::string_view, std::string_view>(view, std::string_view()));
        if (!Contains(GetSliderViewNames(), view) || it == table.end())
            throw CException("ISlider: view unknown:'" + view + "'", kSlidersSource, 379);
        entry = &it->second;
    } else {
        const auto it = table.find(std::pair<std::string_view, std::string_view>(view, type));
        // A view's own class (registered without an XML factory) is not a type.
        if (it == table.end() || it->second.createFromXML == nullptr)
            throw CException("ISlider: slider unknown. view:'" + view + "', type='" + type + "'", kSlidersSource, 386);
        entry = &it->second;
    }
    ISlider* slider = entry->createFromXML(node, name, midiManager, shared);
    if (shared.mRecordUsedComponents) {
        shared.mUsedComponents.insert("ISlider");
        // Type "fader" with view "softknob" is recorded as "fader_softknob", and without a type as
        // "softknob". A build that throws never gets here and records nothing.
        shared.mUsedComponents.insert(type.empty() ? view : type + "_" + view);
    }
    return slider;
}

ISlider* CreateSliderFromNames(std::string_view viewName, std::string_view comboName, const std::string& name,
                               const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
                               const std::vector<int>& paramIds)
{
    const SliderClassTable& table = ClassTable();
    // The names are looked up as they are given: nothing is copied or
    // allocated unless a class matches.
    const auto it = table.find(std::pair<std::string_view, std::string_view>(
        viewName, comboName.empty() ? std::string_view(kPlainViewKey) : comboName));
    // An entry without a create function counts as no match, so callers have to check for null.
    if (it == table.end() || !it->second.create)
        return nullptr;
    return it->second.create(name, attributes, generator, paramIds);
}

}  // namespace Korvane::JuceKorvaneLib
