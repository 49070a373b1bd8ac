#pragma once
// The editor frame's GUI classes on the declarative UI library: the view
// component that carries a built GUI (a ViewComp), the root view that carries
// the view component (a BaseView), and a builder that offers resolutions and
// produces an empty GUI of the product's size until the GUI descriptions are
// read.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "DeclarativeUI/BaseView.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ViewComp.h"

namespace Korvane::WrapperLib {

class GuiBaseView;

// The widgets' base and the root view classes are the declarative UI
// library's.
using SmartComponent = JuceKorvaneLib::DeclarativeUI::SmartComponent;

// A widget bound to parameters: one parameter controller per bound id.
class IViewControlled
{
public:
    struct BoundParam
    {
        int32_t id = -1;
        bool linked = false;
    };
    virtual ~IViewControlled() = default;
    virtual std::optional<int32_t> GetMainParamId() const = 0;
    virtual std::vector<BoundParam> GetBoundParams() const = 0;
    // A value to show (the hardware path, or -1.0 after an assignment change).
    virtual void OnValueNotification(int32_t /*id*/, double /*value*/) {}
    // The parameter changed: redraw from the model.
    virtual void OnModelUpdate(int32_t /*id*/) {}
    virtual bool UpdateViewFromModel(int32_t /*id*/) { return true; }
    // The widget's own text of its current value; none when it has no
    // formatter of its own.
    virtual std::optional<std::string> GetOwnValueText(int32_t /*id*/) const { return std::nullopt; }
};

// The MIDI-learn and macro-mapping overlay state of a widget, written by its
// parameter controller: which overlays it shows, their states, the two
// numbers of its MIDI assignment and the component to repaint.
struct MidiAssignableOverlay
{
    bool midiLearnOverlay = false;
    bool macroOverlay = false;
    bool mapAssignOverlay = false;
    bool transferOverlay = false;
    bool selectedForAssignment = false;
    bool midiLearnMode = false;
    bool mapAssignModeNotBlocked = false;
    bool mapAssignMode = false;
    bool transferMode = false;
    bool isCurrentMapTarget = false;
    bool hasMacroAssignment = false;
    bool isCurrentTransferTarget = false;
    int32_t assignment[2] = {0, 0};
    juce::Component* component = nullptr;
};

// The component that holds a built GUI inside the root view.
class GuiViewComp : public JuceKorvaneLib::DeclarativeUI::ViewComp
{
public:
    explicit GuiViewComp(const juce::String& name) : ViewComp(name.toStdString()) {}
    ~GuiViewComp() override;

    // Places this component in the root view (null: the editor closed).
    virtual void SetBaseView(GuiBaseView* view);
    GuiBaseView* GetBaseView() const;

    // The size that the GUI asks for.
    void SetScaledSize(int width, int height);
    int GetReferenceWidth() const { return static_cast<int>(ViewComp::GetReferenceWidth()); }

    // Re-binds the component to the render context of its new root.
    virtual void RefreshRootContext() {}
    void UpdateBaseViewSize() override;
    // Brings the root view to this component's size; answers the root's
    // height, 0 when nothing was synchronised.
    virtual int SyncBaseViewSize() { return 0; }
    virtual int GetMaxHeight() { return std::numeric_limits<int>::max(); }

    // Asked to reload the GUI description.
    boost::signals2::signal<void()> mReloadSignal;

protected:
    bool mSyncingBounds = false;
};

// One size the GUI can be shown at.
struct GuiResolution
{
    std::string name;
    int width = 0;
    int height = 0;
};

// Builds a GUI into a view component. Until the GUI descriptions are read it
// builds an empty GUI of the product's size and offers the product's
// resolutions.
class GuiBuilder : public JuceKorvaneLib::DeclarativeUI::UIBuilder
{
public:
    explicit GuiBuilder(GuiViewComp* root, int32_t slot = 0);
    ~GuiBuilder() override = default;
    GuiBuilder(const GuiBuilder&) = delete;
    GuiBuilder& operator=(const GuiBuilder&) = delete;

    // The product's resolutions, smallest first.
    static std::vector<GuiResolution> DefaultResolutions();

    // Builds the GUI into the root component.
    virtual bool BuildUI();

    GuiViewComp* GetRootComponent() const { return mRoot; }
    int32_t GetSlot() const { return mSlot; }

    const std::vector<GuiResolution>& GetResolutions() const { return mResolutions; }
    const std::string& GetCurrentResolution() const { return mResolutions[mCurrent].name; }
    // Selects a resolution by name; false for an unknown name.
    bool SetResolution(const std::string& name);
    // Keeps the current resolution when it fits, else takes the largest one
    // whose scaled size fits.
    void FitResolution(int width, int height, float scale);
    bool ZoomIn();
    bool ZoomOut();
    float GetScaleFactor() const { return mScale; }
    void SetScaleFactor(float scale) { mScale = scale; }
    // Applies the current resolution to the root component again.
    void ApplyResolution();
    void ApplyResolutionScale() override { ApplyResolution(); }
    const std::string& GetErrorText() const override { return mErrorText; }
    bool IsModeEnabled(const std::string& mode) const override { return IsMode(mode); }

    virtual void OpenAboutBox() { ++mAboutBoxOpenings; }
    int GetAboutBoxOpenings() const { return mAboutBoxOpenings; }

    // The notification display: shows a text for a while.
    virtual void ShowNotification(const std::string& text, int milliseconds);
    const std::string& GetNotificationText() const { return mNotification; }
    virtual void HideTooltip(int /*delay*/) {}
    // True when the mode marker file (mode + "mode.txt") exists in the
    // maker's folder under the resources base path.
    virtual bool IsMode(const std::string& mode) const;

    bool mHosted = false;
    bool mNksHost = false;
    bool mSlotBuilder = false;
    bool mStandaloneHost = false;

protected:
    GuiViewComp* mRoot = nullptr;
    int32_t mSlot = 0;
    std::vector<GuiResolution> mResolutions;
    std::size_t mCurrent = 0;
    float mScale = 1.0f;
    int mAboutBoxOpenings = 0;
    std::string mNotification;
};

// The root view of the editor: holds the builder and the view component.
class GuiBaseView : public JuceKorvaneLib::DeclarativeUI::BaseView
{
public:
    GuiBaseView(GuiBuilder* builder, GuiViewComp* viewComp, int32_t flags);
    ~GuiBaseView() override;

    GuiBuilder* GetUIBuilder() const { return mUIBuilder; }
    void SetUIBuilder(GuiBuilder* builder);
    GuiViewComp* GetViewComp() const { return mViewComp; }
    void SetViewComp(GuiViewComp* comp);

    virtual bool IsEditorVisible() { return true; }
    virtual bool RebuildGui() { return false; }
    bool Rebuild() override { return RebuildGui(); }
    // Applies the builder's current resolution again for a new display.
    void DisplayChanged();
    // Calls RebuildGui once after `milliseconds`.
    void StartRebuildTimer(int milliseconds);
    bool HasFocus() const { return mHasFocus; }
    void SetHasFocus(bool focus) { mHasFocus = focus; }

protected:
    GuiBuilder* mUIBuilder = nullptr;
    GuiViewComp* mViewComp = nullptr;
    int32_t mFlags = 0;
    bool mHasFocus = false;

private:
    struct RebuildTimer;
    std::unique_ptr<RebuildTimer> mRebuildTimer;
};

} // namespace Korvane::WrapperLib
