/*
 * Keeps the state of the preset edit page and turns it into lines, icons or the keyboard split
 * layout. The slots registered by the base class change the active control or its value and then
 * call UpdateContent, which derives the shown content from that state; DisplayImpl then picks the
 * message to send. Keyboard parameter values come in by a separate path, ParamChangedNotification,
 * which stores them for the next drawing. The setters for control and value do not redraw, so code
 * that calls them directly must call UpdateContent afterwards.
 */
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3ParamScreens.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "wrapperlib/Midi/Controllers/MidiControllerBrowser.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Messages.h"
#include "wrapperlib/Midi/OutputHWManager.h"

namespace Korvane::WrapperLib {

// ------------------------------------------------------------------ TS3ParamControlScreen

TS3ParamControlScreen::TS3ParamControlScreen(std::string name, OutputHWManager* manager)
    : TS3Screen2L(std::move(name), manager)
{
    RegisterSignal<void(int)>("HasActiveControl", &mHasActiveControl);
    // The slots call functions that are pure virtual in this class, so they must not fire until
    // the derived screen is fully constructed.
    RegisterSlot<void(int)>("SetActiveControl", [this](int i) {
        if (i >= 0 && i < GetControlCount()) {
            SetActiveControl(i);
            UpdateContent(true);
            return;
        }
        KLOG("controllers", kLogError, "[SYXML] TS3 Param Control Screen ", GetName(),
             " - Trying to update the active control with a non existing value ", i);
    });
    RegisterSlot<void(int, int)>("SetControlActiveParam", [this](int control, int value) {
        // Value 0 is accepted and switches the control off. With a value count of 5 the valid
        // range is 0 to 4.
        if (control >= 0 && control < GetControlCount() && value >= 0 && value < GetValueCount()) {
            SetControlValue(control, value);
            UpdateContent(true);
            return;
        }
        KLOG("controllers", kLogError, "[SYXML] TS3 Param Control Screen ", GetName(),
             " - Trying to set an active parameter that does not exists ", value, " for control ", control);
    });
    RegisterSlot<void(const std::string&, int, int)>("SetParamValue",
                                                      [this](const std::string& text, int control, int value) {
                                                          // The incoming value counts from 0 while the stored
                                                          // one counts from 1, with 0 for off. A control that
                                                          // holds 3 takes the text sent for value 2 and
                                                          // ignores texts for its other values.
                                                          if (GetControlValue(control) == value + 1)
                                                              SetControlText(control, text);
                                                      });
}

void TS3ParamControlScreen::InitAfterBuild(SysexShared& shared)
{
    TS3Screen2L::InitAfterBuild(shared);
    // UpdateContent overwrites the colours of the live lines, so the ones present after the base
    // initialisation are kept here to be restored later.
    mSavedLine1 = mLine1;
    mSavedLine2 = mLine2;
}

bool TS3ParamControlScreen::HandleEvent(const SysexEvent& event)
{
    // Encoder events count as handled while the active control is off. When it adjusts a value
    // they are reported as unhandled.
    if (event.kind == SysexEvent::kEncoderTurn || event.kind == SysexEvent::kEncoderPush)
        return IsControlOff(GetActiveControl());
    // The press of the back button acts; its release falls through as unhandled.
    if (event.kind == SysexEvent::kBackButton && event.pressed) {
        if (mBrowser == nullptr)
            return false;
        mBrowser->GoToBrowsingPresets();
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ TS3EditPresetScreen

namespace {

// Rows are controls and columns are the value minus 1, because value 0 means off and has no label.
// Empty strings fill the rows of controls with fewer than four values.
constexpr const char* kLabels[TS3EditPresetScreen::kControls][4] = {
    {"BASS", "MID", "TREBLE", "VOLUME"},
    {"PAN", "VOLUME", "", ""},
    {"PAN", "VOLUME", "", ""},
    {"PART 1 TRANSPOSE", "PART 1 OCTAVE", "PART 2 TRANSPOSE", "PART 2 OCTAVE"},
};

constexpr const char* kLocation = "Korvane::WrapperLib::TS3EditPresetScreen::TS3EditPresetScreen";
constexpr const char* kUnknownParameter = "TS3EditPresetScreen - Unknown keyboard parameter";

// The controller the listener base reads descriptors from, once the
// description's keyboard parameters are known to be four named ones.
const IParamManager& CheckedController(const IMappingController* controller, const std::vector<int32_t>& ids)
{
    // These checks run while the base classes are being initialised, so a bad description throws
    // before any parameter is followed. Exactly four ids are needed because their positions index
    // the four keyboard values.
    if (ids.size() != 4)
        throw CException("Invalid number of keyboard parameters", kLocation, __LINE__);
    if (controller == nullptr || std::find(ids.begin(), ids.end(), -1) != ids.end())
        throw CException(kUnknownParameter, kLocation, __LINE__);
    return *controller;
}

}  // namespace

TS3EditPresetScreen::TS3EditPresetScreen(std::string name, OutputHWManager* manager, IMappingController* controller,
                                         const std::vector<int32_t>& keyboardParams)
    : TS3ParamControlScreen(std::move(name), manager),
      IMidiControllerParamListener(CheckedController(controller, keyboardParams)), mController(controller),
      mKeyboardParams(keyboardParams)
{
    for (const int32_t id : mKeyboardParams) {
        try {
            // An id the controller does not have shows up as std::out_of_range and is turned into
            // the same exception as an id of -1.
            mController->GetParamInterfaceForAction(static_cast<uint32_t>(id), *this);
        } catch (const std::out_of_range&) {
            // the ones already followed are left as the listener base goes
            throw CException(kUnknownParameter, kLocation, __LINE__);
        }
    }
    RegisterSlot<void(const std::string&)>("SetKeyboardParamColor", [this](const std::string& text) {
        // Text that is not a colour leaves the previous one in place. A new colour reaches the
        // line at the next UpdateContent with the keyboard control on.
        if (const auto colour = JuceKorvaneLib::AColour::StringToColour(text))
            mKeyboardParamColour = colour->getARGB();
    });
}

TS3EditPresetScreen::~TS3EditPresetScreen()
{
    // before the screen's own parts go, so that no change reaches them
    StopListening();
}

void TS3EditPresetScreen::SetActiveControl(int32_t index)
{
    if (index >= 0 && index < kControls)
        mActiveControl = index;
}

int32_t TS3EditPresetScreen::GetControlValue(int32_t index) const
{
    // For an index out of range the result is kValues, 5, which is outside the valid 0 to 4 and so
    // cannot be mistaken for off.
    return index >= 0 && index < kControls ? mControlValues[static_cast<size_t>(index)] : kValues;
}

void TS3EditPresetScreen::SetControlValue(int32_t index, int32_t value)
{
    if (index >= 0 && index < kControls && value >= 0 && value < kValues)
        mControlValues[static_cast<size_t>(index)] = value;
}

bool TS3EditPresetScreen::IsControlOff(int32_t index) const
{
    // An index out of range is reported as not off.
    return index >= 0 && index < kControls && mControlValues[static_cast<size_t>(index)] == 0;
}

std::string TS3EditPresetScreen::GetControlText(int32_t index) const
{
    return index >= 0 && index < kControls ? mControlTexts[static_cast<size_t>(index)] : std::string();
}

void TS3EditPresetScreen::SetControlText(int32_t index, const std::string& text)
{
    // Unchanged text returns here, so repeated notifications with the same text cause no redraw.
    if (index < 0 || index >= kControls || mControlTexts[static_cast<size_t>(index)] == text)
        return;
    mControlTexts[static_cast<size_t>(index)] = text;
    // The text of an inactive control is stored and reaches the first line when UpdateContent runs
    // with that control active and on.
    if (index == mActiveControl)
        SetLineText(0, text);
    Display(false);
}

std::string TS3EditPresetScreen::GetValueLabel(int32_t control, int32_t value) const
{
    if (control < 0 || control >= kControls || value < 1 || value >= kValues)
        return {};
    // Control 3 with value 2 reads column 1, "PART 1 OCTAVE". Value 0 was turned away above, as it
    // would index column -1.
    return kLabels[control][value - 1];
}

void TS3EditPresetScreen::UpdateContent(bool display)
{
    if (mActiveControl >= kControls)
        return;
    // Cleared on each update and set again below just for the keyboard control when off, so moving
    // to another control ends the split layout.
    mKeyboardScreenShown = false;
    const int32_t d = mControlValues[static_cast<size_t>(mActiveControl)];
    if (d != 0) {
        // The icons must go, because TS3Screen2L::DisplayImpl prefers the icon layouts and would
        // ignore mValueMode while a left icon is set.
        mLeftIcon.reset();
        mRightIcon.reset();
        mSelectedIcon = 0;
        if (mActiveControl == kKeyboardControl)
            SetLineColour(0, mKeyboardParamColour, true);
        else
            SetLineColour(0, 0, false);
        // In value mode the second line has its own saved colour; when the control is off it takes
        // the saved colour of the first line instead.
        SetLineColour(1, mSavedLine2.colour, mSavedLine2.hasColour);
        SetLineText(0, mControlTexts[static_cast<size_t>(mActiveControl)]);
        SetLineText(1, GetValueLabel(mActiveControl, d));
        mValueMode = true;
    } else {
        if (mActiveControl == kKeyboardControl) {
            // The line texts are left as they were, since DisplayImpl draws this layout from the
            // keyboard values.
            mKeyboardScreenShown = true;
        } else if (mBrowser != nullptr && mManager != nullptr) {
            const auto [inst1, inst2] = mBrowser->GetSlotInstruments();
            mLeftIcon = TS3Messages::InstrumentIconFromId(inst1);
            mRightIcon = TS3Messages::InstrumentIconFromId(inst2);
            // The active control is 0, 1 or 2 here, as 3 went to the branch above.
            mSelectedIcon = static_cast<uint16_t>(mActiveControl);
            const ShownPreset& shown = mManager->GetLastPreset();
            SetLineText(0, mManager->GetPresetDisplayName(shown));
            // For a two-part preset, control 1 gives "Controlling Part 1". Control 0, or a
            // single-part preset, shows the subtype, or the type when the subtype is empty.
            if (shown.IsTwoPart() && mActiveControl != 0)
                SetLineText(1, "Controlling Part " + std::to_string(mActiveControl));
            else
                SetLineText(1, shown.subtype.empty() ? shown.type : shown.subtype);
        }
        SetLineColour(0, 0, false);
        SetLineColour(1, mSavedLine1.colour, mSavedLine1.hasColour);
        mValueMode = false;
    }
    // Emitted on each update, even if the state is the same as before, so listeners must accept
    // repeats.
    mHasActiveControl(d != 0 ? 1 : 0);
    if (display)
        Display(false);
}

void TS3EditPresetScreen::DisplayImpl()
{
    // The split layout needs both the browser and the manager; without them the ordinary two-line
    // message is sent.
    if (!mKeyboardScreenShown || mBrowser == nullptr || mManager == nullptr) {
        TS3Screen2L::DisplayImpl();
        return;
    }
    const bool twoParts = mManager->GetLastPreset().IsTwoPart();
    // The stored values of the second part are kept and merely left out of the message. With the
    // initial values 0, 127, 0, 127 a single-part preset sends 0, 127, 0, 0.
    const uint8_t v2 = twoParts ? mKeyboardValues[2] : 0;
    const uint8_t v3 = twoParts ? mKeyboardValues[3] : 0;
    // The flag is switched by the "DisplaySplitShortcut" slot of TS3Screen2L.
    if (mSplitShortcutShown)
        SendMessage(TS3Messages::MakeSplitPointMessage(mKeyboardValues[0], mKeyboardValues[1], v2, v3,
                                                       "PRESS A KEY TO SPLIT", "", 0, "", twoParts));
    else
        SendMessage(TS3Messages::MakeSplitPointMessage(mKeyboardValues[0], mKeyboardValues[1], v2, v3, "HOLD",
                                                       "KEYBOARD", 6, "TO SET SPLIT POINT", twoParts));
}

void TS3EditPresetScreen::ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source)
{
    (void)source;
    // The position of the id in mKeyboardParams decides which value is updated. The loop goes on
    // after a match, so an id listed twice updates both positions.
    for (size_t i = 0; i < mKeyboardParams.size(); ++i) {
        if (mKeyboardParams[i] != static_cast<int32_t>(id))
            continue;
        const int32_t midi = GetMidiValue(id, value);
        // A value outside 0 to 127 is dropped and the previous one stays.
        if (midi >= 0 && midi < 128)
            mKeyboardValues[i] = static_cast<uint8_t>(midi);
    }
}

} // namespace Korvane::WrapperLib
