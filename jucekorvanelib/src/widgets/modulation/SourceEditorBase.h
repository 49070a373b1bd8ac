#pragma once
// The popup beside a modulation destination that lists the modulations
// reaching it: one amount knob per modulation in its source's colour, with
// an optional sidechain knob below; hover signals, tooltips, the temporary
// modulation of a drag hovering the destination and the link to the
// destination's modulation display. How modulations are listed, made and
// removed is the derived editors' (slot and matrix models).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/widgets/modulation/IDragSource.h"
#include "jucekorvanelib/widgets/modulation/ModulationPopUp.h"

namespace Korvane::JuceKorvaneLib {

class SoftKnob;
class SidechainDropZone;
class ModulationDragDest;

using SidechainData = std::array<uint8_t, 8>;

// One modulation of a destination, as the derived editor lists it.
struct ModulationEntry
{
    uint8_t sourceIndex = 0;
    uint32_t amountParamId = 0;
    uint32_t switchParamId = 0;
    bool hasSwitch = false;
    uint8_t sidechainSourceIndex = 0;
    uint32_t sidechainAmountParamId = 0;
    SidechainData sidechainExtra{};
    bool hasSidechain = false;
    SidechainData sidechainData{};
};

// An entry as the editor shows it.
struct ModulationDisplayEntry
{
    ModulationEntry entry;
    juce::Colour sourceColour;
    juce::Colour sidechainColour;
    bool pending = false;
};

struct SourceEditorAttributes
{
    SourceEditorAttributes() = default;
    SourceEditorAttributes(const XmlNode* node, SShared& shared, uint32_t nbSrc);

