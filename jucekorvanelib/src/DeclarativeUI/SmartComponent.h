#pragma once
// The base of every widget that the GUI descriptions create: a toolkit
// component that is also its own main drawable set, carries named signals and
// slots, owns a table of named children laid out by stored relative or
// unscaled positions, paints its drawables and images with hover, disabled
// and named-state looks, reports its events to listeners, to signals and to
// the "gui_event" log, and takes part in the OpenGL pass of its root view.
//
// The toolkit build in use has no virtuals for drawing from a snapshot, for
// painting beyond the component's bounds, for clipping the children to a path
// or for refreshing snapshots; those are operations of this class, used by its
// own paint and repaint paths (see cmake/juce/README.md).
#include <atomic>
#include <climits>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/FlexItemProperties.h"
#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/ADrawable.h"
#include "jucekorvanelib/graphics/BaseLookAndFeel.h"

namespace Korvane::JuceKorvaneLib {
class RootRenderContext;
class ComponentFXStack;
}

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class SShared;
class SmartComponent;
class IAccessibilityLayer;

// Asked by a component for signal and slot names it does not provide itself
// (the parameter binding of a widget installs itself here).
class IRegisterSignalSlotListener
{
public:
    virtual ~IRegisterSignalSlotListener() = default;
    virtual bool RegisterSignalImpl(SmartComponent* component, const std::string& name) = 0;
    virtual bool RegisterSlotImpl(SmartComponent* component, const std::string& name) = 0;
};

