#pragma once
// The slider factory: every slider element of a GUI description becomes one
// view (how it is drawn) composed with one feature combination (what it adds)
// by SliderComposer<View, Combo, Features...>. This header names the
// combinations, the feature base and the two factory functions; the composer
// template itself is in SliderComposer.h, included only by the units that
// instantiate it.
#include <climits>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ComponentFactory.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"
#include "jucekorvanelib/Midi/MidiAssignmentManagerFwd.h"

namespace Korvane::JuceKorvaneLib {

// The base of every feature mix-in.
class SliderFeature
{
public:
    virtual ~SliderFeature() = default;
    virtual ISlider* GetSlider() = 0;
    virtual const ISlider* GetSlider() const = 0;
    // A text replacing the slider's value text; empty: no replacement.
    virtual void GetValueText(std::string& out, float normalized)
    {
        (void)normalized;
        out.clear();
    }
    // Where the value popup is anchored; (INT_MAX, INT_MAX): no opinion.
    virtual std::pair<int, int> GetTooltipPosition() { return {INT_MAX, INT_MAX}; }
};

// The empty feature.
class WithNoFeature : public SliderFeature
{
};

// The combination tags.
struct AutoFade { static constexpr std::string_view kTypeName = "autofade"; };
struct AutoFold { static constexpr std::string_view kTypeName = "autofold"; };
struct Constrained { static constexpr std::string_view kTypeName = "constrained"; };
struct ConstrainedFader { static constexpr std::string_view kTypeName = "constrainedfader"; };
struct CustomReset { static constexpr std::string_view kTypeName = "customreset"; };
struct CustomResetFader { static constexpr std::string_view kTypeName = "customresetfader"; };
struct Discretized { static constexpr std::string_view kTypeName = "discretized"; };
struct DiscretizedMappedSensitivity { static constexpr std::string_view kTypeName = "discretizedmappedsensitivity"; };
struct Double { static constexpr std::string_view kTypeName = "double"; };
struct DoubleAndModulation { static constexpr std::string_view kTypeName = "doubleandmod"; };
struct DoubleMagnetic { static constexpr std::string_view kTypeName = "doublemagnetic"; };
struct DoubleModulationFader { static constexpr std::string_view kTypeName = "doublemodfader"; };
struct Fader { static constexpr std::string_view kTypeName = "fader"; };
struct FaderFeedback { static constexpr std::string_view kTypeName = "faderfeedback"; };
struct Feedback { static constexpr std::string_view kTypeName = "feedback"; };
struct Ghost { static constexpr std::string_view kTypeName = "ghost"; };
struct GhostFader { static constexpr std::string_view kTypeName = "ghostfader"; };
struct HiddenAndVarying { static constexpr std::string_view kTypeName = "hiddenandvarying"; };
struct Highlight { static constexpr std::string_view kTypeName = "highlight"; };
struct Magnetic { static constexpr std::string_view kTypeName = "magnetic"; };
struct MagneticConstrainedFader { static constexpr std::string_view kTypeName = "magneticconstrainedfader"; };
struct MagneticDiscretized { static constexpr std::string_view kTypeName = "magneticdiscretized"; };
struct MagneticFader { static constexpr std::string_view kTypeName = "magneticfader"; };
struct MagneticFaderSwitch { static constexpr std::string_view kTypeName = "magneticfaderswitch"; };
struct MagneticFeedback { static constexpr std::string_view kTypeName = "magneticfeedback"; };
struct MagneticHiddenAndVarying { static constexpr std::string_view kTypeName = "magnetichiddenandvarying"; };
struct MagneticHiddenAndVaryingFeedback { static constexpr std::string_view kTypeName = "magnetichiddenandvaryingfeedback"; };
struct MagneticModFader { static constexpr std::string_view kTypeName = "magneticmodfader"; };
struct MagneticModulation { static constexpr std::string_view kTypeName = "magneticmodulation"; };
struct MagneticModulationHighlight { static constexpr std::string_view kTypeName = "magneticmodulationhighlight"; };
struct MagneticModulationHighlightDiscretized { static constexpr std::string_view kTypeName = "magneticmodulationhighlightdiscretized"; };
struct MagneticRandomFader { static constexpr std::string_view kTypeName = "magneticrandomfader"; };
struct MagneticSwitch { static constexpr std::string_view kTypeName = "magneticswitch"; };
struct MappedSensitivity { static constexpr std::string_view kTypeName = "mapped_sensitivity"; };
struct Modulation { static constexpr std::string_view kTypeName = "modulation"; };
struct ModulationDiscretized { static constexpr std::string_view kTypeName = "modulationdiscretized"; };
struct ModulationFader { static constexpr std::string_view kTypeName = "modfader"; };
struct ModulationHighlight { static constexpr std::string_view kTypeName = "modulationhighlight"; };
struct ModulationHighlightDiscretized { static constexpr std::string_view kTypeName = "modulationhighlightdiscretized"; };
struct MouseDownParam { static constexpr std::string_view kTypeName = "mousedownparam"; };
struct MouseUpNotifier { static constexpr std::string_view kTypeName = "mouseupnotifier"; };
struct NoFeature { static constexpr std::string_view kTypeName = ""; };
struct ParameterSum { static constexpr std::string_view kTypeName = "parametersum"; };
struct RandomFader { static constexpr std::string_view kTypeName = "randomfader"; };
struct RandomFaderAndTooltip { static constexpr std::string_view kTypeName = "radomfaderandtooltip"; };
struct Switch { static constexpr std::string_view kTypeName = "switch"; };



// The nine XML view names, and the 45 non-empty XML type names of the
// combinations, in table order.
const std::vector<std::string>& GetSliderViewNames();
const std::vector<std::string>& GetSliderComboTypeNames();
// True for the view names an element may carry as its own name ("softknob"
// and the other five after "softbar"); false for "slider", "softbar" and
// every other text. The builder's slider hook answers from the same list.
using DeclarativeUI::IsSliderViewName;

// The parameters of a slider element: the main id (-1 when none), the ids
// and their titles (the main one first, with an empty title; untitled
// entries have an empty title), and the builder's record they come from.
struct SliderParameters
{
    int mainId = -1;
    std::vector<int> ids;
    std::vector<std::string> titles;
    DeclarativeUI::ParametersAttributes attributes;
};
SliderParameters ReadSliderParameters(const XmlNode* node, const std::string& name, SShared& shared);
// Tooltip registration of a built slider (unless "param-tooltip" is off).
void RegisterSliderTooltip(ISlider& slider, SShared& shared, const SliderParameters& params);
// The attribute table of a composed slider: the view's table under the
// view's name, with the combination's name as the constant "type"; the
// features add their entries to it.
AttributeDescriptionMap ComposedSliderDescriptions(const AttributeDescriptionMap& viewTable, std::string viewName,
                                                   std::string_view comboName);
// Builds a composed slider from its element: reads the parameters and the
// common slider attributes, constructs the slider, names its parameters,
// binds MIDI learn, registers its tooltip, lets the class read its own
// attributes and shows the model's value. The caller owns the result.
ISlider* BuildComposedSlider(
    const XmlNode* node, const std::string& name, DeclarativeUI::IMidiAssignmentManager* midiManager, SShared& shared,
    ISlider* (*construct)(const std::string&, const ISliderAttribute&, IParameterControllerGenerator*,
                          const std::vector<int>&),
    void (*readAttributes)(ISlider&, const XmlNode*, const std::string&, SShared&, const SliderParameters&));

// Builds the slider of a slider element; throws CException for an unknown
// view or combination (and for any error of the build). The caller owns it.
// The element name is the node's own unless the builder resolved another.
ISlider* CreateSliderFromXML(const XmlNode* node, const std::string& name,
                             DeclarativeUI::IMidiAssignmentManager* midiManager, SShared& shared,
                             const std::string& elementName = {});

// A new slider of that view and combination (empty: a plain view) built with
// the plain constructor; null when the names match nothing.
ISlider* CreateSliderFromNames(std::string_view viewName, std::string_view comboName, const std::string& name,
                               const ISliderAttribute& attributes, IParameterControllerGenerator* generator,
                               const std::vector<int>& paramIds);

// ---- the table of composed classes, filled by the instance units ----
// Plain function pointers: every entry is a class's static factory or a
// lambda without captures, and a std::function per entry would be one more
// template instance in each of the hundreds of composers.
struct SliderClassEntry
{
    ISlider* (*createFromXML)(const XmlNode*, const std::string&, DeclarativeUI::IMidiAssignmentManager*,
                              SShared&) = nullptr;
    ISlider* (*create)(const std::string&, const ISliderAttribute&, IParameterControllerGenerator*,
                       const std::vector<int>&) = nullptr;
};
// Keyed by (view name, type name); the NoFeature composers under an empty
// type name. The order compares views of the texts, so that a lookup with the
// texts it is given copies neither of them.
struct SliderClassKeyLess
{
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        return std::pair<std::string_view, std::string_view>(a.first, a.second) <
               std::pair<std::string_view, std::string_view>(b.first, b.second);
    }
};
using SliderClassTable = std::map<std::pair<std::string, std::string>, SliderClassEntry, SliderClassKeyLess>;
// Enters one class; out of line, so that the hundreds of composers do not
// each carry a copy of the table insertion.
void AddSliderClass(SliderClassTable& table, std::string viewName, std::string typeName, SliderClassEntry entry);
void RegisterSliderInstances1(SliderClassTable& table);
void RegisterSliderInstances2(SliderClassTable& table);
void RegisterSliderInstances3(SliderClassTable& table);
void RegisterSliderInstances4(SliderClassTable& table);

}  // namespace Korvane::JuceKorvaneLib
