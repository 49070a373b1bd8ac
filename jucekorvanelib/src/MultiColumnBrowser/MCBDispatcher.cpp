/*
 * Keeps the list of child browsers and routes calls between them and the outside.
 * UpdateAfterChildrenLoading must run first, since it fills mBrowsers and gives the browsers their
 * pointer back to the dispatcher. Activation by name, by a click or by the bound parameter ends in
 * ChangeActiveBrowserIndex, which alone changes mActiveIndex and mHasActiveBrowser. Slots go down
 * through GetActiveBrowser at the moment they are called, and browser signals come up through
 * OnBrowserSignal, which drops those of inactive browsers.
 */
#include "jucekorvanelib/MultiColumnBrowser/MCBDispatcher.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBKeys.h"

#include <functional>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::ParamList;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace {

// The djb2 hash over the bytes, modulo 2^64.
uint64_t Djb2(const std::string& text)
{
    // Unsigned overflow wraps, which gives the modulo. The loop reads unsigned bytes so that those
    // from 0x80 up add a positive value on every platform. "a" gives 5381 * 33 + 97 = 177670.
    uint64_t hash = 5381;
    for (unsigned char c : text)
        hash = hash * 33 + c;
    return hash;
}

// Depth first, each node before its subtree; the root itself is not tested.
bool HoldsPath(const MCBTreeNode& node, const std::string& path)
{
    return node.AnyIf([&path](const MCBTreeNode& n) { return n.GetPath(false) == path; });
}

void LogError(const std::string& text)
{
    CLog::Log("gui", kLogError, text);
}

}  // namespace

// The one role name is shared with the browsers' first parameter, which is why UpdateViewFromModel
// asks for ordered id 0.
const std::vector<std::string>& MCBDispatcher::RoleNames()
{
    static const std::vector<std::string> names{kBrowserParamNames[0]};
    return names;
}

MCBDispatcher* MCBDispatcher::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    DeclarativeUI::ParametersAttributes attributes = DeclarativeUI::GetParametersAttributes(node, title, shared);
    ParamList params;
    params.generator = shared.mControllerGenerator;
    // Three cases: a list of ids is taken over whole; a lone main id is given the dispatcher's
    // role name; with neither, the parameters stay empty and the dispatcher works unbound.
    if (attributes.ids.empty()) {
        if (attributes.mainId != -1) {
            params.ids = {attributes.mainId};
            params.names = RoleNames();
        }
    } else {
        params = ParamList(std::move(attributes));
    }
    return new MCBDispatcher(node, title, shared, params);
}

MCBDispatcher::MCBDispatcher(const XmlNode* node, const std::string& title, SShared& shared, const ParamList& params)
    : SmartComponent(title),
      IViewControlledWithParamList(shared.mControllerGenerator, this, params.WithParamNames(RoleNames()))
{
    // The name is only stored here, because mBrowsers stays empty until UpdateAfterChildrenLoading
    // looks it up.
    if (const XmlAttribute* a = FindAttribute("default-browser", node, shared.GetStyle(node))) {
        const std::string text = DeclarativeUI::AttributeText(a);
        if (!text.empty())
            mDefaultBrowserName = shared.ResolveText(text, shared.mStringConstants);
    }
}

// The browsers' pointers back are cleared so that a browser still alive after this body can't call
// into a destroyed dispatcher.
MCBDispatcher::~MCBDispatcher()
{
    for (IMCBBrowser* browser : mBrowsers)
        browser->mDispatcher = nullptr;
    mBrowsers.clear();
}

IMCBBrowser* MCBDispatcher::GetActiveBrowser()
{
    // Both tests are needed: the flag tells "index 0" from "nothing chosen yet", and the index may
    // lie beyond the list, as ChangeActiveBrowserIndex stores whatever number it gets.
    if (mHasActiveBrowser && mActiveIndex < mBrowsers.size())
        return mBrowsers[static_cast<std::size_t>(mActiveIndex)];
    if (!mBrowsers.empty())
        LogError(GetName() + " has no active browser.");
    return nullptr;
}

