#pragma once
// The editor panel of the selected macro's mappings: one container per
// mapping (the target's name on a toggle button, minimum and maximum knobs,
// a view of the macro's value, the response-curve editor) and one row per
// macro (toolbar slider, info knob, knob, name box). The panel owns no
// mapping state: it binds widgets of the GUI description to the parameters
// of the mapping manager's family of the selected macro and asks the manager
// to change mappings. Containers are selected by clicks (Shift and Ctrl
// extend the selection), deleted with a right-click menu or the Delete key,
// and the add-destination button enters map-assign mode.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "wrapperlib/Macros/ParamMappingMgr.h"

namespace Korvane::JuceKorvaneLib {
class BasicMultiPointEnvelopEditor;
class Button;
class ISlider;
class TextBoxControlled;
} // namespace Korvane::JuceKorvaneLib

namespace Korvane::WrapperLib {

// The widgets of one mapping, found in the GUI (not owned). The envelope
// editor's entries take the envelope's point parameters: x and y of each
// point, then the point count.
struct MacroContainerWidgets
{
    JuceKorvaneLib::Button* mButton = nullptr;
    JuceKorvaneLib::ISlider* mMinKnob = nullptr;
    JuceKorvaneLib::ISlider* mMaxKnob = nullptr;
    JuceKorvaneLib::ISlider* mMacroView = nullptr;
    JuceKorvaneLib::BasicMultiPointEnvelopEditor* mEnvelopeEditor = nullptr;
    JuceKorvaneLib::DeclarativeUI::IViewControlled* mEnvelopeView = nullptr;
};

// The widgets of one macro (not owned; each may be missing). Only the
// enabled state of the name box is used.
struct MacroRowWidgets
{
    JuceKorvaneLib::ISlider* mToolbarSlider = nullptr;
    JuceKorvaneLib::ISlider* mInfoKnob = nullptr;
    JuceKorvaneLib::ISlider* mMacroKnob = nullptr;
    JuceKorvaneLib::TextBoxControlled* mNameBox = nullptr;
};

class MacroContentPanel : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                          public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener
{
public:
    // Shows a built menu at the anchor (at least as wide as it) and hands
    // the chosen item id (0: dismissed) to `done`; tests answer it.
    using MenuRunner =
        std::function<void(juce::PopupMenu& menu, juce::Component* anchor, std::function<void(int)> done)>;
    static MenuRunner DefaultMenuRunner();

    // `shared`: the builder's context whose table of named components the
    // panel searches once the whole GUI is loaded.
    MacroContentPanel(const std::string& title, ParamMappingMgr& manager,
                      JuceKorvaneLib::DeclarativeUI::SShared* shared);
    ~MacroContentPanel() override;
    MacroContentPanel(const MacroContentPanel&) = delete;
    MacroContentPanel& operator=(const MacroContentPanel&) = delete;

    // Finds the containers and rows; throws CException for a missing or
    // wrongly typed required widget.
    void InitAfterAllGUILoaded() override;
    // The declarative selected state, after the base's handling: selected
    // refreshes, deselected leaves map-assign mode.
    void SetSelected(bool selected) override;
    // Presses on the envelope editors (and their children) open and close
    // the host gesture of the container's minimum knob.
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    bool keyPressed(const juce::KeyPress& key) override;

    // ISmartComponentListener
    using ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(JuceKorvaneLib::DeclarativeUI::SmartComponent* component,
                                 const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(JuceKorvaneLib::DeclarativeUI::SmartComponent* component) override;

    void Refresh();
    void RebindSlot(uint32_t slot);
    void UpdateMacroRows();
    void DeleteMapping(int32_t source, int32_t index);
    void EnterAssignMode();
    void QuitAssignMode();

    bool IsInitialized() const { return mInitialized; }
    int GetAnchor() const { return mAnchor; }
    const std::vector<MacroContainerWidgets>& GetContainers() const { return mContainers; }
    const std::vector<MacroRowWidgets>& GetRows() const { return mRows; }
    JuceKorvaneLib::Button* GetAddDestinationButton() const { return mAddDestination; }
    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }
    // Whether the panel's menu is open, and closing it (choosing nothing).
    bool IsShowingPopup() const { return mMenuOpen; }
    void ClosePopup();

    boost::signals2::signal<void()> mOpenMacroPanelSignal;
    boost::signals2::signal<void()> mCloseMacroPanelSignal;
    boost::signals2::signal<void(int)> mOpenEditViewPanelSignal;

private:
    // The family of the selected macro in the selected slot, or null.
    MappingFamily* SelectedFamily();
    void BindContainer(const MacroContainerWidgets& c, const MappingFamily& family, std::size_t i);
    void LeaveAssignMode();
    void DeleteFromMenu(JuceKorvaneLib::DeclarativeUI::SmartComponent* component, std::size_t index);
    void HandleSelectionClick(JuceKorvaneLib::DeclarativeUI::SmartComponent* component,
                              const juce::MouseEvent& event, std::size_t count);
    // The container whose envelope editor is the nearest ancestor of `c`
    // (c itself excluded), or -1.
    int ContainerOfEnvelopeChild(const juce::Component* c) const;
    // Opens (begin) or closes the host gesture of the minimum knob of the
    // container whose envelope editor holds the pressed component.
    void EnvelopeGesture(const juce::MouseEvent& e, bool begin);

    ParamMappingMgr& mManager;
    JuceKorvaneLib::DeclarativeUI::SShared* mShared;
    bool mInitialized = false;
    bool mUpdating = false;
    JuceKorvaneLib::Button* mAddDestination = nullptr;
    int mAnchor = -1;
    std::vector<MacroContainerWidgets> mContainers;
    std::vector<MacroRowWidgets> mRows;
    MenuRunner mMenuRunner;
    bool mMenuOpen = false;
};

} // namespace Korvane::WrapperLib