class SmartComponent : public juce::Component,
                       public ADrawable,
                       public IDrawable::RepaintHandler,
                       public Slots,
                       public Signals
{
public:
    // The colour value that stands for "no colour".
    static constexpr uint32_t kNoColour = 0x00FFFFFF;
    static constexpr uint32_t kDefaultDisabledOverlay = 0xD4555555;
    static constexpr int kMaxSize = 2147483647;

    // The accessibility handler of every widget: a press sends the component
    // a Return key. Widgets derive it with their own role.
    class SmartComponentAH;

    struct ChildEntry
    {
        std::string name;
        std::unique_ptr<SmartComponent> component;
        double rx = 0, ry = 0, rw = 0, rh = 0;  // fractions of the parent's size
        double ux = 0, uy = 0, uw = 0, uh = 0;  // pixels before scaling
    };

    explicit SmartComponent(const std::string& name = {});
    ~SmartComponent() override;

    // ---- listeners ----
    static void AddListener(SmartComponent* component, ISmartComponentListener* listener);
    static void RemoveListener(SmartComponent* component, ISmartComponentListener* listener);
    void AddListener(ISmartComponentListener* listener) { AddListener(this, listener); }
    void RemoveListener(ISmartComponentListener* listener) { RemoveListener(this, listener); }
    bool HasListener(ISmartComponentListener* listener) const { return mListeners.count(listener) != 0; }

    // ---- juce::Component ----
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void setVisible(bool visible) override;
    void enablementChanged() override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void resized() override;
    void moved() override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // ---- toolkit extensions, operations of this class ----
    // True when this component or an ancestor paints a stored snapshot.
    virtual bool IsDrawnFromSnapshot() const;
    // The area that painting covers, in parent coordinates.
    virtual juce::Rectangle<int> GetPaintBounds() const;
    // When present, this component's painting and its SmartComponent
    // children's are clipped to it.
    virtual std::optional<juce::Path> GetClipPath() const;
    virtual void RefreshSnapshots();
    // Asked by root views whether software painting of the background is needed.
    virtual bool NeedsSoftwarePaint() const { return true; }
    // Repaints the paint bounds (which may reach beyond the component).
    void RepaintPaintBounds();

    // ---- own virtual operations ----
    virtual void RenderOpenGL(juce::Point<int> offset);
    virtual juce::Rectangle<int> GetExtraPaintBounds() const { return {}; }
    virtual void UpdateAfterChildrenLoading() {}
    virtual void InitAfterAllGUILoaded() {}
    virtual void InitAsynchronouslyAtTheEnd() {}
    virtual void PaintContent(juce::Graphics& g);
    virtual void PaintDisabledOverlay(juce::Graphics& g);
    virtual void PaintDebugBounds(juce::Graphics& g);
    virtual void PaintBeforeContent() {}
    virtual void RenderOpenGLContent() {}
    virtual void OpenGLContextCreated();
    virtual void OpenGLContextClosing();
    virtual bool IsOpenGLRendered() const { return mOpenGLRendered; }
    virtual void AttachToParentRenderContext();
    // Gives this component's drawables (its own, hover, disabled and extra
    // ones) the render context.
    void SetRenderContext(RootRenderContext* context);
    virtual void MarkOpenGLContent();
    virtual void UpdateDrawableBounds();
    virtual void UpdateChildrenBounds();
    virtual void RefreshLayout();
    virtual void SetComponentSize(int w, int h);
    virtual void SetComponentHeight(int h);
    virtual void SetComponentWidth(int w);
    virtual int GetAvailableHeight();
    virtual float GetScaleFactor() const;
    virtual juce::Rectangle<int> GetScaledBounds() const;
    virtual void UpdateOnColorChanged() {}
    virtual void Show() { setVisible(true); }
    virtual void Hide() { setVisible(false); }
    virtual void ShowIfPositive(int n) { n >= 1 ? Show() : Hide(); }
    virtual void HideIfPositive(int n) { n >= 1 ? Hide() : Show(); }
    virtual ADrawable& GetCurrentDrawable();
    virtual const ADrawable& GetCurrentDrawable() const;
    virtual std::string GetCurrentImageKey() const;
    virtual void SetUrl(const std::string& link);
    virtual bool GetShouldSaveBounds() const { return mShouldSaveBounds; }
    virtual void SetShouldSaveBounds(bool save) { mShouldSaveBounds = save; }
    virtual void NotifyShowing(bool showing);
    // The selected state, set on the component from outside: stored, told to
    // every listener, passed on to the visible children and fired as
    // "IsSelected" (1 or 0) when that signal was created. Widgets override it
    // to react.
    virtual void SetSelected(bool selected);
    bool GetSelectedState() const { return mSelected; }
    virtual void SetComponentAlpha(float alpha, bool recursive);
    virtual void SetReturnKeyClicks(bool clicks) { mReturnKeyClicks = clicks; }
    virtual void SetPrerenderedImage(const juce::Image& image);
    virtual bool IsHovered() const;
    virtual void AddSmartChild(SmartComponent* child);
    virtual void RemoveChild(SmartComponent* child);
    virtual SmartComponent* ReleaseChild(const std::string& name);
    virtual void DeleteChild(SmartComponent* child);
    virtual void DeleteAllChildren();
    virtual bool NeedsOpenGLRender() const;
    virtual void FitSizeToImage(const std::string& key);
    virtual std::pair<int, int> GetMaximumSize() const { return mMaximumSize; }
    virtual void SetAccessibilityTexts(const std::string& title, const std::string& description,
                                       const std::string& help, bool notify);
    virtual void ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared);

    // ---- ADrawable ----
    const AttributeDescriptionMap& GetAttributeDescriptions() const override;
    // The context reaches every drawable of the component (SetRenderContext).
    void SetRootContext(RootRenderContext* context) override { SetRenderContext(context); }
    void SetText(const std::string& text) override;
    // The outlines of the drawable the component now shows (hover, disabled
    // or a named state's).
    ShapeDescription GetOutline(std::optional<juce::Rectangle<float>> r = std::nullopt) const override;
    ShapeDescription GetInnerOutline() const override;

    // ---- repaint requests of the drawables ----
    void Repaint(const IDrawable& drawable) override;

    // ---- children ----
    SmartComponent* GetChild(const std::string& name, bool recursive, int counter = 0) const;
    SmartComponent* GetRequiredChild(const std::string& name, bool recursive, const std::string& message = {}) const;
    template <class T>
    T* GetRequiredChildAs(const std::string& name, bool recursive)
    {
        auto* typed = dynamic_cast<T*>(GetRequiredChild(name, recursive));
        if (typed == nullptr)
            ThrowWrongChildType(name);
        return typed;
    }
    std::unique_ptr<SmartComponent> DetachChildByName(const std::string& name, bool recursive, int counter = 0);
    SmartComponent* GetChildAt(std::size_t index) const;
    std::size_t GetChildCount() const { return mChildren.size(); }
    // Gives a component made from a template the template's look: its size
    // when this one has none yet, its render context when this one reaches
    // none, every copied attribute of its table (geometry included) and a
    // copy of its effects.
    void CopyLookFrom(const SmartComponent& source);
    const ChildEntry* GetChildEntry(const SmartComponent* child) const;
    const std::string& GetLastChildName() const { return mLastChildName; }

    // ---- geometry ----
    void PlaceChild(SmartComponent* child, int x, int y, int w, int h);
    void PlaceChildHeight(SmartComponent* child, int h);
    void UpdateFromParentBounds();
    void SetRotation(float degrees);
    float GetRotation() const { return mRotation; }
    int GetScaleMode() const { return mScaleMode; }
    void SetScaleMode(int mode) { mScaleMode = mode; }
    void SetDeclaredBounds(juce::Rectangle<int> r) { mDeclaredBounds = r; }
    juce::Rectangle<int> GetDeclaredBounds() const { return mDeclaredBounds; }
    void SetExcludedRegion(juce::Rectangle<float> fractions) { mExcludedRegion = fractions; }
    void SetExtendedPaintingBounds(juce::Rectangle<double> fractions) { mExtendedPaintBounds = fractions; }

    // ---- text fitting ----
    void SetFitHeightToText(bool fit);
    void SetFitWidthToText(bool fit);
    bool GetFitHeightToText() const { return mFitHeight; }
    bool GetFitWidthToText() const { return mFitWidth; }
    void SetTextMargin(uint32_t margin) { mTextMargin = margin; }
    uint32_t GetTextMargin() const { return mTextMargin; }
    void FitHeightToText(const std::string& text, int extra);
    void FitWidthToText();

    // ---- images ----
    bool SetImage(const std::string& key, const std::string& path, bool flag = false);
    bool ReloadImage(const std::string& key, const std::string& path);
    void RemoveImage(const std::string& key) { mImages.erase(key); }
    bool HasImage(const std::string& key) const { return mImages.count(key) != 0; }
    juce::Image GetImage(const std::string& key) const;
    bool GetImageSize(const std::string& key, int& w, int& h) const;
    bool GetFrameSize(const std::string& key, int index, int& w, int& h) const;
    juce::Image GetImageFromStrip(const std::string& key, int index) const;
    std::string GetImagePath(const std::string& key) const;
    bool SetStateImages(const std::string& path);

    // ---- state looks ----
    ADrawable& GetHoverDrawable() { return mHover; }
    ADrawable& GetDisabledDrawable() { return mDisabled; }
    StateDrawables& AddState(const std::string& name);
    StateDrawables* GetState(const std::string& name);
    // The names of the named drawable sets, in name order.
    std::vector<std::string> GetStateNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : mStates)
            names.push_back(entry.first);
        return names;
    }
    void SetCurrentState(const std::string& name);
    const std::string& GetCurrentState() const { return mCurrentState; }
    bool IsDisabledLook() const;
    void SetDisabledOverlayColour(uint32_t argb) { mDisabledOverlay = argb; }
    uint32_t GetDisabledOverlayColour() const { return mDisabledOverlay; }
    void SetOpenGLOverlayColour(uint32_t argb) { mOpenGLOverlay = argb; }
    void SetClipChildren(bool clip, bool insideBorders) { mClipChildren = clip; mClipInsideBorders = insideBorders; }
    void SetDebugFlags(uint32_t flags) { mDebugFlags = flags; }
    uint32_t GetDebugFlags() const { return mDebugFlags; }
    void SetDebugHighlight(bool on) { mDebugHighlight = on; }
    void SetDebugOutline(bool on) { mDebugOutline = on; }
    void SetOpenGLRendered(bool on) { mOpenGLRendered = on; }
    void SetUseSnapshot(bool use, bool requested) { mUseSnapshot = use; mSnapshotRequested = requested; }
    const juce::Image& GetSnapshotImage() const { return mSnapshot; }
    void SetSnapshotImage(const juce::Image& image) { mSnapshot = image; }
    const std::string& GetUrl() const { return mLink; }
    const std::string& GetTooltipText() const { return mTooltip; }
    void SetTooltipText(const std::string& text) { mTooltip = text; }
    BaseLookAndFeel* GetOwnLookAndFeel() const { return mOwnLookAndFeel.get(); }
    // The toolkit's repaint-on-mouse-activity flag, with a getter.
    void SetRepaintOnMouseActivity(bool on)
    {
        mRepaintOnMouse = on;
        setRepaintsOnMouseActivity(on);
    }
    bool IsRepaintingOnMouseActivity() const { return mRepaintOnMouse; }
    void SetClickOnMouseDown(bool onDown) { mClickOnMouseDown = onDown; }
    bool IsPressedByKey() const { return mPressedByKey; }
    // Sets the flag the hover look is drawn from (without a mouse event).
    void SetHoverState(bool on) { mPressedByKey = on; }
    // The keyboard navigation layer that holds the component (null: none).
    void SetAccessibilityLayer(IAccessibilityLayer* layer) { mAccessibilityLayer = layer; }
    IAccessibilityLayer* GetAccessibilityLayer() const { return mAccessibilityLayer; }
    // The keyboard navigation of the component's layer (the first step of
    // keyPressed): Tab and Shift+Tab move the focus to the next or previous
    // usable member, a shortcut key gives its component the focus. True when
    // the key was used; false without a layer.
    bool HandleAccessibilityKey(const juce::KeyPress& key);

    // The root render context of this component's drawable set (own, else its
    // drawable parent's).
    RootRenderContext* GetRenderContext() const;

    // ---- OpenGL pass and snapshots ----
    // Asks for a frame that draws this component's OpenGL content again: the
    // root view's next timed frame (see RootRenderContext::mFrameRequested).
    // A widget that changes with time alone asks again from each frame.
    void TriggerOpenGLRepaint();
    juce::Image TakeSnapshot();

    // ---- debug ----
    std::string DumpForDebug(int mouseX, int mouseY) const;
    void EmitGuiEvent(const char* eventName, const juce::MouseEvent& e) const;
    // Ends the unbounded mouse movement of the event's source and puts the
    // pointer at the screen position given, else at the event's mouse-down
    // position on the screen.
    static void RestoreMousePosition(const juce::MouseEvent& e,
                                       std::optional<juce::Point<int>> screenPosition = std::nullopt);

    // ---- signals and slots ----
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterAttributeSlot(std::string_view name);
    static std::string SlotNameToAttributeName(std::string_view text);
    static uint32_t ParseHexColour(const std::string& text);
    void SetSignalSlotRegistrar(IRegisterSignalSlotListener* registrar) { mRegistrar = registrar; }
    IRegisterSignalSlotListener* GetSignalSlotRegistrar() const { return mRegistrar; }
    // Fires the signal of that name when it exists (never creates it).
    template <class Sig, class... Args>
    bool Fire(const std::string& name, Args&&... args)
    {
        const auto it = mOwnSignals.find(name);
        if (it == mOwnSignals.end())
            return false;
        (*static_cast<boost::signals2::signal<Sig>*>(it->second.get()))(std::forward<Args>(args)...);
        return true;
    }
    // Emits a signal registered under that name (creating a built-in one on
    // demand); false when there is none of that signature.
    template <class Sig, class... Args>
    bool Emit(std::string_view name, Args&&... args)
    {
        SignalSlotEntry entry;
        if (!GetSignal(name, entry) || entry.mType != SignatureValue<Sig>)
            return false;
        (*boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue))(std::forward<Args>(args)...);
        return true;
    }
    template <class Sig, class... Args>
    bool EmitBuiltIn(const std::string& name, Args&&... args)
    {
        return Fire<Sig>(name, std::forward<Args>(args)...);
    }
    bool HasBuiltInSignal(const std::string& name) const { return mOwnSignals.count(name) != 0; }
    // Calls a registered slot by name; false when there is none of that signature.
    template <class Sig, class... Args>
    bool Invoke(std::string_view name, Args&&... args)
    {
        SignalSlotEntry entry;
        if (!GetSlot(name, entry) || entry.mType != SignatureValue<Sig>)
            return false;
        boost::any_cast<std::function<Sig>>(entry.mValue)(std::forward<Args>(args)...);
        return true;
    }

    // ---- XML ----
    static void GetSmartComponentAttribute(const XmlNode* node, SmartComponent* component, SShared& shared);
    // The look part of the generic attributes: the drawable sets of the
    // normal, hover, disabled and custom states, over the component's
    // current size. A component placed by its owner (no position of its own
    // in the description) reads only these.
    void ReadDrawableAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared);
    void ReadFlexItemAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared);
    static std::unique_ptr<IDrawable> CopyDrawable(const IDrawable* source);
    void AddGraphicItem(const XmlNode* node, SShared& shared);
    void ReadLookAndFeelElement(const XmlNode* node, const XmlNode* styleNode, SShared& shared);
    const std::vector<std::unique_ptr<IDrawable>>& GetExtraDrawables() const { return mExtraDrawables; }
    void AddExtraDrawable(std::unique_ptr<IDrawable> drawable);
    // The extra drawables handed to the caller: the component no longer
    // draws them.
    std::vector<std::unique_ptr<IDrawable>> TakeExtraDrawables();

    // ---- names kept for the widgets written against the first form ----
    // The shown text.
    void SetDrawableName(const std::string& text) { SetText(text); }
    std::string GetDrawableName() const { return GetText(); }
    void SetClickOnPress(bool onPress) { mClickOnMouseDown = onPress; }
    void ShowHide(int show) { ShowIfPositive(show); }
    void SetDisableColour(uint32_t colour) { mDisabledOverlay = colour; }
    uint32_t GetDisableColour() const { return mDisabledOverlay; }
    void SetReactToMouseWhenDisabled(bool react) { mMouseWhenDisabled = react; }
    bool GetReactToMouseWhenDisabled() const { return mMouseWhenDisabled; }
    // Set by the builder on every component while a listener of the whole
    // GUI (the debug tools, the tutorial editor) is attached: an Alt-click
    // then selects the component and does not operate it.
    void SetBuilderEditMode(bool on) { mBuilderEditMode = on; }
    bool IsBuilderEditMode() const { return mBuilderEditMode; }
    // The click is the edit tools' own: an Alt-click in edit mode, or a
    // Shift-click on the component selected in the widget editor.
    bool IsEditToolsClick(const juce::MouseEvent& e) const
    {
        return (mBuilderEditMode && e.mods.isAltDown()) || ((mDebugFlags & 1u) != 0 && e.mods.isShiftDown());
    }
    // The colour applied to the shown text (kNoColour: the drawable's own).
    void SetDrawableColour(uint32_t colour);
    uint32_t GetDrawableColour() const { return mDrawableColour; }
    std::string GetComponentName() const { return getName().toStdString(); }