void MCBDispatcher::ChangeActiveBrowserIndex(uint64_t index)
{
    // Choosing the active index again neither reopens the browser nor emits the signal. A first
    // call with 0 still gets through, because the flag is false although mActiveIndex is already
    // 0.
    if (mHasActiveBrowser && index == mActiveIndex)
        return;
    // The new state is stored before the browsers open, so a signal sent during OpenComponent
    // already passes the active-browser test in OnBrowserSignal.
    mActiveIndex = index;
    mHasActiveBrowser = true;
    // An index that matches no browser hides them all.
    for (std::size_t i = 0; i < mBrowsers.size(); ++i) {
        if (i == index)
            mBrowsers[i]->OpenComponent();
        else
            mBrowsers[i]->setVisible(false);
    }
    if (mActiveBrowserChanged)
        (*mActiveBrowserChanged)(static_cast<int>(index));
}

void MCBDispatcher::ChangeActiveBrowserString(const std::string& name)
{
    // An unknown name leaves the active browser as it is. The loop doesn't stop at a match, so
    // among browsers of the same name the last one ends up active.
    for (std::size_t i = 0; i < mBrowsers.size(); ++i)
        if (mBrowsers[i]->GetBrowserName() == name)
            ChangeActiveBrowserIndex(i);
}

void MCBDispatcher::UpdateAfterChildrenLoading()
{
    mBrowsers.clear();
    // Other children are passed over, so an index counts browsers only: with a label followed by
    // browsers A and B, A has index 0.
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        if (auto* browser = dynamic_cast<IMCBBrowser*>(GetChildAt(i)))
            mBrowsers.push_back(browser);
    if (!mDefaultBrowserName.empty())
        ChangeActiveBrowserString(mDefaultBrowserName);
    for (IMCBBrowser* browser : mBrowsers)
        browser->mDispatcher = this;
}

void MCBDispatcher::UpdateChildrenBounds()
{
    // The base class places the children first; a dispatcher that is on screen is then hidden and
    // stays so until Show.
    SmartComponent::UpdateChildrenBounds();
    if (isShowing())
        Hide();
}

void MCBDispatcher::Show()
{
    setVisible(true);
    IMCBBrowser* active = GetActiveBrowser();
    // Without an active browser no entry equals the null pointer, so every browser is closed.
    for (IMCBBrowser* browser : mBrowsers) {
        if (browser == active)
            browser->OpenComponent();
        else
            browser->CloseComponent();
    }
}

bool MCBDispatcher::keyPressed(const juce::KeyPress& key)
{
    IMCBBrowser* active = GetActiveBrowser();
    // Returning false lets JUCE offer the key to the parent component.
    return active != nullptr && active->keyPressed(key);
}

// The active browser is looked up at each call, so a connected slot follows later changes of
// browser without being registered again.
void MCBDispatcher::Forward(void (IMCBBrowser::*operation)())
{
    if (IMCBBrowser* active = GetActiveBrowser())
        (active->*operation)();
}

