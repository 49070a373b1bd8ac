#pragma once
// A colour attribute with an optional hover colour and an optional disabled
// colour ("hover-<name>", "disable-<name>"), answered for the state of its
// owner component.
#include <cstdint>
#include <optional>
#include <string>

#include "basictools/XmlTools.h"

namespace juce {
class Component;
}

namespace Korvane::JuceKorvaneLib {

class BasicShared;

class StateColour
{
public:
    StateColour() = default;
    explicit StateColour(uint32_t normal) : mNormal(normal) {}

    // Reads name, "hover-" + name and "disable-" + name (node, then style);
    // an absent normal colour keeps the one held.
    void InitFromXML(const std::string& name, const XmlNode* node, const XmlNode* style, const BasicShared& shared,
                     const juce::Component* owner);

    // 0 without an owner; the disabled colour while the owner is disabled
    // and one is set, the hover colour while it is hovered and one is set,
    // else the normal colour.
    uint32_t GetColour() const;

    void SetOwner(const juce::Component* owner) { mOwner = owner; }
    void SetNormal(uint32_t argb) { mNormal = argb; }
    void SetHover(uint32_t argb) { mHover = argb; }
    void SetDisabled(uint32_t argb) { mDisabled = argb; }
    uint32_t GetNormal() const { return mNormal; }
    const std::optional<uint32_t>& GetHover() const { return mHover; }
    const std::optional<uint32_t>& GetDisabled() const { return mDisabled; }

private:
    uint32_t mNormal = 0;
    std::optional<uint32_t> mHover;
    std::optional<uint32_t> mDisabled;
    const juce::Component* mOwner = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib
