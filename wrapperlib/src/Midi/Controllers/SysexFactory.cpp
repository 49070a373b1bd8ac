#include "wrapperlib/Midi/Controllers/SysexFactory.h"

#include "wrapperlib/Midi/Controllers/ISysexAction.h"
#include "wrapperlib/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"
#include "wrapperlib/Midi/Controllers/SysexUIBuilder.h"

namespace Korvane::WrapperLib {

std::unique_ptr<SysexComponent> CreateSysexDerivedComponent(SysexShared& shared, const XmlNode* element,
                                                            std::string_view elementName, const std::string& title)
{
    (void)shared, (void)element, (void)elementName, (void)title;
    return nullptr;
}

std::unique_ptr<ISysexAction> CreateSysexAction(SysexShared& shared, const XmlNode* element,
                                                std::string_view elementName)
{
    (void)shared, (void)element, (void)elementName;
    return nullptr;
}

} // namespace Korvane::WrapperLib
