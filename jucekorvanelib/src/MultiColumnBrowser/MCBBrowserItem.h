#pragma once
// An item component of a multi-column browser: the row at `index` of the
// column `column`. Its browser finds the data-tree node behind it
// (IMCBBrowser::GetTreeNode); a drag that begins on one can carry that node's
// file elsewhere.
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class MCBBrowserItem : public DeclarativeUI::SmartComponent
{
public:
    MCBBrowserItem(const std::string& name, int column, int index)
        : SmartComponent(name), mColumn(column), mIndex(index)
    {
    }

    int GetColumn() const { return mColumn; }
    int GetIndex() const { return mIndex; }
    void SetPosition(int column, int index)
    {
        mColumn = column;
        mIndex = index;
    }

private:
    int mColumn;
    int mIndex;
};

}  // namespace Korvane::JuceKorvaneLib
