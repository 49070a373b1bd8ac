#pragma once
// The popup beside a modulation source that lists the destinations it
// modulates: one row per destination (name, amount slider, optional switch
// and sidechain source with its amount), groups of destinations signalled
// while edited, and the destination's modulation display shown through the
// linked source editor while an amount is hovered. Which destinations a
// source reaches is the derived editors' (slot and matrix models).
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/widgets/modulation/ModulationPopUp.h"

namespace Korvane::JuceKorvaneLib {

class SoftBar;
class SourceEditorBase;
class ZoomableComponent;

struct DestinationEntry
{
    uint32_t amountParamId = 0;
    uint32_t switchParamId = 0xffffffffu;
    uint32_t destinationIndex = 0;
    std::string text;
    uint32_t sidechainSourceParamId = 0xffffffffu;
    uint32_t sidechainAmountParamId = 0xffffffffu;
};

struct DestinationEditorAttributes
{
    int mOffsetXFromSource = 0;
    std::vector<std::string> mDestNames;
    std::string mSourceEditorName;
    bool mSubsystem = false;
};

class DestinationEditorBase : public IModulationEditor,
                              public ModulationEditorAttributes,
                              public ModulationPopUp,
                              public DeclarativeUI::ISmartComponentListener,
                              public DestinationEditorAttributes
{
public:
    struct Row
    {
        SmartComponent* container = nullptr;
        SmartComponent* text = nullptr;
        SoftBar* amount = nullptr;
        SmartComponent* offOn = nullptr;
        SmartComponent* sidechainSource = nullptr;
        SoftBar* sidechainAmount = nullptr;
        SmartComponent* sidechainAmountBorder = nullptr;
    };

    DestinationEditorBase(const std::string& name, const XmlNode* node, SShared& shared);
    ~DestinationEditorBase() override;

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void setVisible(bool shown) override;
    void ShowBesideOwner() override;
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDoubleClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;

    virtual std::vector<DestinationEntry> ListDestinations(uint8_t source) = 0;
    virtual uint32_t GetSourceSwitchParam(uint8_t source) = 0;

    const std::vector<Row>& GetRows() const { return mRows; }
    const std::vector<DestinationEntry>& GetCurrentEntries() const { return mEntries; }
    const std::map<uint8_t, std::string>& GetGroupNames() const { return mGroupNames; }
    const std::map<uint32_t, std::set<uint8_t>>& GetGroupsOfDestinations() const { return mGroupsOfDest; }
    SourceEditorBase* GetLinkedSourceEditor() const { return mSourceEditor; }

protected:
    void UpdateSidechainColours(const Row& row);
    void ShowOnDestination(uint32_t destination, uint32_t amountParamId, bool show);
    void HoverAmount(SmartComponent* component, bool entered);
    // Drops, with a log line, entries whose destination is not counted.
    void KeepCountedDestinations(std::vector<DestinationEntry>& entries) const;

    SShared* mShared = nullptr;
    std::vector<Row> mRows;
    SmartComponent* mSourceSwitch = nullptr;
    std::vector<ZoomableComponent*> mZoomables;
    std::vector<DestinationEntry> mEntries;
    SourceEditorBase* mSourceEditor = nullptr;
    std::map<uint8_t, std::string> mGroupNames;
    std::map<uint32_t, std::set<uint8_t>> mGroupsOfDest;

    boost::signals2::signal<void(int, int)> mAmountIsHovered;
    boost::signals2::signal<void(int, int)> mDestIsEdited;
    boost::signals2::signal<void(int, int)> mGroupIsEdited;
    boost::signals2::signal<void(int, int)> mDestSwitchModId;

private:
    void ReadGroups(const XmlNode* node, SShared& shared);
};

}  // namespace Korvane::JuceKorvaneLib
