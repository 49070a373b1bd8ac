#pragma once
// The preset loader of the editor: shows the name of the preset it holds,
// opens the packs menu when pressed and announces the chosen preset through
// its "ComponentChanged" signal with its own component name.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetManagerMenuContext.h"
#include "jucekorvanelib/Preset/PresetPopupMenu.h"

namespace Korvane::JuceKorvaneLib {

// Shows a built menu and hands the chosen result id (0: dismissed) to `done`.
// The toolkit runs without modal loops, so the choice arrives later.
using PresetMenuRunner =
    std::function<void(const PresetMenu& menu, juce::Component* anchor, std::function<void(int)> done)>;

// Turns a menu tree into the toolkit's popup menu.
juce::PopupMenu ToToolkitMenu(const PresetMenu& menu);
// Where a preset menu opens: attached to the anchor, at least `anchorWidth`
// and the anchor's own width wide, in at most five columns; at the mouse
// position without an anchor.
juce::PopupMenu::Options PresetMenuOptions(juce::Component* anchor, int32_t anchorWidth = 0);
// Shows the menu with PresetMenuOptions (anchor).
void ShowToolkitMenu(const PresetMenu& menu, juce::Component* anchor, std::function<void(int)> done);

class PresetLoaderComponent : public DeclarativeUI::SmartComponent
{
public:
    // The element's attributes.
    struct Settings
    {
        int32_t mode = 2;               // "mode": 0 single, 1 multi, 2 all
        bool displayMultiChild = true;  // "display-multi-child"
        bool circular = false;          // "circular"
        bool displayPresetName = true;  // "display-preset-name"
    };
    // "single" 0, "multi" 1, anything else 2.
    static int32_t ParsePresetMode(const std::string& text);

    PresetLoaderComponent(const std::string& name, IPresetManager* manager, const Settings& settings);
    ~PresetLoaderComponent() override;

    // Shows the item's identity (the child index stays); emits
    // "ComponentChanged" with the component name when notify is set and
    // something is connected to it.
    void SetPreset(const PresetMenuItem& item, bool notify);
    // Appends the manager's modified marker to the shown text once.
    void ShowModifiedMarker();

    PresetPopupMenu& GetPopup() { return mPopup; }
    const PresetPopupMenu& GetPopup() const { return mPopup; }
    bool GetDisplayPresetName() const { return mDisplayPresetName; }
    void SetMenuRunner(PresetMenuRunner runner) { mRunner = std::move(runner); }

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void enablementChanged() override;

    // The text sent by "CurrentPresetNameHovered" while the mouse is over it.
    std::string GetHoverText() const;

private:
    IPresetManager* mPresetManager;
    bool mDisplayPresetName = true;
    PresetManagerMenuContext mContext;
    PresetPopupMenu mPopup;
    boost::signals2::signal<void(const std::string&)> mOpenPopupSignal;
    boost::signals2::signal<void(const std::string&)> mHoveredSignal;
    std::optional<uint32_t> mAppliedColour;
    PresetMenuRunner mRunner;
};

} // namespace Korvane::JuceKorvaneLib
