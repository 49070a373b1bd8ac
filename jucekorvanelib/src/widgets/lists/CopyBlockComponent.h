#pragma once
// The "copyblockcomp" element: a button that copies one block of a set of
// like blocks (sequences, lanes, slots) onto another. A press opens a menu
// with one "Copy to" entry per other block; the choice emits
// "PerformCopyPaste" (source block, destination block, both from 0) inside
// one named undo transaction, then "CopyItemClickedVoid". Whatever is
// connected to the signal does the copy. An optional data parameter holds
// the order of the blocks (position -> block). The button wears the state
// images, texts and colours of the declarative button.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

class IPresetManager;

class CopyBlockComponent : public Button, public DeclarativeUI::IViewControlled
{
public:
    struct Settings
    {
        int index = 1;       // this block, from 1
        int nbBlocks = 0;
        std::string blockName;
        std::string blockDisplayName;
        bool useLetters = false;
        std::vector<std::string> indexNames;  // empty or one per block
    };

    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& title,
                                                 DeclarativeUI::SShared& shared);

    // Throws CException for index names that are not one per block, and for
    // a bound parameter that is not a data parameter of at most nbBlocks
    // bytes.
    CopyBlockComponent(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       int paramId, Settings settings, IPresetManager* presetManager);
    ~CopyBlockComponent() override;

    // The label of block i (from 1): its index name, else with letters A..Z
    // ("0" beyond), else its number.
    std::string GetIndexLabel(int i) const;
    // One item per other block, ids from firstItemId; texts are the menu item
    // names when there are some, else prefix + display name + label.
    void FillCopyMenu(juce::PopupMenu& menu, int firstItemId, const std::string& prefix);
    // Copies this block to the block of the chosen item; nothing for a
    // dismissed menu or an item that is not one of the blocks.
    void CopyTo(int result, int firstItemId);

    void SetIndex(int index) { mSettings.index = index; }
    // Throws CException when the names are not one per block.
    void SetMenuItemNames(std::vector<std::string> names);

    // ---- component ----
    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int paramId) override;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSlotImpl(const std::string& name) override;

    const Settings& GetSettings() const { return mSettings; }
    const std::vector<uint8_t>& GetOrder() const { return mOrder; }
    const std::vector<std::string>& GetMenuItemNames() const { return mMenuItemNames; }

private:
    bool HasParam() const { return mParamId != -1; }

    int mParamId = 0;
    Settings mSettings;
    std::vector<uint8_t> mOrder;
    std::vector<std::string> mMenuItemNames;
    IPresetManager* mPresetManager;
    boost::signals2::signal<void(int, int)> mPerformCopyPaste;
    boost::signals2::signal<void()> mCopyItemClicked;
};

}  // namespace Korvane::JuceKorvaneLib
