#pragma once
// The scale editor: twelve note toggle buttons (one per semitone above the
// root), optionally twelve six-step weight sliders, and an optional parameter
// that selects a predefined scale. The notes that are on form a 12-bit mask
// stored in a discrete parameter of 4096 values; editing a note or a weight
// switches the selection to the custom scale.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"

namespace Korvane::JuceKorvaneLib {

class ButtonBase;
class ISlider;

struct ScaleEntry
{
    uint16_t mask = 0;
    std::array<uint8_t, 12> weights{};  // 1..6
};

// The built-in scale of that name; false when there is none.
bool FindPredefinedScale(const std::string& name, ScaleEntry& out);

class Scales : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlledWithParamList,
               public DeclarativeUI::ISmartComponentListener
{
public:
    // The title of the scale data parameter in the widget's parameter list.
    static constexpr const char* kScaleDataName = "user-scale-data";

    // `params` expects kScaleDataName first: entry 0 is the scale data
    // parameter (4096 values); entry 1, when present and not -1, the scale
    // selection parameter.
    Scales(const std::string& name, const XmlNode* node, DeclarativeUI::SShared& shared,
           const DeclarativeUI::ParamList& params);
    ~Scales() override;

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int paramId) override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;

    const std::vector<ScaleEntry>& GetScaleList() const { return mScaleList; }

    std::vector<ISlider*> mWeightSliders;
    std::array<ButtonBase*, 12> mNoteButtons{};
    std::array<bool, 12> mNoteOn{};
    std::array<uint8_t, 12> mCustomWeights{};
    std::vector<ScaleEntry> mScaleList;
    std::vector<std::string> mScaleNames;
    float mCustomSelectionValue = 1.0f;

private:
    bool HasSelection() const { return mSelectionId != -1; }
    int NoteIndexOf(const SmartComponent* component) const;
    void WriteMask();
    void ReadCustomState();
    int mDataId = -1;
    int mSelectionId = -1;
};

// The parameters of a "scales" element by title: the scale data under
// "user-scale-data" (or, when no entry has that title, the main "param"
// attribute, else an untitled first entry), then the other entries in the order of
// the description; the first of them selects the scale.
DeclarativeUI::ParamList ReadScalesParamList(const XmlNode* node, const std::string& name,
                                             DeclarativeUI::SShared& shared);

// The "scales" element's creation: the node's parameters, then the widget.
Scales* CreateScalesFromXML(const std::string& name, const XmlNode* node, DeclarativeUI::SShared& shared);

}  // namespace Korvane::JuceKorvaneLib
