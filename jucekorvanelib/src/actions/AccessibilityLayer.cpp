/*
 * Moves the keyboard focus through a tree of component groups with Tab and jumps to single
 * components by shortcut. The manager works in two phases: AddLayerDescription collects the tree
 * from XML, then Build creates the layers, links them and adds their components. Key presses then
 * enter through HandleKey, which asks the component's layer for a candidate, passes unusable ones
 * and gives the focus through the manager. Each layer remembers its last focused member and child
 * layer, and onSmartComponentFocusGained updates these up the tree. The manager owns the layers.
 */
#include "jucekorvanelib/actions/AccessibilityLayer.h"

#include <algorithm>
#include <cctype>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

constexpr const char* kManagerSource = "jucekorvanelib/src/actions/AccessibilityLayersManager";
constexpr const char* kLayerSource = "jucekorvanelib/src/actions/AccessibilityLayer";

std::string RequiredTitle(const XmlNode* node, SShared& shared)
{
    auto title = Actions::OwnText(node, "title", shared);
    if (!title)
        throw CException("Attribute (title) required not defined", kManagerSource, __LINE__);
    return *title;
}

char Lower(char c)
{
    // tolower is undefined for most negative values, which a plain char can hold, hence the step
    // through unsigned char.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

}  // namespace

// ------------------------------------------------------------------ shortcut texts

std::optional<ShortcutEntry> ParseShortcut(const std::string& text)
{
    // Splits at "+" and sorts the parts: "Ctrl+Shift+S" gives kCtrl and kShift with key 's'.
    // Modifier names are matched with their case, so "ctrl" is unknown and rejects the whole text.
    // With several one-character parts the last one becomes the key. The component is left for
    // RegisterShortcut to set.
    std::vector<std::string> tokens;
    SplitString(text, tokens, "+");
    ShortcutEntry entry;
    entry.text = text;
    for (const std::string& token : tokens) {
        if (token == "Ctrl" || token == "Cmd" || token == "Command")
            entry.modifiers |= ShortcutEntry::kCtrl;
        else if (token == "Alt")
            entry.modifiers |= ShortcutEntry::kAlt;
        else if (token == "Shift")
            entry.modifiers |= ShortcutEntry::kShift;
        else if (token.size() == 1)
            entry.key = Lower(token[0]);
        else {
            CLog::Log("common", kLogError, token, " : invalid token while parsing ", text, " as a shorcut string");
            return std::nullopt;
        }
    }
    return entry;
}

// Writes the modifiers in a fixed order and the key in lower case, because the result is looked up
// as text: Alt and Ctrl with 'S' give "Ctrl+Alt+s". A key code of 0 or less gives an empty string,
// which HandleKey takes as no shortcut.
std::string MakeShortcutString(int32_t modifiers, int32_t keyCode)
{
    if (keyCode <= 0) {
        CLog::Log("common", kLogError, keyCode, " : Invalid key code, cannot create a shortcut string");
        return {};
    }
    std::string text;
    if ((modifiers & ShortcutEntry::kCtrl) != 0)
        text += "Ctrl+";
    if ((modifiers & ShortcutEntry::kShift) != 0)
        text += "Shift+";
    if ((modifiers & ShortcutEntry::kAlt) != 0)
        text += "Alt+";
    text += Lower(static_cast<char>(keyCode));
    return text;
}

// ------------------------------------------------------------------ layer

AccessibilityLayer::AccessibilityLayer(AccessibilityLayersManager* manager, const LayerDescription& description)
    : ISmartComponentListener(description.name),
      mManager(manager),
      mKeepFocus(description.keepFocus),
      mOrder(description.order),
      mParentName(description.parent),
      mComponentTitles(description.components)
{
}

AccessibilityLayer::~AccessibilityLayer()
{
    // Leave erases from mComponents, so the loop runs over a copy; iterating the member itself
    // would use invalid iterators.
    for (SmartComponent* c : std::vector<SmartComponent*>(mComponents))
        Leave(c);
}

void AccessibilityLayer::Leave(SmartComponent* component)
{
    component->SetAccessibilityLayer(nullptr);
    component->RemoveListener(this);
    mComponents.erase(std::remove(mComponents.begin(), mComponents.end(), component), mComponents.end());
}

