#pragma once
// The template keyboard ("soft-keyboard"): a row of keys made from two
// template buttons of the element (the white and the black key), the white
// keys spread evenly over the keyboard's width and each black key centred
// in the gap after its white key, drawn in a container scaled to the
// keyboard's size. The keyboard plays a window of its parameters, one per
// note: key 0 plays the parameter at the start note offset, which the slot
// "SetStartNoteOffset" moves. A press writes the velocity / 127 into the
// parameter under the key, the release 0; a key is lit whenever its
// parameter is above 0.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/keyboards/IKeyboard.h"

namespace Korvane::JuceKorvaneLib {

class IButton;

class SoftKeyboard : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::IViewControlled,
                     public IKeyboard
{
public:
    SoftKeyboard(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int>& paramIds, int keyCount);
    ~SoftKeyboard() override;

    // The creation of the element "soft-keyboard".
    static SoftKeyboard* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    void SetStartNoteOffset(int offset);
    int GetStartNoteOffset() const { return mStartOffset; }
    int GetFirstMidiNote() const { return mFirstNote; }
    bool IsStretched() const { return mStretch; }
    IButton* GetKey(int index) const;
    int GetKeyCount() const { return mKeyCount; }
    DeclarativeUI::SmartComponent* GetContainer() const { return mContainer.get(); }

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared) override;
    using DeclarativeUI::SmartComponent::RegisterSignalImpl;
    using DeclarativeUI::SmartComponent::RegisterSlotImpl;

    // ---- listener of the keys ----
    void onSmartComponentMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;

    // ---- IKeyboard ----
    int ComputeVelocity(bool black, bool plain, int y, int height) override;

private:
    bool IsBlackKey(int index) const { return IsBlackNote(index + mFirstNote + mStartOffset); }
    void SetValue(int key, float value);
    int KeyIndexOf(DeclarativeUI::SmartComponent* component) const;
    void Light(int key, bool on);

    IButton* mWhiteTemplate = nullptr;
    IButton* mBlackTemplate = nullptr;
    std::unique_ptr<DeclarativeUI::SmartComponent> mContainer;
    std::map<DeclarativeUI::SmartComponent*, int> mKeyIndex;
    std::vector<IButton*> mKeys;
    int mFirstNote = 0;
    int mFirstActiveNote = 0;
    int mStartOffset = 0;
    int mKeyCount{};
    std::map<int, int> mGestures;
    bool mStretch = true;
};

// The older form of the element ("soft-keyboard" with "white-pressed"): the
// two templates are made from four images given as attributes.
class SoftKeyboardWithImages : public SoftKeyboard
{
public:
    using SoftKeyboard::SoftKeyboard;
    ~SoftKeyboardWithImages() override;

    void UpdateAfterChildrenLoading() override;
    void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, DeclarativeUI::SShared& shared) override;

private:
    int mWhiteMargin = 0;
};

}  // namespace Korvane::JuceKorvaneLib
