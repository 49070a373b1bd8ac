#pragma once
// Parameter access that several actions share: the parameters named in an
// element's "param" attribute (names separated by commas, resolved with the
// constants) and the text form of a data parameter.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib::Actions {

using DeclarativeUI::ParamList;

// The parameters named by the attribute, looked up on the element and then
// on its style node, with the build's controller generator; an unknown name
// fails the build; "NO_PARAM" and empty items are skipped.
ParamList ReadParamList(const XmlNode* node, SShared& shared, const std::string& title,
                        const char* attribute = "param");

// The bytes of a data parameter as a text, up to the first zero byte.
std::string DataTextOf(const DeclarativeUI::IParameterController& controller);

}  // namespace Korvane::JuceKorvaneLib::Actions