void AccessibilityLayer::RemoveComponent(SmartComponent* component)
{
    const auto it = std::find(mComponents.begin(), mComponents.end(), component);
    if (it == mComponents.end())
        return;
    // Keeps the index on the same member when an earlier one goes: with members a, b, c and index
    // 2, removing a gives index 1, still c. This must run before Leave, which invalidates the
    // iterator.
    if (it - mComponents.begin() < mCurrentIndex)
        --mCurrentIndex;
    Leave(component);
}

bool AccessibilityLayer::AddComponent(SmartComponent* component, int32_t position)
{
    // A position equal to the member count appends. Null or a position outside 0 to that count is
    // refused with false, while adding a member twice throws.
    if (component == nullptr || position < 0 || position > static_cast<int32_t>(mComponents.size()))
        return false;
    if (std::find(mComponents.begin(), mComponents.end(), component) != mComponents.end())
        throw CException("[AccessibilityLayer] The component " + component->GetComponentName() +
                             " is already a child of " + GetListenerName(),
                         kLayerSource, __LINE__);
    if (position == mCurrentIndex)
        ++mCurrentIndex;
    mComponents.insert(mComponents.begin() + position, component);
    component->SetAccessibilityLayer(this);
    component->AddListener(this);
    // A member is a focus target of the keyboard navigation; its keyPressed
    // consults this layer first.
    component->setWantsKeyboardFocus(true);
    return true;
}

// Decides whether a keep-focus layer may hold the navigation. Without it, a layer whose members
// are all hidden would go on handing them out instead of letting the search climb to the parent.
bool AccessibilityLayer::AnyComponentShowing() const
{
    for (const SmartComponent* c : mComponents)
        if (mManager->isShowing(c))
            return true;
    return false;
}

SmartComponent* AccessibilityLayer::NextCandidate(bool forward)
{
    AccessibilityLayer* layer = this;
    // Every turn either returns, descends or climbs; a keep-focus layer that
    // re-enters itself returns on the next turn.
    for (int guard = 0; guard < 100000 && layer != nullptr; ++guard) {
        AccessibilityLayer& l = *layer;
        // The flag marks a layer entered from outside and works once: the first member is returned
        // going forward, the last going backward. Visibility is not checked here; HandleKey
        // filters the candidates.
        if (l.mEnterComponents && !l.mComponents.empty()) {
            l.mEnterComponents = false;
            return forward ? l.mComponents.front() : l.mComponents.back();
        }
        if (l.mEnterChildren && !l.mChildLayers.empty()) {
            l.mEnterChildren = false;
            AccessibilityLayer* c = forward ? l.mChildLayers.front() : l.mChildLayers.back();
            // The child at the near end answers with its own member. If it has none, the search
            // goes on in its near child, whose flags are set so that it counts as newly entered.
            if (!c->mComponents.empty())
                return forward ? c->mComponents.front() : c->mComponents.back();
            if (!c->mChildLayers.empty()) {
                AccessibilityLayer* d = forward ? c->mChildLayers.front() : c->mChildLayers.back();
                d->mEnterComponents = d->mEnterChildren = true;
                return d->NextCandidate(forward);
            }
        }
        const int32_t count = static_cast<int32_t>(l.mComponents.size());
        // The neighbour of the member that last held the focus.
        const int32_t index = l.mCurrentIndex + (forward ? 1 : -1);
        if (index >= 0 && index < count)
            return l.mComponents[static_cast<std::size_t>(index)];
        const int32_t children = static_cast<int32_t>(l.mChildLayers.size());
        // Beyond the members come the child layers. With three children and index 0, forward
        // enters child 1, while backward gives -1 and falls through to the steps below.
        const int32_t next = l.mCurrentChildIndex + (forward ? 1 : -1);
        if (next >= 0 && next < children) {
            l.mCurrentChildIndex = next;
            layer = l.mChildLayers[static_cast<std::size_t>(next)];
            layer->mEnterComponents = layer->mEnterChildren = true;
            continue;
        }
        // A keep-focus layer starts over: with the flags set, the next turn returns its first or
        // last member, so Tab circles inside the layer. A showing component implies that there is
        // a member to return.
        if (l.mKeepFocus && l.AnyComponentShowing()) {
            l.mEnterComponents = l.mEnterChildren = true;
            continue;
        }
        if (l.mParent != nullptr) {
            // The next turn repeats the same steps with the parent's own indices.
            // onSmartComponentFocusGained has set its child index to the branch that holds the
            // focus, so the neighbours tried there are the siblings of that branch.
            layer = l.mParent;
            continue;
        }
        break;
    }
    return mManager->FirstOrLast(forward);
}

