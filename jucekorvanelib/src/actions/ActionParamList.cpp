#include "actions/ActionParamList.h"

#include "DeclarativeUI/UIBuilderUtils.h"

namespace Korvane::JuceKorvaneLib::Actions {

namespace {

int32_t IdOfName(const std::string& name, SShared& shared, const std::string& title)
{
    if (name == "NO_PARAM")
        return -1;
    return shared.GetParamIdFromName(name, title);
}

}  // namespace

ParamAttributes ReadParamAttributes(const XmlNode* node, SShared& shared, const std::string& title,
                                    const char* mainName)
{
    ParamAttributes out;
    DeclarativeUI::ParseMacroNode(
        node, shared, "multiple_params",
        [&](const XmlNode* child) {
            out.ids.push_back(IdOfName(shared.GetRequiredAttribute("param", child, nullptr, ""), shared, title));
        },
        0);
    if (auto main = OwnText(node, mainName, shared)) {
        out.hasMainAttribute = true;
        out.mainId = IdOfName(*main, shared, title);
    } else if (!out.ids.empty()) {
        out.mainId = out.ids.front();
    }
    return out;
}

}  // namespace Korvane::JuceKorvaneLib::Actions
