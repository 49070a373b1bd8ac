#pragma once
// Groups the multi-column browsers placed as its direct children: at most
// one is active, shown while the others are hidden; the dispatcher's slots
// go to the active browser, whose item signals come out again as the
// dispatcher's own. Its "selected-item" text parameter activates the first
// browser whose data tree holds that path.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/MultiColumnBrowser/IMCBBrowser.h"

namespace Korvane::JuceKorvaneLib {

class MCBDispatcher : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlledWithParamList,
                      public IMCBBrowser::Listener
{
public:
    // The role of its one parameter slot: the browsers' selected item.
    static const std::vector<std::string>& RoleNames();
    // Element "MCBDispatcher".
    static MCBDispatcher* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    MCBDispatcher(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared,
                  const DeclarativeUI::ParamList& params);
    ~MCBDispatcher() override;

    bool keyPressed(const juce::KeyPress& key) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenBounds() override;
    // Shows the dispatcher with its active browser.
    void Show() override;
    bool RegisterSlotImpl(const std::string& name) override;
    bool RegisterSignalImpl(const std::string& name) override;
    void UpdateViewFromModel(int paramId) override;

    void OnBrowserSignal(IMCBBrowser* browser, const std::string& signal, const std::string& text) override;
    void OnBrowserClicked(IMCBBrowser* browser) override;
    void OnBrowserCloseRequest(IMCBBrowser* browser) override;

    // The active browser, or null (logged when there are browsers).
    IMCBBrowser* GetActiveBrowser();
    void ChangeActiveBrowserIndex(uint64_t index);
    void ChangeActiveBrowserString(const std::string& name);

    const std::vector<IMCBBrowser*>& GetBrowsers() const { return mBrowsers; }
    const std::string& GetDefaultBrowserName() const { return mDefaultBrowserName; }

private:
    using TextSignal = boost::signals2::signal<void(const std::string&)>;
    // Runs the operation on the active browser, when there is one.
    void Forward(void (IMCBBrowser::*operation)());

    std::vector<IMCBBrowser*> mBrowsers;
    std::string mDefaultBrowserName;
    uint64_t mActiveIndex = 0;
    bool mHasActiveBrowser = false;
    std::unique_ptr<TextSignal> mItemNameChanged;
    std::unique_ptr<TextSignal> mParentItemNameChanged;
    std::unique_ptr<TextSignal> mFirstColumnItemNameChanged;
    std::unique_ptr<TextSignal> mItemPathChanged;
    std::unique_ptr<boost::signals2::signal<void(int)>> mActiveBrowserChanged;
};

}  // namespace Korvane::JuceKorvaneLib
