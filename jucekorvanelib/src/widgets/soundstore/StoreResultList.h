#pragma once
// The store's list of the shown pack's presets and its column header: name,
// designer, instrument and type. A row that may not be loaded is not
// enabled; the store view listens to both and turns clicks into auditions.
#include <string>
#include <vector>

#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "jucekorvanelib/widgets/lists/ResultList.h"
#include "jucekorvanelib/widgets/lists/ResultListHeader.h"

namespace Korvane::JuceKorvaneLib {

struct StoreResultListRow : StorePresetRow
{
    // 0 preset name, 1 sound designer, 2 instrument, 3 type, 4 pack; any
    // other column the empty text.
    std::string GetCellText(int column) const;
};

class StoreResultList : public ResultList, public SRows<StoreResultListRow>
{
public:
    // "storeresultlist".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);
    StoreResultList(const std::string& name, const Attributes& attributes);
    ~StoreResultList() override;

    // Replaces every row, then refreshes the list.
    void SetRows(std::vector<StoreResultListRow> rows);
    const std::vector<StoreResultListRow>& GetRows() const { return mRows; }
    // The row of that index; an empty, not allowed row beyond the rows.
    StoreResultListRow GetRow(int index) const;
    bool IsRowEnabled(int row) const override;
    void OnRowsChanged() override;
    int GetListChangedCount() const { return mListChangedCount; }
    int GetNumRows() const override { return SRows::GetNumRows(); }
    using SRows::GetCellText;

private:
    int mListChangedCount = 0;
};

class StoreResultListHeader : public ResultListHeader
{
public:
    // "storeresultlistheader".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);
    StoreResultListHeader(const std::string& name, const ResultList::Attributes& attributes);
    ~StoreResultListHeader() override;
};

} // namespace Korvane::JuceKorvaneLib
