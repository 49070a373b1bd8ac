#pragma once
// Panels that open over the editor (popups, dialogs, titled windows) and the
// titled window. A top-level lies over every other child of its parent with
// a transparent panel behind it that covers the parent, may darken it and
// catches the clicks outside; opening takes the keyboard focus and closing
// gives it back; it is placed next to a reference component, centred in its
// parent or left where the GUI description put it.
#include <cstdint>
#include <memory>
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/ReferencePosition.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/panels/OpenGLRenderedSmartComponent.h"
#include "jucekorvanelib/widgets/panels/ReferencePositionHandler.h"

namespace Korvane::JuceKorvaneLib {

class Button;

class ATopLevelComponent : public OpenGLRenderedSmartComponent,
                           public DeclarativeUI::ISmartComponentListener,
                           public ReferencePositionHandler
{
public:
    // Behaviour flags; "toplevel" and "window" start with kCenterOnOpening.
    static constexpr uint8_t kCloseOnClick = 0x01;      // a click on the transparent panel closes
    static constexpr uint8_t kCloseOnEscape = 0x02;     // Escape without modifier closes
    static constexpr uint8_t kDarkeningParent = 0x08;   // the panel takes the darkening colour
    static constexpr uint8_t kCenterOnOpening = 0x10;   // centred when no reference position applies
    static constexpr uint8_t kCaptureAllKeys = 0x20;    // every key counts as handled
    static constexpr uint32_t kDefaultDarkeningColour = 0x80000000;
    static constexpr const char* kPanelSuffix = "_TransparentPanel";
    static constexpr const char* kOpenFinishedSignal = "OpenFinished";
    static constexpr const char* kSetReferencePositionSlot = "SetReferencePosition";

    explicit ATopLevelComponent(const std::string& name, uint8_t flags = 0);
    ~ATopLevelComponent() override;

    // "toplevel": the component with kCenterOnOpening and its attributes read.
    static ATopLevelComponent* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    // Reads "close-on-click", "close-on-escape", "darkening-parent",
    // "center-on-opening", "capture-all-keys", "darkening-color",
    // "rf-container-ref" (with the "rf-" placement) and
    // "disable-transparent-overlay"; absent flags keep their value.
    virtual void SetTopLevelAttributes(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // Opens (overlay, placement, front order, focus, "OpenFinished"); nothing
    // before the children are loaded. The slots "OpenComponent" and
    // "OpenOrClose" come here through Show.
    virtual void OpenComponent();
    // Closes: hides the overlay, gives the focus back, hides the component and
    // restores the placement read from the GUI description.
    virtual void CloseComponent();
    void Show() override { OpenComponent(); }
    void Hide() override { CloseComponent(); }
    // Places the component: next to the reference, else centred (with
    // kCenterOnOpening), else where it is.
    void UpdatePosition();
    // Makes the named component the reference of the active placement.
    void SetReferencePosition(const std::string& referenceName);

    uint8_t GetFlags() const { return mFlags; }
    void SetFlags(uint8_t flags) { mFlags = flags; }
    bool HasFlag(uint8_t flag) const { return (mFlags & flag) != 0; }
    void SetFlag(uint8_t flag, bool on) { mFlags = static_cast<uint8_t>(on ? (mFlags | flag) : (mFlags & ~flag)); }
    void SetCloseOnClick(bool on) { SetFlag(kCloseOnClick, on); }
    bool IsCloseOnClick() const { return HasFlag(kCloseOnClick); }
    uint32_t GetDarkeningColour() const { return mDarkeningColour; }
    void SetDarkeningColour(uint32_t argb) { mDarkeningColour = argb; }
    bool IsOverlayDisabled() const { return mOverlayDisabled; }
    void SetOverlayDisabled(bool disabled) { mOverlayDisabled = disabled; }

    DeclarativeUI::SmartComponent& GetTransparentPanel() { return mTransparentPanel; }
    DeclarativeUI::SmartComponent* GetParentSmartComponent() const { return mParent; }
    DeclarativeUI::SmartComponent* GetPreviousFocusOwner() const { return mPreviousFocusOwner; }
    DeclarativeUI::ReferencePosition& GetDeclaredReferencePosition() { return mDeclaredReferencePosition; }

    // ---- SmartComponent ----
    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // ---- listener of the panel, the parent and the previous focus owner ----
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

protected:
    // The opening steps after the parent check (also run again on a resize
    // while open).
    void RunOpening();

private:
    std::unique_ptr<boost::signals2::signal<void()>> mOpenFinished;
    DeclarativeUI::SmartComponent mTransparentPanel;
    DeclarativeUI::SmartComponent* mParent = nullptr;
    DeclarativeUI::SmartComponent* mPreviousFocusOwner = nullptr;
    uint8_t mFlags{};
    uint32_t mDarkeningColour = kDefaultDarkeningColour;
    bool mOverlayDisabled = false;
    // Read from the description: hidden once its children are loaded.
    bool mStartsClosed = false;
    DeclarativeUI::ReferencePosition mDeclaredReferencePosition;
    // The active placement holds fractions of the parent's size.
    bool mPositionInFractions = false;
    DeclarativeUI::SShared* mShared = nullptr;
};

// A top-level with a title bar (background, title, separator line) and a
// close button at its top right.
class AWindow : public ATopLevelComponent
{
public:
    struct WindowAttributes
    {
        std::string windowTitle;
        int32_t titleHeight = 26;
        bool showCloseButton = true;
        uint32_t titleBackgroundColour = 0;   // "window-title-bg" of a fresh record
        uint32_t titleTextColour = 0;         // "window-title-text"
        uint32_t closeButtonHoverColour = kNoColour;
        uint32_t titleSeparatorColour = 0;    // "window-title-text-inactive"
        float titleTextX = -1.0f;             // negative: centred
        int32_t closeButtonSize = 0;          // 0: automatic
        // A record with the look-and-feel's colours.
        static WindowAttributes Fresh();
    };
    static constexpr const char* kCloseSuffix = "_Close";
    static constexpr const char* kCloseButtonGlyph = "\xEE\xA4\x85";  // U+E905

    AWindow(const std::string& name, const WindowAttributes& attributes);
    ~AWindow() override;

    // "window": reads the window attributes ("window-title" required), then
    // the top-level attributes.
    static WindowAttributes GetWindowAttributes(const XmlNode* node, const std::string& name,
                                                DeclarativeUI::SShared& shared);
    static AWindow* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    Button* GetCloseButton() const { return mCloseButton; }
    const std::string& GetTitle() const { return mTitle; }
    float GetTitleRatio() const { return mTitleRatio; }
    void SetCloseButtonShown(bool shown);

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override;
    bool RegisterSlotImpl(const std::string& name) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

private:
    std::string mTitle;
    int32_t mTitleHeight{};
    float mTitleRatio = 0.0f;
    bool mShowCloseButton{};
    Button* mCloseButton = nullptr;  // a child, owned through the child table once loaded
    std::unique_ptr<Button> mOwnedCloseButton;  // until then
    float mTitleTextX{};
    uint32_t mTitleBackgroundColour{};
    uint32_t mTitleTextColour{};
    uint32_t mSeparatorColour{};
};

}  // namespace Korvane::JuceKorvaneLib
