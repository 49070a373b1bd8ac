#pragma once
// What the preset library sees of the controller-keyboard manager of a plug-in
// instance: the presets, browse entries, parts and liked marks it shows on the
// connected keyboard, the keyboard's browsing, and the tests of the keyboard's
// model. The plug-in's manager implements it; the preset manager hands it out
// (none while no manager exists). All calls are made on the message thread.
#include <cstdint>
#include <string>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/IPresetBrowserController.h"

namespace Korvane::JuceKorvaneLib {

class IOutputHWManager
{
public:
    virtual ~IOutputHWManager() = default;
    // A preset on the display; returnToBrowsing takes the keyboard back to
    // browsing presets, asLoaded says it is the loaded preset.
    virtual void ShowPreset(const PresetData& preset, bool returnToBrowsing, bool asLoaded) = 0;
    // The loaded preset shown again (nothing without a preset manager).
    virtual void RefreshPresetDisplay(bool returnToBrowsing) = 0;
    virtual void ShowBrowseEntry(const BrowseDisplay& entry) = 0;
    virtual void ShowSplitPoint(int32_t note, bool on) = 0;
    // "Liked" or "Unliked" with the preset's name; false when nothing shows.
    virtual bool ShowLiked(bool liked, const std::string& presetName) = 0;
    virtual void RefreshPartRanges() = 0;
    virtual void ShowPartOctave(int32_t part) = 0;
    virtual void ShowPartMidiChannel(int32_t part) = 0;
    virtual void ShowRemovePart2() = 0;
    virtual void ValidatePreset(bool pressed) = 0;
    virtual void BrowseFilter(int32_t index, float value, bool flag) = 0;
    virtual void ValidateFilter(bool pressed) = 0;
    virtual void OnPartSelectionChanged() = 0;
    virtual void SelectPart(int32_t part, bool flag = false) = 0;
    virtual void SetBrowsingMode(bool on) = 0;
    // The glyph text that marks a liked preset.
    virtual std::string GetLikedMarker() const = 0;
    virtual bool ShowAddOrReplacePart(int32_t part) = 0;
    virtual void OnPartSelectedFromHardware() = 0;
    virtual void ResetBrowsing() = 0;
    virtual void SetBrowserPartFlag(int32_t flag) = 0;
    virtual bool IsTSE3Controller() const = 0;
    virtual bool IsPocklet3Controller() const = 0;
    virtual bool IsTS3Controller() const = 0;
    virtual bool ControllerSkipsBrowsedPreset() const = 0;
    virtual void RefreshBrowsingDisplay(bool flag) = 0;
    virtual void RepaintBrowser() = 0;
};

// The two model tests of the plug-in's controller-keyboard manager that the
// playlists ask it (through the manager the preset manager hands out): the
// two models whose playlist names mark the loaded entry their own way, A
// ("Tastrel mk3") with no mark, B ("Tastrel Essential mk3") with the mark
// first. The manager lives in the plug-in's library above this one, so the
// playlists reach these tests through this interface.
class IKeyboardModelTests
{
public:
    virtual ~IKeyboardModelTests() = default;
    virtual bool IsModelA() const = 0;
    virtual bool IsModelB() const = 0;
};

} // namespace Korvane::JuceKorvaneLib
