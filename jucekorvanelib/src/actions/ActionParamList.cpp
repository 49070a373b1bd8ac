#include "jucekorvanelib/actions/ActionParamList.h"

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"

namespace Korvane::JuceKorvaneLib::Actions {

ParamAttributes ReadParamAttributes(const XmlNode* node, SShared& shared, const std::string& title,
                                    const char* mainName)
{
    // The one reader of parameter attributes, shared with the widgets.
    const DeclarativeUI::ParametersAttributes read =
        DeclarativeUI::GetParametersAttributes(node, title, shared, mainName);
    ParamAttributes out;
    out.mainId = read.mainId;
    out.ids = read.ids;
    out.hasMainAttribute = OwnValue(node, mainName).has_value();
    return out;
}

}  // namespace Korvane::JuceKorvaneLib::Actions
