/*
 * Turns raw attribute text into its final form and finds the signal and slot tables that a
 * connection element names. Text first has its constants replaced, in the way
 * mUseConstantReferences selects, and is then translated if the whole result is a "Tr{...}". The
 * attribute readers resolve against mStringConstants, so that table must be filled before elements
 * are read. The connection readers share one check of the attribute pair and leave the lookup to
 * the virtual GetSignals and GetSlots.
 */
#include "jucekorvanelib/Utils/BasicShared.h"

#include "localization/RuntimeTextTranslation.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The connection readers belong with the attribute readers: their errors name
// the attribute readers' unit.
constexpr const char* kAttributeReadersSource = "jucekorvanelib/src/Utils/XMLUtils";

// The length is passed along, so the name need not end in a zero. A null name gives an empty text.
std::string NodeName(const XmlNode* node)
{
    return node->name() ? std::string(node->name(), node->name_size()) : std::string();
}

}  // namespace

std::string BasicShared::ExpandText(const std::string& text)
{
    return ResolveText(text, mStringConstants);
}

std::string BasicShared::ResolveText(std::string_view text, const stlutils::StringConstants& table) const
{
    std::string result = mUseConstantReferences ? stlutils::ReplaceConstantReferences(text, table)
                                                : stlutils::ReplaceConstants(text, table);
    // Tested after the replacement, so a constant whose value is "Tr{Save}" is translated too. The
    // wrapper must span the whole text: "Tr{Save} now" stays as it is. The size test also keeps
    // back() away from an empty text.
    if (result.size() >= 4 && result.compare(0, 3, "Tr{") == 0 && result.back() == '}')
        result = RuntimeTextTranslation::GetInstance().Translate(result);
    return result;
}

// With constant references off this gives the same result as ResolveText. The translation step is
// the same in both, so a change to it belongs in both.
std::string BasicShared::ResolveTextValue(std::string_view text, const stlutils::StringConstants& table) const
{
    std::string result = mUseConstantReferences ? stlutils::ReplaceNestedConstantReferences(text, table)
                                                : stlutils::ReplaceConstants(text, table);
    if (result.size() >= 4 && result.compare(0, 3, "Tr{") == 0 && result.back() == '}')
        result = RuntimeTextTranslation::GetInstance().Translate(result);
    return result;
}

std::string BasicShared::GetRequiredAttribute(std::string_view name, const XmlNode* node, const XmlNode* style,
                                              std::string_view context) const
{
    const XmlAttribute* a = FindAttribute(name, node, style);
    // The code below dereferences the attribute, so it relies on this call throwing. An attribute
    // that is present but empty is accepted.
    if (!a)
        ThrowRequiredNotDefined(name, context);
    // Calls ResolveText directly, so an override of ExpandText has no effect on required
    // attributes.
    return ResolveText(a->value() ? std::string_view(a->value(), a->value_size()) : std::string_view(),
                       mStringConstants);
}

namespace {

// Reads the two attributes of one side of a connection element; true when
// both are given, false when both are empty, throws when one is missing.
bool ReadPair(const BasicShared& shared, const XmlNode* node, std::string_view nameAttr, std::string_view ownerAttr,
              std::string& name, std::string& owner)
{
    // A missing attribute and one that resolves to nothing both give an empty text, so the checks
    // below treat them alike. No style is passed: the pair must stand on the node itself.
    auto read = [&](std::string_view attr) {
        const XmlAttribute* a = FindAttribute(attr, node, nullptr);
        return a ? shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants)
                 : std::string();
    };
    name = read(nameAttr);
    owner = read(ownerAttr);
    if (name.empty() && owner.empty())
        return false;
    // A node "Connection" with signal="clicked" and no src gives "Connection: can't have attribute
    // signal without attribute src."
    if (owner.empty()) {
        throw CException(NodeName(node) + ": can't have attribute " + std::string(nameAttr) + " without attribute " +
                             std::string(ownerAttr) + ".",
                         kAttributeReadersSource, __LINE__);
    }
    if (name.empty()) {
        throw CException(NodeName(node) + ": can't have attribute " + std::string(ownerAttr) +
                             " without attribute " + std::string(nameAttr) + ".",
                         kAttributeReadersSource, __LINE__);
    }
    return true;
}

}  // namespace

DeclarativeUI::Signals* BasicShared::ReadSignalAttributes(const XmlNode* node, std::string& signal, std::string& src)
{
    if (!ReadPair(*this, node, "signal", "src", signal, src))
        return nullptr;
    // Reached only with both names given, so a null result here means an unknown component and is
    // an error, unlike the null returned above for an absent pair.
    DeclarativeUI::Signals* result = GetSignals(src);
    if (!result) {
        throw CException(NodeName(node) + ": Connector src (" + src + ") not found on component or listener",
                         kAttributeReadersSource, __LINE__);
    }
    return result;
}

DeclarativeUI::Slots* BasicShared::ReadSlotAttributes(const XmlNode* node, std::string& dest, std::string& slot)
{
    // The pair is passed as slot, then dest, the reverse of this method's own parameters. ReadPair
    // takes the name first and the owner second.
    if (!ReadPair(*this, node, "slot", "dest", slot, dest))
        return nullptr;
    DeclarativeUI::Slots* result = GetSlots(dest);
    if (!result) {
        throw CException(NodeName(node) + ": Connector dest (" + dest + ") not found on component or listener",
                         kAttributeReadersSource, __LINE__);
    }
    return result;
}

bool BasicShared::IsUsingPlaylists() const
{
    // Looks the constant up without inserting it, so an absent one (true) stays distinct from a
    // stored 0 (false).
    const auto it = mNumericConstants.find("IS_USING_PLAYLISTS");
    return it == mNumericConstants.end() || it->second == 1.0;
}

}  // namespace Korvane::JuceKorvaneLib