bool MCBDispatcher::RegisterSlotImpl(const std::string& name)
{
    struct Forwarded
    {
        const char* name;
        void (IMCBBrowser::*operation)();
    };
    static const Forwarded kForwarded[] = {
        {"CloseBrowser", &IMCBBrowser::CloseComponent},
        {"OpenBrowser", &IMCBBrowser::OpenComponent},
        {"Previous", &IMCBBrowser::Previous},
        {"Next", &IMCBBrowser::Next},
        {"NavigateToPrevious", &IMCBBrowser::NavigateToPrevious},
        {"NavigateToNext", &IMCBBrowser::NavigateToNext},
        {"Validate", &IMCBBrowser::Validate},
        {"Back", &IMCBBrowser::Back},
        {"SelectRandom", &IMCBBrowser::SelectRandom},
        {"RefreshData", &IMCBBrowser::RefreshData},
    };
    for (const Forwarded& f : kForwarded)
        if (name == f.name) {
            // The lambda keeps its own copy of the member pointer rather than a reference to the
            // table row.
            auto operation = f.operation;
            RegisterSlot<void()>(name, [this, operation] { Forward(operation); });
            return true;
        }
    if (name == "ToggleVisibleBrowser") {
        RegisterSlot<void()>(name, [this] {
            if (IMCBBrowser* active = GetActiveBrowser())
                active->isVisible() ? active->CloseComponent() : active->OpenComponent();
        });
        return true;
    }
    if (name == "ChangeActiveBrowserIndex") {
        RegisterSlot<void(int)>(name, [this](int index) {
            // Widening through int64_t keeps the sign, so -1 becomes the largest uint64_t, which
            // matches no browser and hides them all; ActiveBrowserChanged then reports -1 again.
            ChangeActiveBrowserIndex(static_cast<uint64_t>(static_cast<int64_t>(index)));
        });
        return true;
    }
    if (name == "ChangeActiveBrowserString") {
        RegisterSlot<void(const std::string&)>(name, [this](const std::string& n) { ChangeActiveBrowserString(n); });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

bool MCBDispatcher::RegisterSignalImpl(const std::string& name)
{
    // Maps the name to the member that owns the signal, so creation and registration are written
    // once for the four text signals.
    std::unique_ptr<TextSignal>* text = name == "ItemNameChanged"              ? &mItemNameChanged
                                        : name == "ParentItemNameChanged"      ? &mParentItemNameChanged
                                        : name == "FirstColumnItemNameChanged" ? &mFirstColumnItemNameChanged
                                        : name == "ItemPathChanged"            ? &mItemPathChanged
                                                                               : nullptr;
    if (text != nullptr) {
        // The table keeps the first registration: the signal lives as long as the dispatcher.
        if (!*text) {
            *text = std::make_unique<TextSignal>();
            RegisterSignal(name, text->get());
        }
        return true;
    }
    if (name == "ActiveBrowserChanged") {
        if (!mActiveBrowserChanged) {
            mActiveBrowserChanged = std::make_unique<boost::signals2::signal<void(int)>>();
            RegisterSignal(name, mActiveBrowserChanged.get());
        }
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

void MCBDispatcher::OnBrowserSignal(IMCBBrowser* browser, const std::string& signal, const std::string& text)
{
    // The bound outputs must describe the active browser alone, so what the others send is dropped
    // here.
    if (browser == nullptr || browser != GetActiveBrowser())
        return;
    if (!signal.empty()) {
        static const uint64_t kItemName = Djb2("ItemNameChanged");
        static const uint64_t kParentItemName = Djb2("ParentItemNameChanged");
        static const uint64_t kFirstColumnItemName = Djb2("FirstColumnItemNameChanged");
        static const uint64_t kItemPath = Djb2("ItemPathChanged");
        const uint64_t hash = Djb2(signal);
        std::unique_ptr<TextSignal>* target = hash == kItemName              ? &mItemNameChanged
                                              : hash == kParentItemName      ? &mParentItemNameChanged
                                              : hash == kFirstColumnItemName ? &mFirstColumnItemNameChanged
                                              : hash == kItemPath            ? &mItemPathChanged
                                                                             : nullptr;
        // A known signal that nobody registered is ignored quietly; only an empty or unknown name
        // reaches the error log below.
        if (target != nullptr) {
            if (*target)
                (**target)(text);
            return;
        }
    }
    LogError("Signal not found for browser " + GetName() + " : " + signal);
}

void MCBDispatcher::OnBrowserClicked(IMCBBrowser* browser)
{
    // The switch goes through the browser's name, and a click also activates a browser when none
    // is active yet.
    if (browser != GetActiveBrowser())
        ChangeActiveBrowserString(browser->GetBrowserName());
}

void MCBDispatcher::OnBrowserCloseRequest(IMCBBrowser* browser)
{
    // The whole dispatcher is hidden, not just the browser; a request from a browser that is
    // inactive or already hidden does nothing.
    if (browser == GetActiveBrowser() && browser->isVisible())
        Hide();
}

void MCBDispatcher::UpdateViewFromModel(int paramId)
{
    const int selected = GetOrderedId(0);
    if (selected == -1 || paramId != selected)
        return;
    const DeclarativeUI::DataView data = GetParameterController(selected)->GetData();
    std::string text;
    if (data.data != nullptr && data.size > 0) {
        text.assign(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size));
        // Text parameters may fill a fixed-size buffer: "abc" followed by five zero bytes becomes
        // "abc". Without a zero byte find gives npos and the whole text is kept.
        text = text.substr(0, text.find('\0'));
    }
    if (text.empty())
        return;
    // The first browser in child order wins. One whose tree isn't built yet has no root and is
    // passed over, and a path found nowhere leaves the active browser unchanged.
    for (std::size_t i = 0; i < mBrowsers.size(); ++i)
        if (const MCBTreeNode* root = mBrowsers[i]->GetRoot(); root != nullptr && HoldsPath(*root, text)) {
            ChangeActiveBrowserIndex(i);
            return;
        }
}

namespace {
// The dispatcher's role list is built when the module loads.
[[maybe_unused]] const bool kMCBDispatcherNamesBuilt = (MCBDispatcher::RoleNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
