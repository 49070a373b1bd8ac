#pragma once
// The least of the declarative GUI layer that the editor frame needs until the
// full builder and widget library exist: a component with named signals and
// slots, the view component that carries a built GUI, the root view that
// carries the view component, and a builder that offers resolutions and
// produces an empty GUI of the product's size.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "DeclarativeUI/Signals.h"

namespace Korvane::WrapperLib {

class GuiBaseView;

// A component that other GUI objects talk to by name.
class SmartComponent : public juce::Component,
                       public JuceKorvaneLib::DeclarativeUI::Signals,
                       public JuceKorvaneLib::DeclarativeUI::Slots
{
public:
    explicit SmartComponent(const juce::String& name = {}) : juce::Component(name) {}
    ~SmartComponent() override = default;

    // Places the children after a change of bounds.
    virtual void UpdateChildrenBounds() {}
    // Re-binds the component to the render context of its new root.
    virtual void RefreshRootContext() {}

    // Emits a registered signal by name; false when there is none of that
    // name and signature.
    template <class Sig, class... Args>
    bool Emit(std::string_view name, Args&&... args)
    {
        JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
        if (!GetSignal(name, entry) || entry.mType != JuceKorvaneLib::DeclarativeUI::SignatureValue<Sig>)
            return false;
        auto* signal = boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue);
        (*signal)(std::forward<Args>(args)...);
        return true;
    }
    // Calls a registered slot by name; false when there is none of that
    // name and signature.
    template <class Sig, class... Args>
    bool Invoke(std::string_view name, Args&&... args)
    {
        JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
        if (!GetSlot(name, entry) || entry.mType != JuceKorvaneLib::DeclarativeUI::SignatureValue<Sig>)
            return false;
        boost::any_cast<std::function<Sig>>(entry.mValue)(std::forward<Args>(args)...);
        return true;
    }

    void resized() override { UpdateChildrenBounds(); }
};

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

// The component that holds a built GUI inside the root view.
class GuiViewComp : public SmartComponent
{
public:
    explicit GuiViewComp(const juce::String& name) : SmartComponent(name) {}
    ~GuiViewComp() override;

    // Stores the root view, adds this component to it and sizes it.
    virtual void SetBaseView(GuiBaseView* view);
    GuiBaseView* GetBaseView() const { return mBaseView; }

    // The size that the GUI asks for.
    void SetScaledSize(int width, int height);
    int GetRequestedHeight() const { return mRequestedHeight; }
    int GetReferenceWidth() const { return mReferenceWidth; }

    void UpdateChildrenBounds() override;
    // Brings the root view to this component's size; answers the root's
    // height, 0 when nothing was synchronised.
    virtual int SyncBaseViewSize() { return 0; }
    virtual int GetMaxHeight() { return std::numeric_limits<int>::max(); }

    // Asked to reload the GUI description.
    boost::signals2::signal<void()> mReloadSignal;

protected:
    GuiBaseView* mBaseView = nullptr;
    int mRequestedHeight = 0;
    int mReferenceWidth = 0;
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
class GuiBuilder
{
public:
    explicit GuiBuilder(GuiViewComp* root, int32_t slot = 0);
    virtual ~GuiBuilder() = default;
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
    std::string mErrorText;

protected:
    GuiViewComp* mRoot;
    int32_t mSlot;
    std::vector<GuiResolution> mResolutions;
    std::size_t mCurrent = 0;
    float mScale = 1.0f;
    int mAboutBoxOpenings = 0;
    std::string mNotification;
};

// The root view of the editor: holds the builder and the view component.
class GuiBaseView : public SmartComponent, private juce::Timer
{
public:
    GuiBaseView(GuiBuilder* builder, GuiViewComp* viewComp, int32_t flags);
    ~GuiBaseView() override;

    GuiBuilder* GetUIBuilder() const { return mUIBuilder; }
    void SetUIBuilder(GuiBuilder* builder) { mUIBuilder = builder; }
    GuiViewComp* GetViewComp() const { return mViewComp; }
    void SetViewComp(GuiViewComp* comp) { mViewComp = comp; }

    virtual bool IsEditorVisible() { return true; }
    virtual bool RebuildGui() { return false; }
    // Applies the builder's current resolution again for a new display.
    void DisplayChanged();
    // Calls RebuildGui once after `milliseconds`.
    void StartRebuildTimer(int milliseconds) { startTimer(milliseconds); }
    bool HasFocus() const { return mHasFocus; }
    void SetHasFocus(bool focus) { mHasFocus = focus; }

private:
    void timerCallback() override;

protected:
    GuiBuilder* mUIBuilder;
    GuiViewComp* mViewComp;
    int32_t mFlags;
    bool mHasFocus = false;
};

} // namespace Korvane::WrapperLib