SmartComponent* AccessibilityLayer::NextFocusCandidate(SmartComponent* from, bool forward)
{
    // The search goes on from `from` as if it held the focus.
    onSmartComponentFocusGained(from);
    return NextCandidate(forward);
}

namespace {

// A member the navigation may give the focus to: showing, enabled, asking for
// the keyboard focus and not hidden from assistive technology.
bool IsUsableFocusTarget(SmartComponent& c, const AccessibilityLayersManager& manager)
{
    if (!manager.isShowing(&c) || !c.isEnabled() || !c.getWantsKeyboardFocus())
        return false;
    juce::AccessibilityHandler* handler = c.getAccessibilityHandler();
    return handler == nullptr ||
           (handler->getRole() != juce::AccessibilityRole::ignored && !handler->getCurrentState().isIgnored());
}

AccessibilityLayer* LayerOfMember(const SmartComponent& component)
{
    return dynamic_cast<AccessibilityLayer*>(component.GetAccessibilityLayer());
}

}  // namespace

bool AccessibilityLayer::HandleKey(SmartComponent* component, const juce::KeyPress& key)
{
    // The layer is taken from the component, so a component in no layer gets false and its key
    // stays unused. True means that the key has been handled.
    AccessibilityLayer* layer = component != nullptr ? LayerOfMember(*component) : nullptr;
    AccessibilityLayersManager* manager = layer != nullptr ? layer->GetManager() : nullptr;
    if (manager == nullptr)
        return false;
    const juce::ModifierKeys mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::tabKey) {
        const bool forward = !mods.isShiftDown();
        SmartComponent* candidate = layer->NextFocusCandidate(component, forward);
        // Candidates that cannot take the focus are passed, the search going
        // on from each; bounded so that a GUI with no usable member ends.
        for (int tries = 0; candidate != nullptr && !IsUsableFocusTarget(*candidate, *manager); ++tries) {
            // The search resumes from the rejected candidate, whose layer may differ from the
            // starting one. NextFocusCandidate first moves the remembered index to that candidate,
            // which is what carries the search forward.
            AccessibilityLayer* candidateLayer = LayerOfMember(*candidate);
            candidate = candidateLayer != nullptr && tries < 10000
                            ? candidateLayer->NextFocusCandidate(candidate, forward)
                            : nullptr;
        }
        if (candidate == nullptr)
            candidate = manager->FirstOrLast(forward);
        if (candidate == nullptr)
            return false;
        if (candidate != component)
            manager->giveFocus(candidate);
        return true;
    }
    if (!manager->HasShortcuts())
        return false;
    int32_t modifiers = 0;
    // Command and Ctrl both count as kCtrl, so either key finds a text written with "Ctrl+".
    if (mods.isCommandDown() || mods.isCtrlDown())
        modifiers |= ShortcutEntry::kCtrl;
    if (mods.isShiftDown())
        modifiers |= ShortcutEntry::kShift;
    if (mods.isAltDown())
        modifiers |= ShortcutEntry::kAlt;
    // The key code, not the text: with Ctrl held the text is a control
    // character (Ctrl+S types 0x13).
    const std::string text = MakeShortcutString(modifiers, key.getKeyCode());
    const ShortcutEntry* entry = text.empty() ? nullptr : manager->FindShortcut(text);
    if (entry == nullptr || entry->component == nullptr)
        return false;
    manager->giveFocus(entry->component);
    return true;
}

void AccessibilityLayer::onSmartComponentFocusGained(SmartComponent* component)
{
    const auto it = std::find(mComponents.begin(), mComponents.end(), component);
    if (it != mComponents.end())
        mCurrentIndex = static_cast<int32_t>(it - mComponents.begin());
    AccessibilityLayer* child = this;
    // Walks up and notes in each ancestor which child holds the focus, until a parent does not
    // list the child. With the focus in the second child of the root's first branch, that branch
    // gets index 1 and the root index 0. The walk also runs when the component is no member; only
    // mCurrentIndex then stays as it was.
    for (AccessibilityLayer* parent = mParent; parent != nullptr; child = parent, parent = parent->mParent) {
        const auto c = std::find(parent->mChildLayers.begin(), parent->mChildLayers.end(), child);
        if (c == parent->mChildLayers.end())
            break;
        parent->mCurrentChildIndex = static_cast<int32_t>(c - parent->mChildLayers.begin());
    }
}

