#pragma once
// The chooser of one modulation slot's destination: a combobox whose left
// click enters an assigning mode that shows one button per destination
// elsewhere in the editor (clicking one assigns it), whose right click opens
// the item menu, and whose optional add buttons assign a destination to the
// first free slot of a group. The other parameters of the "param" list are
// the destinations of the group's other slots; without "allow-doubles" a
// destination another slot holds cannot be chosen again.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/actions/ComponentFlasher.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"

namespace Korvane::JuceKorvaneLib {

class Button;

class QuirvelDestChooser : public Combobox, public DeclarativeUI::ISmartComponentListener
{
public:
    using Dest = std::pair<std::string, std::string>;  // item text, component name

    QuirvelDestChooser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<int>& paramIds);
    ~QuirvelDestChooser() override;

    static QuirvelDestChooser* Create(const XmlNode* node, const std::string& name,
                                      DeclarativeUI::IMidiAssignmentManager* midiManager,
                                      DeclarativeUI::SShared& shared);

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(int paramId) override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentVisibilityRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    // A destination or add button going away is forgotten.
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    void SetAssigning(bool assigning, bool highlight);
    bool IsAssigning() const { return mAssigning; }
    bool AllowsDoubles() const { return mAllowDoubles; }
    const std::vector<Dest>& GetDestinations() const { return mDestinations; }
    const std::vector<Dest>& GetAddButtonDestinations() const { return mAddButtonList; }
    // The button that stands for a destination index; null when none.
    Button* GetDestinationButton(int index) const;
    juce::Colour GetTextColourNow() const;
    juce::Colour GetInactiveTextColour() const { return mTextColour; }
    juce::Colour GetActiveTextColour() const { return mActiveTextColour; }

private:
    void ReadDest(const XmlNode* dest, DeclarativeUI::SShared& shared);
    int OwnIndex();
    // The value index of a bound parameter (0 when it is not bound).
    int IndexOf(int id);
    float DestValue(int index);
    float ValueOf(int id);
    void Emit(std::unique_ptr<boost::signals2::signal<void(int)>>& signal, int value);
    void EmitOpenAdvancedPanel();
    void ApplyTextColour(juce::Colour colour);

    bool mAssigning = false;
    std::vector<Dest> mDestinations;
    std::vector<Dest> mAddButtonList;
    std::unordered_map<Button*, int16_t> mDestButtons;
    std::unordered_map<Button*, int16_t> mAddButtons;
    juce::Colour mTextColour{0xFFFFFFFFu};
    juce::Colour mActiveTextColour{0xFF2CC2F1u};
    int32_t mOwnId = -1;
    int32_t mBoundCount = 0;
    std::unique_ptr<ComponentFlasher> mFlasher;
    bool mWasVisible = false;
    Button* mRevealed = nullptr;
    bool mAllowDoubles = true;
    bool mAutoAssign = false;
    std::vector<int> mIds;
    DeclarativeUI::SShared* mShared = nullptr;
    std::unique_ptr<boost::signals2::signal<void(int)>> mAssigningSignal;
    std::unique_ptr<boost::signals2::signal<void(int)>> mNewDestSignal;
    std::unique_ptr<boost::signals2::signal<void(int)>> mPitchSignal;
    std::unique_ptr<boost::signals2::signal<void()>> mOpenAdvancedSignal;
};

}  // namespace Korvane::JuceKorvaneLib
