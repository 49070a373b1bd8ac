#pragma once
// The parameters an action element names: its "multiple_params" children
// (control nodes expanded), each naming one parameter by its required
// "param" attribute, and its main parameter (the element's own attribute of
// the main name, else the first of the list).
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib::Actions {

struct ParamAttributes
{
    int32_t mainId = -1;         // -1: the element names no parameter
    std::vector<int32_t> ids;    // the "multiple_params" children in order
    bool hasMainAttribute = false;

    // The list, or the main parameter alone when the element has no list.
    std::vector<int32_t> List() const
    {
        if (ids.empty() && mainId != -1)
            return {mainId};
        return ids;
    }
};

// "NO_PARAM" names no parameter (-1); an unknown name fails with the
// resolver's error.
ParamAttributes ReadParamAttributes(const XmlNode* node, SShared& shared, const std::string& title,
                                    const char* mainName = "param");

}  // namespace Korvane::JuceKorvaneLib::Actions
