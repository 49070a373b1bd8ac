#pragma once
// Builds the screen tree of a controller keyboard from its screen
// description: the components under a root that the caller supplies, the
// constants they use, the actions, and the connections between them, all
// inside one SysexShared context.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::WrapperLib {

class SysexComponent;
struct SysexShared;

class SysexUIBuilder
{
public:
    // Element names are compared through this hash: h = 5381, then for each
    // byte taken as a signed 8-bit value h = h * 33 + byte, wrapping.
    static constexpr uint64_t HashName(std::string_view name)
    {
        uint64_t h = 5381;
        for (char c : name)
            h = h * 33 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
        return h;
    }

    // The whole build from a file or a text; false (logged) on any error,
    // never throws. A failed build leaves the manager without a browser.
    static bool BuildSysexBrowserFromFile(SysexShared& shared, const std::string& path);
    static bool BuildSysexBrowserFromXML(SysexShared& shared, std::string text, const std::string& fileName);

    // The steps; they throw CException on errors.
    static void BuildConstantsNode(SysexShared& shared, const XmlNode* element);
    static void BuildSysexComponentNode(SysexShared& shared, const XmlNode* element, SysexComponent* parent,
                                        int32_t level);
    static void BuildChildComponents(SysexShared& shared, const XmlNode* element, SysexComponent* parent,
                                     int32_t level);
    static void BuildActionsNode(SysexShared& shared, const XmlNode* element);
    static void BuildConnectNode(SysexShared& shared, const XmlNode* element);
    static void BuildMultiConnectNode(SysexShared& shared, const XmlNode* element);
    static std::unique_ptr<SysexComponent> CreateSysexComponent(SysexShared& shared, const XmlNode* element,
                                                                std::string_view elementName,
                                                                const std::string& title);
    static SysexComponent* AddComponentToTree(SysexShared& shared, SysexComponent* parent,
                                              std::unique_ptr<SysexComponent> component, const XmlNode* element);
    // Every child element, with "if" and "for" expanded in place.
    static void ForEachChildNode(const XmlNode* element, SysexShared& shared,
                                 const std::function<void(const XmlNode*)>& callback);
};

} // namespace Korvane::WrapperLib
