#pragma once
// The classes a screen description creates beyond the plain container: the
// browser, screens, lists and buttons by element name, and the actions.
#include <memory>
#include <string>
#include <string_view>

#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::WrapperLib {

class ISysexAction;
class SysexComponent;
struct SysexShared;

// None for an element name that names no such class.
std::unique_ptr<SysexComponent> CreateSysexDerivedComponent(SysexShared& shared, const XmlNode* element,
                                                            std::string_view elementName, const std::string& title);
std::unique_ptr<ISysexAction> CreateSysexAction(SysexShared& shared, const XmlNode* element,
                                                std::string_view elementName);

} // namespace Korvane::WrapperLib
