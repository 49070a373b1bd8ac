#pragma once
// The part of a build context that attribute readers need: the constant
// tables and the syntax flags, text resolution, and the readers of the
// signal and slot attribute pairs of connection elements.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

#include "jucekorvanelib/Utils/XMLUtils.h"
#include "basictools/StlUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class Signals;
class Slots;
}  // namespace DeclarativeUI

class BasicShared
{
public:
    BasicShared() = default;
    virtual ~BasicShared() = default;

    // The signal or slot table of the component or listener of that name;
    // left to the concrete build contexts.
    virtual DeclarativeUI::Signals* GetSignals(const std::string& name) = 0;
    virtual DeclarativeUI::Slots* GetSlots(const std::string& name) = 0;
    // ResolveText with the string constants.
    virtual std::string ExpandText(const std::string& text);

    // With constant references on, every ${NAME} (nested ones included) is
    // replaced and an unknown name throws; otherwise a text equal to a name
    // takes its value, else every name found in it is replaced. A result
    // "Tr{...}" is then translated.
    std::string ResolveText(std::string_view text, const stlutils::StringConstants& table) const;
    // The same, except that with constant references on a ${NAME} whose
    // constant is not defined stays in the text.
    std::string ResolveTextValue(std::string_view text, const stlutils::StringConstants& table) const;

    // The attribute (node, then style) resolved with the string constants;
    // missing: "(context): Attribute (name) required not defined".
    std::string GetRequiredAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                     std::string_view context) const;

    // "signal" and "src" of the node itself, resolved, written to the two
    // texts first; null when both are empty, else the table named by src.
    DeclarativeUI::Signals* ReadSignalAttributes(const XmlNode* node, std::string& signal, std::string& src);
    // Mirror for "dest" and "slot".
    DeclarativeUI::Slots* ReadSlotAttributes(const XmlNode* node, std::string& dest, std::string& slot);

    // False only when the numeric constant IS_USING_PLAYLISTS exists and is not 1.
    bool IsUsingPlaylists() const;

    stlutils::StringConstants mStringConstants;
    std::map<std::string, uint32_t> mColourConstants;
    NumericConstants mNumericConstants;
    int32_t mSyntaxVersion = 1;
    bool mUseConstantReferences = false;
};

}  // namespace Korvane::JuceKorvaneLib
