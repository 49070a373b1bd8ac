#pragma once
// The two-line screens of a Tastrel mk3: two text lines with colours and
// optional left and right icons, and the pop-up drawn on a keyboard event
// (a parameter change, a split point, a part octave or transpose).
#include <cstdint>
#include <optional>
#include <string>

#include "wrapperlib/Midi/Controllers/SysexScreen.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Format.h"

namespace Korvane::WrapperLib {

class TS3Screen2L : public SysexScreen
{
public:
    static constexpr int32_t kSplitTimer = 1;
    static constexpr int64_t kSplitMs = 250;

    TS3Screen2L(std::string name, OutputHWManager* manager);

    void timerCallback(int id) override;
    void DisplayImpl() override;
    void UpdateContent(bool display) override { (void)display; }
    // The component's attributes, then the line texts, colours and icons.
    void SetAttributes(const XmlNode* element, SysexShared& shared) override;
    void ReadLineAttributes(const XmlNode* element, SysexShared& shared);

    void SetLineText(int32_t index, const std::string& text);
    void SetLineColour(int32_t index, uint32_t colour, bool hasColour);
    TS3Line GetLine(int32_t index) const;
    void SetValueMode(bool on) { mValueMode = on; }
    // Line 1 becomes the name of the last preset shown, marked "*" when it
    // is the loaded preset and that is modified.
    void ShowPresetName();
    uint16_t GetSelectedIcon() const { return mSelectedIcon; }
    bool IsSplitShortcutShown() const { return mSplitShortcutShown; }

protected:
    bool mSplitShortcutShown = false;
    TS3Line mLine1;
    TS3Line mLine2;
    std::optional<uint16_t> mLeftIcon;
    std::optional<uint16_t> mRightIcon;
    uint16_t mSelectedIcon = 0;
    bool mValueMode = false;
};

// The preset browsing screen: the preset's name, the instrument icons of
// the two parts, its subtype (or the split-point prompt); the encoder shows
// the neighbouring presets and its push loads the one shown (or, on a
// screen that picks a part's preset, validates it).
class TS3BrowsePresetsScreen : public TS3Screen2L
{
public:
    static constexpr const char* kSplitPrompt = "PRESS A KEY TO SET SPLIT POINT";

    TS3BrowsePresetsScreen(std::string name, OutputHWManager* manager);

    bool HandleEvent(const SysexEvent& event) override;
    void UpdateContent(bool display) override;
    // The line attributes, then "is-hotswap-slot".
    void SetAttributes(const XmlNode* element, SysexShared& shared) override;
    bool IsHotswapSlot() const { return mIsHotswapSlot; }

private:
    bool mIsHotswapSlot = false;
    boost::signals2::scoped_connection mShownConnection;
    boost::signals2::scoped_connection mModifiedConnection;
};

class TS3Popup : public TS3Screen2L
{
public:
    enum EventType : int32_t
    {
        kNone = 0,
        kParam = 1,
        kSplitPoint = 2,
        kTranspose = 3,
    };

    TS3Popup(std::string name, OutputHWManager* manager);

    bool HandleEvent(const SysexEvent& event) override;
    void DisplayImpl() override;
    // The line attributes, then "event-type".
    void SetAttributes(const XmlNode* element, SysexShared& shared) override;
    EventType GetEventType() const { return mEventType; }

private:
    EventType mEventType = kNone;
    SysexEvent mParamEvent;
    SysexEvent mSplitEvent;
    SysexEvent mTransposeEvent;
    uint32_t mParamColour = 0;
};

} // namespace Korvane::WrapperLib
