#pragma once
// The screen tree the output manager owns: the root component named after
// the controller and the build context of its description.
#include <memory>
#include <string>

#include "wrapperlib/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"
#include "wrapperlib/Midi/SysexTree.h"

namespace Korvane::WrapperLib {

class SysexBrowserTree final : public SysexTree
{
public:
    SysexBrowserTree(OutputHWManager& manager, IMappingController* controller, const std::string& controllerName);
    ~SysexBrowserTree() override;

    const std::string& GetControllerName() const override { return mSysexComponent->GetName(); }
    bool Dispatch(const SysexEvent& event) override;
    bool CanShowPreset() const override;
    void PresetShown(bool returnToBrowsing) override;
    void PresetModified() override;
    void BrowseEntryShown(const BrowseEntry& entry) override;
    void Redraw() override;
    void SetControlledSlot(int32_t slot) override;
    void HotswappedSlotChanged(int32_t part) override;
    void AddOrReplacePart(const std::string& text) override;
    void GoToBrowsingPresets() override;
    void GoToAddingOrReplacingPart() override;
    void ClearScreens(bool force) override;
    void LikeChanged(bool liked) override;
    void LikedModeChanged(int32_t flag) override;
    void RefreshFilters() override;

    SysexComponent& GetRoot() { return *mSysexComponent; }
    SysexShared& GetShared() { return *mSysexShared; }

    // The builder the output manager is given: a tree from the description
    // file, or none when its build fails.
    static SysexTreeBuilder MakeBuilder(IMappingController* controller, SysexShared::ParamResolver resolver);

private:
    // Runs f on the manager's browser, when there is one.
    template <class F>
    void WithBrowser(F&& f) const;

    OutputHWManager& mManager;
    std::unique_ptr<SysexComponent> mSysexComponent;
    std::unique_ptr<SysexShared> mSysexShared;
};

} // namespace Korvane::WrapperLib
