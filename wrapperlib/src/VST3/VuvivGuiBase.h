#pragma once
// The editor frame's GUI classes on the declarative UI library: the view
// component that carries a built GUI (a ViewComp), the root view that carries
// the view component (a BaseView), and the builder that reads the product's
// GUI file into the view component.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"

namespace Korvane::JuceKorvaneLib {
class MessageManager;
}

namespace Korvane::WrapperLib {

class GuiBaseView;

// The widgets' base, their binding to parameters and the root view classes
// are the declarative UI library's.
using SmartComponent = JuceKorvaneLib::DeclarativeUI::SmartComponent;
using IViewControlled = JuceKorvaneLib::DeclarativeUI::IViewControlled;

// The MIDI-learn and macro-mapping overlay state of a widget's parameter,
// written by its parameter controller: the widget's own MIDI-learn state.
using MidiAssignableOverlay = JuceKorvaneLib::DeclarativeUI::MidiAssignableOverlay;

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

// The editor's builder: the declarative UI builder reading the product's GUI
// file into the root view component, with the editor frame's resolution
// calls on top of the builder's resolution table.
class GuiBuilder : public JuceKorvaneLib::DeclarativeUI::UIBuilder
{
public:
    using ResolutionRecord = JuceKorvaneLib::DeclarativeUI::ResolutionRecord;

    // A MIDI assignment manager, when given, reaches the MIDI-learnable
    // widgets; the construction throws when its tables do not have the
    // editor's 16 channels of 130 controllers. The root is the editor's view
    // component, or any component that a part of the GUI is built into (a
    // preview); only a view component is the root of BuildUI() and
    // GetRootComponent().
    explicit GuiBuilder(SmartComponent* root, int32_t slot = 0,
                        JuceKorvaneLib::DeclarativeUI::IGuiMacroStore* presetManager = nullptr,
                        JuceKorvaneLib::IMidiAssignmentManager* midiAssignmentManager = nullptr);
    // The last builder of a module with no instance registered lets the
    // process-wide look-and-feel go (BaseController::OnLastGuiBuilderGone).
    ~GuiBuilder() override;
    // The builders alive in the module.
    static int32_t GetLiveCount();
    GuiBuilder(const GuiBuilder&) = delete;
    GuiBuilder& operator=(const GuiBuilder&) = delete;

    // The sizes the editor keeps when its GUI file gave none (no file, or a
    // file that failed before its resolutions), so that the error panel
    // still has a window: the product's four sizes, smallest first.
    static std::vector<ResolutionRecord> FallbackResolutions();

    // The GUI file that BuildUI reads; empty: no GUI is read.
    void SetGuiFile(const std::string& path) { mGuiFilePath = path; }
    const std::string& GetGuiFile() const { return mGuiFilePath; }

    // Builds the GUI of the GUI file into the root component and gives the
    // root the current resolution's size; false when the build failed (the
    // error text tells why).
    virtual bool BuildUI();
    using UIBuilder::BuildUI;

    GuiViewComp* GetRootComponent() const { return mRoot; }
    int32_t GetSlot() const { return mSlot; }

    const std::vector<ResolutionRecord>& GetResolutions() const { return mShared.mResolutions; }
    const std::string& GetCurrentResolution() const { return mShared.mCurrentResolution; }
    // Selects a resolution by name; false for a name the table lacks.
    bool SetResolution(const std::string& name);
    // Fits a resolution to the usable area of a display at its scale.
    void FitResolution(int width, int height, float scale) { FitResolutionToArea(width, height, scale); }
    bool ZoomIn() { return SelectNextResolution(); }
    bool ZoomOut() { return SelectPreviousResolution(); }
    float GetScaleFactor() const { return mScale; }
    void SetScaleFactor(float scale) { mScale = scale; }
    // Applies the current resolution to the root component again.
    void ApplyResolution() { UpdateRootCompSize(); }
    void ApplyResolutionScale() override { ApplyResolution(); }

    // The notification display: the message manager of the built GUI (its
    // help line), null when the GUI has none.
    JuceKorvaneLib::MessageManager* GetNotificationDisplay() const;
    bool HasNotificationDisplay() const { return GetNotificationDisplay() != nullptr; }
    // Shows a text on the notification display for `milliseconds` (0: until
    // it is hidden); nothing without a display.
    virtual void ShowNotification(const std::string& text, int milliseconds);
    virtual void HideTooltip(int /*delay*/) {}

    bool mHosted = false;
    bool mSlotBuilder = false;

protected:
    // The resolution that a fresh build starts at: the size parameter's
    // value, else "100%", else the largest one.
    std::string InitialResolution() const;

    GuiViewComp* mRoot = nullptr;
    int32_t mSlot = 0;
    std::string mGuiFilePath;
    float mScale = 1.0f;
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

// The image manager and the font table check the case of the names they
// load, together, while an editor build asks for it; the names they reported
// are forgotten when they stop.
void SwitchEditorCaseChecks(bool on);

} // namespace Korvane::WrapperLib