protected:
    // True while the mouse handlers must not run their effects.
    bool IsMouseDisabled() const;
    void NotifyClicked(const juce::MouseEvent& e);
    template <class F>
    void ForEachListener(F&& f);
    // Runs a toolkit entry point body; anything thrown is logged on "gui".
    template <class F>
    void Guard(const char* where, F&& f);
    juce::MouseEvent MakeSimulatedMouseEvent();
    void SimulateClick(bool down, bool up);
    // The image step of the content painting: the image of the current image
    // key (an SVG in the text colour of `d`), stretched within the image margins.
    virtual void PaintImage(juce::Graphics& g, const ADrawable& d);
    // The overlay step, last of the content painting; the base draws nothing.
    virtual void PaintContentOverlay(juce::Graphics&) {}
    // The steps that end a layout: the drawable bounds, the rotation, the
    // menu font and the "HeightChanged"/"WidthChanged" signals.
    void FinishLayout();

private:
    [[noreturn]] void ThrowWrongChildType(const std::string& name) const;
    SmartComponent* FindChild(const std::string& name, bool recursive, int counter, bool detach,
                              std::unique_ptr<SmartComponent>* detached);
    void PaintExtendedChildren(juce::Graphics& g);
    void ClipToAncestorPaths(juce::Graphics& g);
    void CopyAncestorSnapshotFlag();
    // Renders the snapshot asked for (use-snapshot and snapshot-requested set)
    // as the component is painted; the paints of that rendering refresh none.
    void RefreshSnapshotBeforePaint();
    juce::Rectangle<int> ExcludedArea() const;
    bool RegisterFixedSlot(const std::string& name);
    template <class Sig>
    void MakeSignal(const std::string& name);

    bool mDebugHighlight = false;
    bool mDebugOutline = false;
    IAccessibilityLayer* mAccessibilityLayer = nullptr;
    juce::Rectangle<float> mExcludedRegion;
    juce::Rectangle<double> mExtendedPaintBounds;
    juce::Rectangle<int> mDeclaredBounds;
    // Read by the OpenGL render thread, which may run without the message lock.
    std::atomic<bool> mUseSnapshot{false};
    bool mSnapshotRequested = false;
    std::atomic<bool> mAncestorUsesSnapshot{false};
    juce::Image mSnapshot;
    juce::Image mPrerendered;
    ADrawable mHover;
    ADrawable mDisabled;
    std::map<std::string, std::unique_ptr<StateDrawables>> mStates;
    std::string mCurrentState;
    uint32_t mDisabledOverlay = kDefaultDisabledOverlay;
    std::atomic<uint32_t> mOpenGLOverlay{kNoColour};  // read by the render thread
    std::string mLink;
    bool mDrawNoise = false;
    float mNoiseOpacity = 1.0f;
    float mRotation = 0.0f;

