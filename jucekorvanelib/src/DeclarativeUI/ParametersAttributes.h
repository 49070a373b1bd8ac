#pragma once
// The parameters a widget element names, read before the widget exists:
// "multi-param" (a name template over an index range), "multiple_params"
// children (grouped or not in "params", styles included) and the main
// attribute "param". After the widget exists, the view-level attributes are
// applied to its IViewControlled and the widget is registered with the
// parameter tooltip manager.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {
class BasicShared;
class ParamTooltipManager;
}  // namespace Korvane::JuceKorvaneLib

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class SShared;
class SmartComponent;
class IViewControlled;
class IParameterControllerGenerator;

struct ParametersAttributes
{
    std::string mainName;
    int32_t mainId = -1;                 // without the main attribute: the first id of the list
    std::vector<int32_t> ids;            // "multi-param" entries, then "multiple_params"
    std::vector<std::string> titles;     // parallel to ids while every entry has one
    bool tooltipEnabled = true;          // "param-tooltip"
    int32_t tooltipPopup = 2;            // "param-tooltip-popup": 0 no, 1 yes, 2 not given
    bool tooltipDescription = true;      // "param-tooltip-desc"
    IParameterControllerGenerator* generator = nullptr;

    // The list, or the main parameter alone when there is no list.
    std::vector<int32_t> List() const
    {
        if (ids.empty() && mainId != -1)
            return {mainId};
        return ids;
    }
};

struct ParameterNodeAttributes
{
    std::string name;
    int32_t id = -1;
};

// "NO_PARAM" gives -1; an unknown name raises the resolver's error; a known
// name without id raises "Param id not found <name>" with strict ids on.
int32_t ParamIdOfName(const std::string& name, const std::string& title, SShared& shared);

// One attribute resolved to a name and its id; null attribute:
// "No parameter attribute for node <title>".
ParameterNodeAttributes GetParameterNodeAttributes(const std::string& title, const XmlAttribute* attribute,
                                                   SShared& shared);

ParametersAttributes GetParametersAttributes(const XmlNode* node, const std::string& title, SShared& shared,
                                             std::string_view mainAttributeName = "param");

// applyIds: the widget was made with the main id alone and takes the list.
void ApplyParameterNames(const XmlNode* node, const std::string& title, SShared& shared,
                         const ParametersAttributes& attributes, IViewControlled& view, bool applyIds);

void RegisterParamTooltip(SmartComponent* component, IViewControlled& view, ParamTooltipManager* manager,
                          const ParametersAttributes& attributes);

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
