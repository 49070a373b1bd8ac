#pragma once
// The UI builder of the editors of products that drive a hardware unit: the
// plug-in's builder, as it is; product builders derive from it.
#include "wrapperlib/VST3/VuvivUIBuilder.h"

namespace Korvane::HwVstTools {

class HwVstUIBuilder : public WrapperLib::VuvivUIBuilder
{
public:
    using WrapperLib::VuvivUIBuilder::VuvivUIBuilder;
};

}  // namespace Korvane::HwVstTools
