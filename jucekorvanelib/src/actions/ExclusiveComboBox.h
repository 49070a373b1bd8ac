#pragma once
// The "exclusive_combobox" action: several discrete parameters share one item
// list and may not hold the same item; whenever one takes an item, that item
// is disabled in every combo box of the group and the item it held before is
// enabled again. Items listed as non-exclusive are never disabled.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class Combobox;

class ExclusiveComboboxValue : public DeclarativeUI::IViewControlled, public ISmartComponentListener
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    ExclusiveComboboxValue(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds);
    ~ExclusiveComboboxValue() override;

    // A component that is no combobox is ignored. The items taken are
    // disabled through the combobox's per-item disabled flags.
    void AddCombobox(SmartComponent* component);
    void AddNonExclusiveValue(int32_t index) { mNonExclusiveValues.insert(index); }

    void UpdateViewFromModel(int paramId) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    const std::map<int32_t, int32_t>& GetCurrentIndexes() const { return mCurrentIndex; }
    std::size_t GetComboboxCount() const { return mComboboxes.size(); }

private:
    struct Target
    {
        SmartComponent* component = nullptr;
        Combobox* flags = nullptr;
    };

    std::map<int32_t, int32_t> mCurrentIndex;
    std::vector<Target> mComboboxes;
    std::set<int32_t> mNonExclusiveValues;
};

}  // namespace Korvane::JuceKorvaneLib
