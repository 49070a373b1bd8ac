#pragma once
// The drawn zone keyboard ("keyboardselector"): a keyboard of up to 128 keys
// on which the musician drags the first and last note of a zone (or the
// whole zone), a root-note marker and, when bound, the end of a fade-in and
// the start of a fade-out in a band above the keys. Every value lives in a
// parameter as note / 127. With "is-real-kbd" it is a playable keyboard
// instead: the key under the pointer holds its pressed parameter at 1.
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

struct KeyboardSelectorAttributes
{
    uint8_t nbKeys = 0;
    uint8_t firstKey = 0;
    float blackHeight = 0.5f;
    float blackWidth = 0.7f;
    int blackHeightReduction = 1;
    bool fillBlackNotes = true;
    bool blackActiveContour = true;
    juce::Colour whiteInactive, whiteActive, blackInactive, blackActive;
    juce::Colour whitePressedActive, whitePressedInactive, blackPressedActive, blackPressedInactive;
    juce::Colour rootInactive, rootActive;
    juce::Colour cBorderColour{0x00000000u};
    juce::Colour fadingColour{0x00FFFFFFu};
    juce::Colour fadingBarColour{0x00FFFFFFu};
    bool isRealKeyboard = false;
    bool dontDisplayIfAllRangeAvailable = false;
    bool mouseInteraction = true;
    bool constantSpacedNotes = false;

    // Reads the element (then its predefined style); throws CException
    // "<title>: ..." for keys that do not start and end on white notes
    // within 0..127.
    void InitFromXML(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);
};

class KeyboardSelector : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::IViewControlledWithParamList,
                         public KeyboardSelectorAttributes
{
public:
    // The roles of the parameter slots, in slot order.
    static const std::vector<std::string>& RoleNames();
    enum Role : std::size_t
    {
        kFirstNoteRole = 0,
        kLastNoteRole,
        kRootNoteRole,
        kLowFadingRole,
        kHighFadingRole,
        kNotePressedRole,
        kRoleCount
    };
    enum DragMode : int
    {
        kDragFirstNote = 0,
        kDragLastNote = 1,
        kDragRootNote = 2,
        kDragLowFading = 3,
        kDragHighFading = 4,
        kDragZone = 7,
    };
    static constexpr uint8_t kNoNote = 255;

    KeyboardSelector(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                     const DeclarativeUI::ParamList& params, const KeyboardSelectorAttributes& attributes);
    ~KeyboardSelector() override;

    // The creation of the element "keyboardselector".
    static KeyboardSelector* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    void SetZone(uint8_t a, uint8_t b);
    // The key under a horizontal position (black keys win over white ones);
    // right of the last key, the note after it (127 when the keyboard ends
    // there).
    int NoteFromX(int x) const;

    // ---- SmartComponent ----
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void PaintContent(juce::Graphics& g) override;
    void UpdateChildrenBounds() override;
    void InitAfterAllGUILoaded() override;
    using DeclarativeUI::SmartComponent::RegisterSignalImpl;
    using DeclarativeUI::SmartComponent::RegisterSlotImpl;

    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;

    // ---- state read by tests ----
    uint8_t GetFirstNote() const { return mFirstNote; }
    uint8_t GetLastNote() const { return mLastNote; }
    uint8_t GetLowFadeNote() const { return mLowFadeNote; }
    uint8_t GetHighFadeNote() const { return mHighFadeNote; }
    uint8_t GetRootNote() const { return mRootNote; }
    uint8_t GetRealPressedNote() const { return mRealPressedNote; }
    bool IsPressed(int note) const { return note >= 0 && note < 128 && mPressedKeys.test(static_cast<std::size_t>(note)); }
    int GetMode() const { return mMode; }
    float GetFadeFraction() const { return mFadeFraction; }
    juce::Rectangle<int> GetKeyRect(int note) const { return mKeyRects[static_cast<std::size_t>(note & 127)]; }
    juce::Rectangle<int> GetRootMarker() const { return mRootMarker; }
    int GetRoleId(Role role) const { return GetOrderedId(role); }

protected:
    virtual void ComputeKeyRects();
    virtual void ComputeRootMarker();
    virtual void DrawWhiteKeys(juce::Graphics& g);
    virtual void DrawBlackKeys(juce::Graphics& g);
    virtual void DrawRootMarker(juce::Graphics& g);
    virtual void DrawFadingZones(juce::Graphics& g);

private:
    bool Bound(Role role) const { return GetOrderedId(role) != -1; }
    uint8_t NoteOf(Role role, uint8_t unbound);
    void WriteRole(Role role, float value, bool notify);
    void SetRoleParam(int role, int note, bool dragging);
    void UpdateFromMouse(const juce::MouseEvent& e, bool dragging);
    void PressRealKey(const juce::MouseEvent& e);
    void ReleaseRealKey();
    int PressedId(int note) const;
    bool InZone(int note) const { return mFirstNote <= note && note <= mLastNote; }
    float KeyAreaHeight() const { return (1.0f - mFadeFraction) * static_cast<float>(getHeight()); }
    void DrawBlackKey(juce::Graphics& g, int k, bool active);
    void DrawBlackKeyContour(juce::Graphics& g, int k, bool active, bool right);
    void UpdateHighFade(uint8_t lowFade, uint8_t highFade, uint8_t f, uint8_t l);
    void UpdateLowFade(uint8_t lowFade, uint8_t highFade, uint8_t f, uint8_t l);

    uint8_t mFirstNote = 0;
    uint8_t mLastNote = 127;
    uint8_t mLowFadeNote = 0;
    uint8_t mHighFadeNote = 127;
    uint8_t mRootNote = kNoNote;
    uint8_t mWhiteCount = 0;
    float mFadeFraction = 0.0f;
    std::bitset<128> mPressedKeys;
    uint8_t mRealPressedNote = kNoNote;
    std::vector<juce::Rectangle<int>> mKeyRects = std::vector<juce::Rectangle<int>>(128);
    juce::Rectangle<int> mRootMarker;
    int mMode = kDragFirstNote;
    bool mZoneDragArmed = false;
    uint8_t mZoneDragNote = 0;
    int mUpdatingId = -1;
    boost::signals2::signal<void(int, int)> mZoneDragged;
    boost::signals2::signal<void(int)> mRootDragged;
};

}  // namespace Korvane::JuceKorvaneLib
