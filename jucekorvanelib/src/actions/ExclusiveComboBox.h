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

// The per-item disabled flags of a combo box (one flag per item of its
// parameter; disabled items cannot be chosen). The editor's combo box
// implements it.
class IComboboxItemFlags
{
public:
    virtual ~IComboboxItemFlags() = default;
    virtual int GetNbItemFlags() const = 0;
    virtual void SetItemFlagDisabled(int index, bool disabled) = 0;
};

class ExclusiveComboboxValue : public DeclarativeUI::IViewControlled, public ISmartComponentListener
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    ExclusiveComboboxValue(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int32_t>& paramIds);
    ~ExclusiveComboboxValue() override;

    // A component that has no item flags is ignored.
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
        IComboboxItemFlags* flags = nullptr;
    };

    std::map<int32_t, int32_t> mCurrentIndex;
    std::vector<Target> mComboboxes;
    std::set<int32_t> mNonExclusiveValues;
};

}  // namespace Korvane::JuceKorvaneLib
