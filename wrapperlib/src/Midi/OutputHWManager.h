#pragma once
// What the controller asks of the controller-keyboard integration (screens,
// lights and buttons of the maker's keyboards). Only the interface exists so
// far; every operation does nothing by default, and a keyboard integration
// overrides what it supports.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/Utils/IUndoSystem.h"

namespace Korvane::JuceKorvaneLib {
struct PresetDataId;
}

namespace Korvane::WrapperLib {

// A browse step: a move when either part is not 0.
struct BrowseStep
{
    int32_t step = 0;
    float amount = 0.0f;
    bool IsMove() const { return step != 0 || amount != 0.0f; }
    bool operator==(const BrowseStep&) const = default;
};

class OutputHWManager : public JuceKorvaneLib::IUndoSystem::Listener
{
public:
    ~OutputHWManager() override = default;

    virtual bool IsBound() const { return false; }
    virtual bool IsModel(const std::string& model) const { return (void)model, false; }
    virtual bool IsPartEditing() const { return false; }
    virtual int32_t GetFocusedPart() const { return 0; }
    // Browser events; true when taken.
    virtual bool OfferBrowse(const BrowseStep& step) { return (void)step, false; }
    virtual bool OfferValidate(bool pressed) { return (void)pressed, false; }
    virtual void ScreenButton(int32_t index, bool pressed) { (void)index, (void)pressed; }
    virtual void BackButton(bool pressed) { (void)pressed; }
    virtual void SetSaveLight(bool on) { (void)on; }
    virtual void SetUndoLight(bool redo, bool on) { (void)redo, (void)on; }
    virtual void SelectPart(int32_t part) { (void)part; }
    virtual void ShowSplitScreen(int32_t part) { (void)part; }
    virtual void DisplayTwoLines(const std::string& first, const std::string& second) { (void)first, (void)second; }
    // The split-point prompt, shown only when the keyboard is ready.
    virtual void ShowSplitPointPrompt(const std::string& first, const std::string& second)
    {
        (void)first, (void)second;
    }
    virtual void DisplayText(const std::string& text, bool remember) { (void)text, (void)remember; }
    virtual void OnSoftConnect() {}
    virtual void SendSoftConnect(bool on) { (void)on; }
    virtual void RefreshBrowseDisplay(bool flag) { (void)flag; }
    // A preset browsed from the keyboard, offered before the browser loads
    // it; true when the keyboard takes it over.
    virtual bool TakeBrowsedPreset(const JuceKorvaneLib::PresetDataId& preset) { return (void)preset, false; }
    // Shows bank `bank` of the mapping pages; true when it was shown.
    virtual bool ShowMappingBank(int32_t bank) { return (void)bank, false; }
    // The state of the keyboard's screen browser; kBrowserStateOwnPage while
    // it shows a page of its own, which the mapping position leaves alone.
    static constexpr int32_t kBrowserStateOwnPage = 3;
    virtual int32_t GetKeyboardBrowserState() const { return -1; }
    // The position inside the shown bank (1 or 2), or the bank's first page.
    virtual void ShowMappingPosition(int32_t position) { (void)position; }
    virtual void ShowFirstMappingPosition() {}
    // The keyboard runs the maker's stand-alone browsing.
    virtual bool IsStandaloneMode() const { return false; }
    // The validated preset is the one the part already holds.
    virtual void ShowNoChange() {}
    // The browser display of a filter state (the selected filter names).
    virtual void DisplayFilterState(const std::vector<std::string>& names) { (void)names; }
    // The display texts of the current preset.
    virtual void DisplayPresetTexts(const std::vector<std::string>& texts) { (void)texts; }
    void UndoHistoryChanged() override {}
};

} // namespace Korvane::WrapperLib