public:
    bool mCheckBounds = true;
    bool mNoAlphaHitTest = false;
    float mAlphaHitTestThreshold = 64.0f / 255.0f;
    bool mClipImageToShape = false;
    float mImageMarginX = 0.0f;
    float mImageMarginY = 0.0f;
    bool mTooltipOnlyParamName = false;
    uint32_t mTooltipDelayMs = 350;
    // Where the tooltip bubble goes beside the component (unscaled pixels).
    int mTooltipOffsetX = 1;
    int mTooltipOffsetXLeft = 1;
    int mTooltipOffsetY = 1;
    bool mTooltipOnLeft = false;
    // The component shown in the tooltip popup in place of its bubble
    // ("tooltip-container"); none by default.
    juce::Component::SafePointer<SmartComponent> mTooltipContainer;

    // ---- popup position ----
    // Where the component anchors its value popup, in its own coordinates;
    // both coordinates INT_MAX when it names none (the popup then places
    // itself beside the component). Sliders override it with their
    // features' positions.
    virtual juce::Point<int> GetPopupPosition() { return mPopupPosition; }
    // Reads "x,y" (two base-10 integers); throws CException naming the
    // component's title for any other text. An empty text changes nothing.
    void SetPopupPosition(const std::string& text, const std::string& title);
    juce::Point<int> mPopupPosition{INT_MAX, INT_MAX};

    // ---- effect stack and flex item ----
    // The effects painted with the component (null until it has some).
    ComponentFXStack* GetEffectsStack() const { return mEffects.get(); }
    ComponentFXStack& GetOrCreateEffectsStack();
    // Replaces the stack (the previous one and its effects are freed).
    void SetEffectsStack(std::unique_ptr<ComponentFXStack> stack);
    // Paints the effects of one layer (0 below the content, 1 above it, 2
    // over the children) in the component's coordinates.
    void PaintEffects(juce::Graphics& g, int layer);
    const FlexItemProperties& GetFlexItem() const { return mFlexItem; }
    void SetFlexItem(const FlexItemProperties& item) { mFlexItem = item; }