    int mKnobSize = 60;
    int mSidechainKnobSize = 30;
    int mSpaceBetweenKnobs = 0;
    uint8_t mMaxKnobPerRow = 4;
    float mBackgroundBorder = 0.0f;
    float mBackgroundCorner = 0.0f;
    int mBgMargin = 15;
    int mMargin = 10;
    std::vector<juce::Colour> mSrcColours;
    std::vector<std::string> mSrcTooltips;
    std::vector<uint8_t> mSrcDisplayed;
    std::vector<bool> mSrcBipolar;
    juce::Colour mSidechainZoneBgColour{0xff2b2b2bu};
    juce::Colour mTooltipExtraInfoColour{0xff00c1fau};
    bool mSubsystem = false;
};

class SourceEditorBase : public IModulationEditor,
                         public ModulationEditorAttributes,
                         public ModulationPopUp,
                         public SourceEditorAttributes,
                         public DeclarativeUI::ISmartComponentListener,
                         public juce::DragAndDropTarget
{
public:
    enum TimerId : int { kHoverEnter = 2, kHoverExit = 3, kKnobHover = 4 };
    static constexpr int kHoverMs = 100;

    class Listener
    {
    public:
        virtual void ModulationDropped(uint32_t destinationIndex) = 0;
        virtual void EditorHidden() = 0;
        virtual ~Listener() = default;
    };

    SourceEditorBase(const std::string& name, const XmlNode* node, SShared& shared);
    ~SourceEditorBase() override;

    void SetListener(uint32_t sourceIndex, Listener* listener);

    // ---- overrides ----
    void UpdateAfterChildrenLoading() override;
    void setVisible(bool shown) override;
    void Hide() override;
    void ShowBesideOwner() override;
    void timerCallback(int id) override;
    void OnGroupEnter() override;
    void OnGroupExit(const juce::MouseEvent& event) override;
    void onSmartComponentMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseExit(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails&) override {}
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    // ---- the derived editors' part ----
    virtual std::vector<ModulationEntry> ListModulations(uint32_t destination) = 0;
    virtual bool IsModulationActive(uint8_t source, uint32_t destination);
    virtual bool IsSourceFree(uint8_t source);
    virtual std::string GetSourceTooltip(uint8_t source, uint32_t destination, uint32_t paramId);
    virtual bool IsSidechainActive(uint8_t source, uint32_t destination);
    virtual std::pair<uint32_t, bool> AssignTemporarily(uint8_t source, uint32_t destination) = 0;
    virtual std::pair<uint32_t, bool> AssignSidechainTemporarily(uint8_t source, uint32_t destination,
                                                                 uint8_t draggedSource, const SidechainData& data) = 0;
    virtual void RemoveTemporaryAssignment(uint32_t paramId) = 0;
    virtual void RemoveTemporarySidechain(uint32_t paramId, const SidechainData& data) = 0;
    virtual void ReleaseSidechain(uint8_t source, uint32_t destination, const SidechainData& data) = 0;
    virtual void ShowModulationOnDestination(const ModulationDisplayEntry& entry);
    virtual void HideModulationOnDestination();
    // Shows the modulation of `source` through `amountParamId` on the
    // modulation displays of a destination, in the source's colour, and
    // switches them off again.
    void ShowDestModulation(uint32_t destination, uint8_t source, uint32_t amountParamId);
    void HideDestModulation(uint32_t destination);

    // ---- what the destinations and drop zones use ----
    void RegisterDestination(uint32_t index, ModulationDragDest* destination);
    const std::vector<ModulationDragDest*>& DestinationsAt(uint32_t index) const;
    // A drag enters the destination `owner`, for source `source`.
    void BeginDragOver(ModulationDragDest* owner, uint8_t source);
    void EndDragOver(IDragSource* source);
    void DropOnOwner(uint8_t source);
    void RefreshEntries();
    // Hides the drop zones and undims the knobs after a drop.
    void RestoreAfterDrop();
    bool KnobListsMatch() const;
    bool IsBipolarSource(uint8_t source) const { return source < mSrcBipolar.size() && mSrcBipolar[source]; }

    const std::vector<ModulationDisplayEntry>& GetDisplayEntries() const { return mEntries; }
    const std::vector<SoftKnob*>& GetAmountKnobs() const { return mAmountKnobs; }
    const std::vector<SoftKnob*>& GetSidechainKnobs() const { return mSidechainKnobs; }
    const std::vector<SidechainDropZone*>& GetDropZones() const { return mDropZones; }

    std::pair<uint32_t, bool> mPendingAssignment{0, false};
    std::pair<uint32_t, bool> mPendingSidechain{0, false};
    uint8_t mHoveredKnob = 0;
    bool mHoveredKnobPending = false;
    bool mDragHovering = false;
    bool mDragInEditor = false;
    uint8_t mHoveredSource = 0;
    uint8_t mHoveredSidechainSource = 0;
    bool mHoveredSourceSet = false;
    bool mHoveredSidechainSet = false;
    uint8_t mDraggedSource = 0;
    bool mSuppressed = false;

protected:
    void ColourKnob(SoftKnob* knob, juce::Colour colour, bool dimmed);
    void SetKnobTooltip(std::size_t index, bool sidechain);
    void FireHoverSignals();
    void ReleaseSidechains();
    int KnobIndexOf(SmartComponent* component, bool& sidechain) const;
    // Logs an out-of-range source index; answers whether it is in range.
    bool CheckSource(uint32_t source, const char* where) const;

    SShared* mShared = nullptr;
    std::vector<ModulationDisplayEntry> mEntries;
    std::map<uint32_t, std::vector<ModulationDragDest*>> mDestinationsByIndex;
    std::vector<Listener*> mListeners;
    std::vector<SoftKnob*> mAmountKnobs;
    std::vector<SoftKnob*> mSidechainKnobs;
    std::vector<SidechainDropZone*> mDropZones;
    std::vector<SmartComponent*> mPlaceholders;
    SmartComponent* mBackground = nullptr;

    boost::signals2::signal<void(int, int)> mSrcAssignedToCurrentDst;
    boost::signals2::signal<void(int)> mOneAmountIsHovered;
    boost::signals2::signal<void(int, int)> mSrcIsEdited;
    boost::signals2::signal<void(int, int)> mEditedModAmountId;
    boost::signals2::signal<void(int, int)> mEditedModAmountDestId;
    boost::signals2::signal<void(int)> mEditedModAmountSrc;

private:
    void PlaceKnob(std::size_t item, int x, int y, int knobW, int scH);
    void LayoutDragInEditor(int knobW, int scH);
};

}  // namespace Korvane::JuceKorvaneLib
