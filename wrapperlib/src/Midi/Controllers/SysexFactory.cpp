/*
 * Maps element names of a screen description to new objects that the caller owns. Components are
 * only constructed here, some with parameter ids resolved through the shared context; their common
 * attributes are left unread. A tab group is configured on the spot instead, which looks up its
 * buttons and components by name in the shared context, so these must be registered before it is
 * created. Neither function registers what it makes.
 */
#include "wrapperlib/Midi/Controllers/SysexFactory.h"

#include <algorithm>
#include <vector>

#include "wrapperlib/Midi/Controllers/ISysexAction.h"
#include "wrapperlib/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"
#include "wrapperlib/Midi/Controllers/SysexTabGroup.h"
#include "wrapperlib/Midi/Controllers/SysexUIBuilder.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Browser.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Buttons.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3ListViews.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3ParamScreens.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Screens.h"

namespace Korvane::WrapperLib {

std::unique_ptr<SysexComponent> CreateSysexDerivedComponent(SysexShared& shared, const XmlNode* element,
                                                            std::string_view elementName, const std::string& title)
{
    // HashName works in case labels, so the listed names are hashed at compile time, and two of
    // them with equal hashes would not compile.
    switch (SysexUIBuilder::HashName(elementName)) {
    case SysexUIBuilder::HashName("ts3_browser"):
        return std::make_unique<TS3Browser>(title, shared.outputManager);
    case SysexUIBuilder::HashName("ts3_screen2l"):
        return std::make_unique<TS3Screen2L>(title, shared.outputManager);
    case SysexUIBuilder::HashName("ts3_browse_presets"):
        return std::make_unique<TS3BrowsePresetsScreen>(title, shared.outputManager);
    case SysexUIBuilder::HashName("ts3_playlist_view"):
        return std::make_unique<TS3PlaylistView>(title, shared.outputManager);
    case SysexUIBuilder::HashName("ts3_more_menu"):
        return std::make_unique<TS3MoreMenu>(title, shared.outputManager, false);
    case SysexUIBuilder::HashName("ts3_browse_filters"):
        return std::make_unique<TS3BrowseFiltersScreen>(title, shared.outputManager);
    case SysexUIBuilder::HashName("ts3_edit_preset"): {
        std::vector<int32_t> ids;
        const std::string names = shared.GetRequiredAttribute("keyboard_params", element, nullptr, {});
        size_t start = 0;
        // The text always yields one id more than it has separators: "a;b" gives two, "a;" gives
        // two with the last from an empty name, and an empty text gives one. A name without a
        // parameter stays in the list as -1, so positions in ids match those in the text.
        while (start <= names.size()) {
            // After the last separator find returns npos, which min turns into the end of the
            // text; start then becomes names.size() + 1 and the loop ends.
            const size_t end = std::min(names.find(';', start), names.size());
            ids.push_back(shared.ResolveParam(names.substr(start, end - start)));
            start = end + 1;
        }
        return std::make_unique<TS3EditPresetScreen>(title, shared.outputManager, shared.controller, ids);
    }
    case SysexUIBuilder::HashName("ts3_popup"):
        return std::make_unique<TS3Popup>(title, shared.outputManager);
    case SysexUIBuilder::HashName("ts3_button"):
        return std::make_unique<TS3SysexButton>(title);
    case SysexUIBuilder::HashName("ts3_back_button"):
        return std::make_unique<TS3BackButton>(title);
    // An id of -1, for a name that resolves to no parameter, is passed on as it is.
    case SysexUIBuilder::HashName("ts3_buttoncontrolled"):
        return std::make_unique<TS3SysexButtonControlled>(
            title, shared.ResolveParam(shared.GetRequiredAttribute("param", element, nullptr, {})), shared.controller);
    default:
        return nullptr;
    }
}

std::unique_ptr<ISysexAction> CreateSysexAction(SysexShared& shared, const XmlNode* element,
                                                std::string_view elementName)
{
    if (SysexUIBuilder::HashName(elementName) != SysexUIBuilder::HashName("tab_group"))
        return nullptr;
    auto group = std::make_unique<SysexTabGroup>(JuceKorvaneLib::GetRequiredStringAttribute("title", element, nullptr, {}));
    // A reference to an unknown component throws from here, so no half-configured group is
    // returned.
    group->SetAttributes(element, shared);
    return group;
}

} // namespace Korvane::WrapperLib
