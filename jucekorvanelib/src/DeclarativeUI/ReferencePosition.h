#pragma once
// The placement of a popup or window next to (or over) another component of
// the GUI, its reference: read from the element's "rf-" attributes, the
// reference found by name once the whole GUI exists, the position computed in
// the coordinates of the placed component's parent, checked to fit, and kept
// as proportions of the parent's size.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {
class BasicShared;
}

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class SmartComponent;

class ReferencePosition
{
public:
    // No alignment: the position comes from coordinates.
    static constexpr uint32_t kNoAlignment = 128;

    ReferencePosition() = default;
    virtual ~ReferencePosition() = default;

    // title names the owner in messages.
    void InitFromXML(const XmlNode* node, const XmlNode* style, const std::string& title, BasicShared& shared);
    // Finds every reference name among root's descendants; the last found
    // becomes the current reference.
    void ResolveReferences(SmartComponent* root);
    // Sets x and y, in the coordinates of the component's parent, from the
    // reference's bounds and the alignment (or the given coordinates).
    void ComputePosition(SmartComponent* component);
    // Computes, checks and keeps (as proportions of the parent) the position.
    void InitRefPosition(SmartComponent* component);
    // The aligned place alone, in the parent's coordinates, kept inside it.
    void ComputeAlignedPosition(SmartComponent* component);
    // "C" or letter pairs ("TO", "BI", "LO", "RI", ...), at most two parts; "0": none.
    static uint32_t ParseAlignment(const std::string& text);

    // The reference component in use, null when none is resolved.
    SmartComponent* GetCurrentReference() const;

    bool mChangePosition = true;
    std::map<std::string, SmartComponent*> mReferences;
    std::string mCurrentReference;
    uint32_t mAlignment = kNoAlignment;
    int32_t mPaddingX = 0;
    int32_t mPaddingY = 0;
    float mX = -1.0f;
    float mY = -1.0f;
    std::vector<std::string> mReferenceNames;
    bool mExplicitPosition = false;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
