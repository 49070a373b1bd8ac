#include "jucekorvanelib/actions/ParamAccess.h"

#include <algorithm>

#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib::Actions {

ParamList ReadParamList(const XmlNode* node, SShared& shared, const std::string& title, const char* attribute)
{
    ParamList list;
    list.generator = shared.mControllerGenerator;
    const XmlAttribute* a = FindAttribute(attribute, node, shared.GetStyle(node));
    if (a == nullptr)
        return list;
    const std::string text = shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    std::vector<std::string> names;
    SplitString(text, names, ",");
    for (std::string name : names) {
        name.erase(0, name.find_first_not_of(" \t\r\n"));
        name.erase(name.find_last_not_of(" \t\r\n") + 1);
        if (name.empty() || name == "NO_PARAM")
            continue;
        list.names.push_back(name);
        list.ids.push_back(shared.GetParamIdFromName(name, title));
    }
    return list;
}

std::string DataTextOf(const DeclarativeUI::IParameterController& controller)
{
    const DeclarativeUI::DataView data = controller.GetData();
    if (data.data == nullptr || data.size <= 0)
        return {};
    const auto* begin = reinterpret_cast<const char*>(data.data);
    const auto* end = begin + data.size;
    return std::string(begin, std::find(begin, end, '\0'));
}

}  // namespace Korvane::JuceKorvaneLib::Actions
