#pragma once
// The screen tree of a keyboard built from its screen description, as the
// output manager owns it: the tree delivers the keyboard's events to its
// browser. The tree and its builder live in the controllers library; the
// manager's owner hands the builder over.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "wrapperlib/Midi/Controllers/SysexEvent.h"

namespace Korvane::JuceKorvaneLib {
struct BrowseDisplay;
}

namespace Korvane::WrapperLib {

class OutputHWManager;
using BrowseEntry = JuceKorvaneLib::BrowseDisplay;

class SysexTree
{
public:
    virtual ~SysexTree() = default;
    // The controller the tree was built for.
    virtual const std::string& GetControllerName() const = 0;
    // Offers an event to the browser's subtree; true when taken.
    virtual bool Dispatch(const SysexEvent& event) = 0;
    // The browser may show a preset now (false while a state of its own
    // keeps the display).
    virtual bool CanShowPreset() const { return true; }
    // The output manager showed a preset (its last shown preset), the loaded
    // preset's modified state was updated, or a filter entry is to be shown.
    // With returnToBrowsing the browser goes back to browsing presets.
    virtual void PresetShown(bool returnToBrowsing) { (void)returnToBrowsing; }
    virtual void PresetModified() {}
    virtual void BrowseEntryShown(const BrowseEntry& entry) { (void)entry; }
    // The browser draws its whole screen again.
    virtual void Redraw() {}
    // The part the keyboard controls (0-2), the part about to be added or
    // replaced (0-2), and the start of that addition with its text.
    virtual void SetControlledSlot(int32_t slot) { (void)slot; }
    virtual void HotswappedSlotChanged(int32_t part) { (void)part; }
    virtual void AddOrReplacePart(const std::string& text) { (void)text; }
    // The browser's states that the manager asks for.
    virtual void GoToBrowsingPresets() {}
    virtual void GoToAddingOrReplacingPart() {}
    virtual void ClearScreens(bool force) { (void)force; }
    // The browser's named signals that the manager fires.
    virtual void LikeChanged(bool liked) { (void)liked; }
    virtual void LikedModeChanged(int32_t flag) { (void)flag; }
    virtual void RefreshFilters() {}
};

// Builds the tree of the description at `path`; none when the build failed.
using SysexTreeBuilder = std::function<std::unique_ptr<SysexTree>(
    OutputHWManager& manager, const std::string& controllerName, const std::string& path)>;

} // namespace Korvane::WrapperLib
