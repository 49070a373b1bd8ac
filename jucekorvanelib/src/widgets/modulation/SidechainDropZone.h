#pragma once
// The circular target under a modulation knob of the source editor on which
// a dragged source becomes that modulation's sidechain: shown while a drag
// hovers the editor's destination, tinted with the dragged source's colour
// while it is over, the sidechain kept on a drop and removed when the source
// leaves.
#include <cstdint>
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/modulation/SourceEditorBase.h"

namespace Korvane::JuceKorvaneLib {

class SidechainDropZone : public SmartComponent, public juce::DragAndDropTarget
{
public:
    // Made by the editor for its sidechain knob; added to `parent`.
    SidechainDropZone(const std::string& name, SourceEditorBase* editor, SmartComponent& parent);
    ~SidechainDropZone() override;

    void Place(const ModulationDisplayEntry& entry, int x, int y);
    void SetSidechainData(const SidechainData& data) { mSidechainData = data; }
    void setVisible(bool visible) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    SmartComponent* GetDisc() const { return mDisc; }
    uint8_t GetModulationSource() const { return mModulationSource; }

private:
    SourceEditorBase* mEditor = nullptr;
    uint8_t mModulationSource = 0;
    SmartComponent* mDisc = nullptr;
    int mSidechainKnobSize = 30;
    juce::Colour mBackgroundColour;
    SidechainData mSidechainData{};
};

}  // namespace Korvane::JuceKorvaneLib