void AccessibilityLayer::onSmartComponentDeleted(SmartComponent* component)
{
    // The focus has to move on first: HandleKey finds the layer through the component, and Leave
    // clears that link. The simulated Tab carries no Shift, so the search goes forward.
    if (component->hasKeyboardFocus(true))
        HandleKey(component, juce::KeyPress(juce::KeyPress::tabKey));
    Leave(component);
}

// ------------------------------------------------------------------ manager

AccessibilityLayersManager::AccessibilityLayersManager()
    : giveFocus([](SmartComponent* c) { c->grabKeyboardFocus(); }),
      isShowing([](const SmartComponent* c) { return c->isShowing(); })
{
}

AccessibilityLayersManager::~AccessibilityLayersManager()
{
    if (mShared != nullptr)
        for (const auto& [name, layer] : mLayers) {
            // Only an entry that still points at this manager's layer is removed, since another
            // listener may have been stored under the same name.
            auto it = mShared->mComponentListeners.find(name);
            if (it != mShared->mComponentListeners.end() && it->second == layer)
                mShared->mComponentListeners.erase(it);
        }
    // mLayers holds plain pointers into mOwned, so it is emptied first. Destroying the layers
    // makes each one leave its remaining members, which therefore must still exist at this point.
    mLayers.clear();
    mOwned.clear();
}

void AccessibilityLayersManager::RegisterShortcut(const std::string& text, SmartComponent* component)
{
    auto parsed = ParseShortcut(text);
    // A text that ParseShortcut rejects is registered all the same, with no modifiers and no key,
    // so it still takes part in the check for duplicates.
    ShortcutEntry entry = parsed.value_or(ShortcutEntry{text, component, 0, 0});
    entry.component = component;
    // Keyed by the text as written, its last character lower-cased: a key
    // press finds it when the text names its modifiers in the order key
    // presses are written (Ctrl, Shift, Alt).
    std::string key = text;
    if (!key.empty())
        key.back() = Lower(key.back());
    if (!mShortcuts.emplace(key, entry).second)
        throw CException("[AccessibilityLayersManager] The shortcut " + text + " is already used ", kManagerSource,
                         __LINE__);
}

void AccessibilityLayersManager::AddLayerDescription(const XmlNode* node, const std::string& title, SShared& shared,
                                                     const std::string& parent, int32_t order)
{
    mShared = &shared;
    LayerDescription description{title, {}, parent, order,
                                 GetBoolAttribute("keep-focus", node, nullptr, false, shared.mNumericConstants)};
    // Numbers the nested layers in the order they are met; components do not advance it. Build
    // sorts the children of a layer by this number.
    int32_t counter = 0;
    ForEachMacroItem(
        node, shared,
        [&](const XmlNode* child) {
            const std::string element = NodeNameOf(child);
            if (element == "accessibilitylayer") {
                AddLayerDescription(child, RequiredTitle(child, shared), shared, title, counter++);
            } else if (element == "smartcomponent") {
                const std::string name = RequiredTitle(child, shared);
                // The name is kept before the component is looked up. One that is not found only
                // misses its texts and shortcut here; Build looks it up again and throws if it is
                // still absent.
                description.components.push_back(name);
                SmartComponent* component = Actions::FindComponent(shared, name);
                if (component == nullptr)
                    return;
                const std::string accessibleName = Actions::OwnText(child, "name", shared).value_or("");
                const std::string text = Actions::OwnText(child, "description", shared).value_or("");
                std::string help = Actions::OwnText(child, "help", shared).value_or("");
                if (auto shortcut = Actions::OwnText(child, "shortcut", shared)) {
                    help = "Shortcut: " + *shortcut + " . " + help;
                    RegisterShortcut(*shortcut, component);
                }
                component->SetAccessibilityTexts(accessibleName, text, help, false);
                if (auto* list = dynamic_cast<IFilledListAccessibility*>(component)) {
                    if (Actions::OwnValue(child, "simplefilled-arrow-keys-navigation"))
                        list->SetArrowKeysNavigation(GetBoolAttribute("simplefilled-arrow-keys-navigation", child,
                                                                      nullptr, true, shared.mNumericConstants));
                    if (auto end = Actions::OwnText(child, "simplefilled-accessibility-title-end", shared))
                        list->SetItemAccessibilitySuffix(*end);
                }
            } else {
                throw CException("[AccessibilityLayersManager] Unknown node " + element + " ", kManagerSource,
                                 __LINE__);
            }
        },
        0);
    // A title may occur more than once. A nested repeat changes only parent and order of the
    // stored description; a top-level repeat replaces the members and can switch keep-focus on but
    // not off.
    auto it = mDescriptions.find(title);
    if (it == mDescriptions.end()) {
        mDescriptions.emplace(title, std::move(description));
    } else if (!parent.empty()) {
        it->second.parent = parent;
        it->second.order = order;
    } else {
        it->second.components = std::move(description.components);
        it->second.keepFocus = it->second.keepFocus || description.keepFocus;
    }
}

