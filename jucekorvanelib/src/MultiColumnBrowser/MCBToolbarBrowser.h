#pragma once
// The preset picker of the toolbar (element "MCBToolbarPresetBrowser"): its
// first column lists "All", "Filter" (while the preset browser filters) and
// one category per preset type, or per subtype for the configured types; the
// second the presets of the chosen category. A picked preset becomes the
// preset browser's selected preset and the browser's filters follow the
// category it came from. Everything is asked of the preset browser
// controller at the moment it is needed.
#include <string>
#include <vector>

#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowser.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"

namespace Korvane::JuceKorvaneLib {

class IPresetManager;
class PresetBrowserController;

// A preset entry: a leaf pointing at the identity of the preset it stands for.
class MCBPresetTreeNode : public MCBTreeNode
{
public:
    MCBPresetTreeNode(const PresetDataId& preset) : MCBTreeNode(preset.mName, true), mPreset(&preset) {}
    ~MCBPresetTreeNode() override = default;
    const PresetDataId* GetPreset() const { return mPreset; }

private:
    const PresetDataId* mPreset;
};

class MCBToolbarBrowser : public IMCBBrowser
{
public:
    static MCBToolbarBrowser* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    MCBToolbarBrowser(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared,
                      const DeclarativeUI::ParamList& params, IPresetManager* presetManager);
    ~MCBToolbarBrowser() override;

    bool DeleteNodeData(MCBTreeNode*) override { return false; }
    void SelectNode(MCBTreeNode* node, bool browse, bool byNavigation) override;
    void SaveToSelectedNode() override {}
    MCBTreeNode* GetInitialNode() override;
    void CreateDataTree() override;

    int32_t GetInstrumentId() const { return mInstrumentId; }
    int32_t GetPresetMode() const { return mPresetMode; }
    const std::string& GetLastCategory() const { return mLastCategory; }
    const std::vector<std::string>& GetShowSubtypesForTypes() const { return mShowSubtypesForTypes; }

private:
    // Throws when the preset manager has no browser controller yet.
    PresetBrowserController& Controller() const;
    void DetermineInstrument();
    bool IsFiltering() const;
    // The type table of the listed instrument's kind.
    const TaxonomyMap& TypeTable() const;
    MCBTreeNode* AddPresetEntries(MCBTreeNode& category, const std::vector<PresetDataId>& presets);

    IPresetManager* mPresetManager = nullptr;
    int32_t mInstrumentId = 0;
    int32_t mPresetMode = 2;
    std::vector<std::string> mShowSubtypesForTypes;
    std::string mLastCategory;
    std::vector<PresetDataId> mPresets;
    // The "Filter" entries point into this copy of the controller's results.
    std::vector<PresetDataId> mFilterResults;
    std::vector<std::string> mFixedCategoryNames{"All", "Filter"};
};

}  // namespace Korvane::JuceKorvaneLib