private:
    FlexItemProperties mFlexItem;
    std::unique_ptr<ComponentFXStack> mEffects;

private:
    bool mShouldSaveBounds = true;
    std::atomic<bool> mOpenGLRendered{false};  // read by the render thread
    bool mPressedByKey = false;
    bool mSelected = false;
    bool mRequestedVisibility = false;
    bool mMouseWhenDisabled = false;
    bool mBuilderEditMode = false;
    bool mClipChildren = false;
    bool mClipInsideBorders = false;
    bool mFitHeight = false;
    bool mFitWidth = false;
    uint32_t mTextMargin = 0;
    std::pair<int, int> mMaximumSize{kMaxSize, kMaxSize};
    std::string mTooltip;
    std::unordered_map<std::string, std::string> mImages;
    std::unique_ptr<BaseLookAndFeel> mOwnLookAndFeel;
    std::vector<std::unique_ptr<IDrawable>> mExtraDrawables;
    bool mReturnKeyClicks = true;
    bool mClickOnMouseDown = false;
    std::set<ISmartComponentListener*> mListeners;
    IRegisterSignalSlotListener* mRegistrar = nullptr;
    std::vector<ChildEntry> mChildren;
    int mScaleMode = 1;
    std::string mLastChildName;
    // Signals created on demand, by name; deleted before the children.
    std::map<std::string, std::shared_ptr<void>> mOwnSignals;
    uint32_t mDebugFlags = 0;
    bool mRepaintOnMouse = false;
    uint32_t mDrawableColour = kNoColour;
};

class SmartComponent::SmartComponentAH : public juce::AccessibilityHandler
{
public:
    explicit SmartComponentAH(SmartComponent& c, juce::AccessibilityRole role = juce::AccessibilityRole::unspecified);
};

template <class F>
void SmartComponent::ForEachListener(F&& f)
{
    // The next listener is looked up after each call, in address order.
    for (auto it = mListeners.begin(); it != mListeners.end();)
    {
        ISmartComponentListener* listener = *it;
        f(listener);
        it = mListeners.upper_bound(listener);
    }
}

template <class F>
void SmartComponent::Guard(const char* where, F&& f)
{
    try
    {
        f();
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "SmartComponent ", GetComponentName(), " : ", where, " failed : ", e.what());
    }
    catch (...)
    {
        CLog::Log("gui", kLogError, "SmartComponent ", GetComponentName(), " : ", where, " failed");
    }
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI

// The shared build context is used together with the component everywhere.
#include "jucekorvanelib/DeclarativeUI/SShared.h"