void AccessibilityLayersManager::Build(SShared& shared)
{
    mShared = &shared;
    for (const auto& [title, description] : mDescriptions) {
        // A layer with neither a parent nor the main layer's name is described but not built. The
        // loop below can therefore take a layer without a parent name as the main one.
        if (description.parent.empty() && title != kMainLayerName)
            continue;
        if (mLayers.count(title) != 0)
            throw CException("[AccessibilityLayersManager] The name " + title + " is already taken by an other layer ",
                             kManagerSource, __LINE__);
        mOwned.push_back(std::make_unique<AccessibilityLayer>(this, description));
        mLayers[title] = mOwned.back().get();
        shared.mComponentListeners[title] = mOwned.back().get();
    }
    // Linking waits until all layers exist, since a parent may come later in mLayers than its
    // child.
    std::map<AccessibilityLayer*, std::vector<AccessibilityLayer*>> children;
    for (const auto& [title, layer] : mLayers) {
        for (const std::string& name : layer->mComponentTitles) {
            SmartComponent* component = Actions::FindComponent(shared, name);
            if (component == nullptr && shared.mRootComponent != nullptr &&
                shared.mRootComponent->GetComponentName() == name)
                component = shared.mRootComponent;
            if (component == nullptr)
                throw CException("[AccessibilityLayer] The component " + name + ", child of the accessibility layer " +
                                     title + " has not been found.",
                                 kLayerSource, __LINE__);
            layer->AddComponent(component, static_cast<int32_t>(layer->mComponents.size()));
            // A list made its item buttons before the layers existed.
            if (auto* list = dynamic_cast<IFilledListAccessibility*>(component))
                list->JoinAccessibilityLayer();
        }
        if (!layer->mParentName.empty()) {
            if (auto p = mLayers.find(layer->mParentName); p != mLayers.end()) {
                layer->mParent = p->second;
                children[p->second].push_back(layer);
            }
        } else {
            mMainLayer = layer;
        }
    }
    for (auto& [parent, list] : children) {
        // The lists were filled in the order of mLayers; sorting by mOrder brings back the order
        // of the description. Equal numbers keep their relative places.
        std::stable_sort(list.begin(), list.end(),
                         [](const AccessibilityLayer* a, const AccessibilityLayer* b) { return a->mOrder < b->mOrder; });
        parent->mChildLayers = list;
    }
}

namespace {

SmartComponent* FirstOrLastOf(const AccessibilityLayer* layer, bool forward)
{
    if (layer == nullptr)
        return nullptr;
    const auto& components = layer->GetComponents();
    // Own members come before child layers in both directions. Without members the near child is
    // asked, and so on down; null comes back when that branch ends without a member.
    if (!components.empty())
        return forward ? components.front() : components.back();
    const auto& children = layer->GetChildLayers();
    if (children.empty())
        return nullptr;
    return FirstOrLastOf(forward ? children.front() : children.back(), forward);
}

}  // namespace

SmartComponent* AccessibilityLayersManager::FirstOrLast(bool forward) const
{
    return FirstOrLastOf(mMainLayer, forward);
}

const ShortcutEntry* AccessibilityLayersManager::FindShortcut(const std::string& text) const
{
    // The match is on the exact text, so a caller passes the form that MakeShortcutString writes.
    // The pointer leads into mShortcuts and is not the caller's to delete.
    auto it = mShortcuts.find(text);
    return it == mShortcuts.end() ? nullptr : &it->second;
}

AccessibilityLayer* AccessibilityLayersManager::LayerOf(const SmartComponent* component) const
{
    for (const auto& [name, layer] : mLayers)
        if (std::find(layer->mComponents.begin(), layer->mComponents.end(), component) != layer->mComponents.end())
            return layer;
    return nullptr;
}

AccessibilityLayer* AccessibilityLayersManager::GetLayer(const std::string& name) const
{
    auto it = mLayers.find(name);
    return it == mLayers.end() ? nullptr : it->second;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
