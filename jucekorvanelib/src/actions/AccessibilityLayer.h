#pragma once
// Keyboard navigation of the editor: components grouped into nested named
// layers ("Main Layer" is the root) that Tab and Shift+Tab walk through, and
// shortcut keys that give a component the focus. The manager collects the
// layer declarations while the actions are read and builds the layers once
// the whole GUI exists.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/IAccessibilityLayers.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

class AccessibilityLayersManager;

struct LayerDescription
{
    std::string name;
    std::vector<std::string> components;
    std::string parent;
    int32_t order = 0;
    bool keepFocus = false;
};

struct ShortcutEntry
{
    enum Modifier : int32_t
    {
        kShift = 1,
        kCtrl = 2,
        kAlt = 4,
    };
    std::string text;
    SmartComponent* component = nullptr;
    int32_t modifiers = 0;
    int32_t key = 0;
};

// The parsed modifiers and key of a shortcut text ("Ctrl+Shift+S"); none when
// a token is not understood (logged).
std::optional<ShortcutEntry> ParseShortcut(const std::string& text);
// "Ctrl+", "Shift+", "Alt+" as set, then the key in lower case; "" for a key
// code of 0 or less (logged).
std::string MakeShortcutString(int32_t modifiers, int32_t keyCode);

// A filled list as its entry in a layer sees it: the entry may set its
// arrow-key navigation and the text that ends its items' accessibility
// titles; once the list is a member, its item buttons join the layer after it.
class IFilledListAccessibility
{
public:
    virtual ~IFilledListAccessibility() = default;
    virtual void SetArrowKeysNavigation(bool on) = 0;
    virtual void SetItemAccessibilitySuffix(const std::string& suffix) = 0;
    virtual void JoinAccessibilityLayer() = 0;
};

class AccessibilityLayer : public ISmartComponentListener, public IAccessibilityLayer
{
public:
    AccessibilityLayer(AccessibilityLayersManager* manager, const LayerDescription& description);
    ~AccessibilityLayer() override;

    bool AddComponent(SmartComponent* component, int32_t position);
    // Takes a member out of the layer; nothing for a component that is none.
    void RemoveComponent(SmartComponent* component);
    SmartComponent* NextCandidate(bool forward);
    // The next candidate after `from` (a member of this layer) in that
    // direction; null when the layers give none.
    SmartComponent* NextFocusCandidate(SmartComponent* from, bool forward);
    // The key handling of a member, as its keyPressed does it, in the layer
    // that holds the member: Tab and Shift+Tab move the focus to the next or
    // previous usable member, a shortcut key gives its component the focus.
    // True when the key was used; false for a component outside the layers.
    bool HandleKey(SmartComponent* component, const juce::KeyPress& key) override;
    SmartComponent* GetFocusOrderEnd(bool first) const override
    {
        if (mComponents.empty())
            return nullptr;
        return first ? mComponents.front() : mComponents.back();
    }

    void onSmartComponentFocusGained(SmartComponent* component) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    const std::vector<SmartComponent*>& GetComponents() const { return mComponents; }
    const std::vector<AccessibilityLayer*>& GetChildLayers() const { return mChildLayers; }
    AccessibilityLayer* GetParent() const { return mParent; }
    bool IsKeepingFocus() const { return mKeepFocus; }
    int32_t GetOrder() const { return mOrder; }
    const std::string& GetParentName() const { return mParentName; }
    const std::vector<std::string>& GetComponentTitles() const { return mComponentTitles; }
    int32_t GetCurrentIndex() const { return mCurrentIndex; }
    AccessibilityLayersManager* GetManager() const { return mManager; }

private:
    friend class AccessibilityLayersManager;

    bool AnyComponentShowing() const;
    void Leave(SmartComponent* component);

    AccessibilityLayersManager* mManager = nullptr;
    std::vector<SmartComponent*> mComponents;
    std::vector<AccessibilityLayer*> mChildLayers;
    bool mKeepFocus = false;
    int32_t mOrder = 0;
    std::string mParentName;
    std::vector<std::string> mComponentTitles;
    AccessibilityLayer* mParent = nullptr;
    int32_t mCurrentChildIndex = 0;
    int32_t mCurrentIndex = 0;
    bool mEnterComponents = false;
    bool mEnterChildren = false;
};

class AccessibilityLayersManager : public IAccessibilityLayers
{
public:
    static constexpr const char* kMainLayerName = "Main Layer";

    AccessibilityLayersManager();
    ~AccessibilityLayersManager() override;
    AccessibilityLayersManager(const AccessibilityLayersManager&) = delete;
    AccessibilityLayersManager& operator=(const AccessibilityLayersManager&) = delete;

    void AddLayerDescription(const XmlNode* node, const std::string& title, SShared& shared,
                             const std::string& parent, int32_t order) override;
    void Build(SShared& shared) override;
    SmartComponent* FirstOrLast(bool forward) const;
    const ShortcutEntry* FindShortcut(const std::string& text) const;
    bool HasShortcuts() const { return !mShortcuts.empty(); }

    AccessibilityLayer* GetLayer(const std::string& name) const;
    // The layer that holds the component, null when none does.
    AccessibilityLayer* LayerOf(const SmartComponent* component) const;
    AccessibilityLayer* GetMainLayer() const { return mMainLayer; }
    const std::map<std::string, LayerDescription>& GetDescriptions() const { return mDescriptions; }

    // How a candidate is given the focus and whether it is showing: the
    // toolkit's by default; tests replace them.
    std::function<void(SmartComponent*)> giveFocus;
    std::function<bool(const SmartComponent*)> isShowing;

private:
    void RegisterShortcut(const std::string& text, SmartComponent* component);

    std::map<std::string, AccessibilityLayer*> mLayers;
    std::vector<std::unique_ptr<AccessibilityLayer>> mOwned;
    std::map<std::string, LayerDescription> mDescriptions;
    AccessibilityLayer* mMainLayer = nullptr;
    std::unordered_map<std::string, ShortcutEntry> mShortcuts;
    SShared* mShared = nullptr;
};

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI

namespace Korvane::JuceKorvaneLib {
using DeclarativeUI::AccessibilityLayer;
using DeclarativeUI::AccessibilityLayersManager;
}  // namespace Korvane::JuceKorvaneLib
