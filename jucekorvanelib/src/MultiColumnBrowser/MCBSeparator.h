#pragma once
// The line between the columns of a browser list (vertical) or between its
// rows (horizontal). Declared as a child of a browser with the names of the
// lists it serves; each list keeps a copy as its template and places one
// clone after every item that has a neighbour. Element "MCBItemseparator".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class MCBSeparator : public DeclarativeUI::SmartComponent
{
public:
    MCBSeparator(const std::string& name, DeclarativeUI::SShared* shared);
    ~MCBSeparator() override;
    static MCBSeparator* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // "list-names" (resolved, ";"-separated) and "is-vertical".
    void ReadAttributes(const XmlNode* node);
    // A new separator named "tmp" with this one's attributes and orientation.
    std::unique_ptr<MCBSeparator> Clone() const;
    // The template's look and name ("<name>_<index>" for an item separator,
    // index -1 for a list's own copy), then Place.
    void CopyLook(const MCBSeparator& templateSeparator, int64_t index, double itemExtent, double spacing,
                  int64_t perRow);
    // Bounds from the template's, scaled; with perRow items per row the copy
    // after item mSeparatorIndex stands at its gap (perRow -1 counts as 0).
    void Place(const MCBSeparator& templateSeparator, double itemExtent, double spacing, int64_t perRow);

    const std::vector<std::string>& GetListNames() const { return mListNames; }
    bool IsVertical() const { return mIsVertical; }
    void SetVertical(bool vertical) { mIsVertical = vertical; }
    uint64_t GetSeparatorIndex() const { return mSeparatorIndex; }
    void SetSeparatorIndex(uint64_t index) { mSeparatorIndex = index; }
    DeclarativeUI::SShared* GetShared() const { return mShared; }

private:
    std::vector<std::string> mListNames;
    uint64_t mSeparatorIndex = 0;
    bool mIsVertical = false;
    DeclarativeUI::SShared* mShared = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib
