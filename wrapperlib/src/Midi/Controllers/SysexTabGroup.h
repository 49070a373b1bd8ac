#pragma once
// A group of mutually exclusive tabs: each tab belongs to one screen button
// and shows a set of components while it is selected. Tabs are selected by
// their buttons and by the group's slots ("Prev", "Next", "SetActive",
// "Reset", "SetActive_<control>" and "SetActive_<title>").
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "wrapperlib/Midi/Controllers/ISysexAction.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::WrapperLib {

class SysexButton;
class SysexComponent;

class SysexTabGroup : public ISysexAction
{
public:
    static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

    explicit SysexTabGroup(std::string name);
    ~SysexTabGroup() override;

    // "all-off-idx", then the "default" and "controller" children.
    void SetAttributes(const XmlNode* element, SysexShared& shared);
    void SetState(uint64_t index, bool resetAll, bool display);
    // Selects the default tab and switches every other one off.
    void InitAfterBuild(SysexShared& shared) override;

    uint64_t GetCurrentIndex() const { return mCurrent; }
    uint64_t GetDefaultIndex() const { return mDefault; }
    size_t GetTabCount() const { return mTabButtons.size(); }

private:
    struct Tab
    {
        std::set<SysexComponent*> components;
        std::unique_ptr<boost::signals2::signal<void(int)>> activated;
    };

    void ParseControllerChild(const XmlNode* element, SysexShared& shared);
    Tab* TabAt(uint64_t index);
    // Clears or sets a component's visible flag and refreshes it when its
    // parent shows.
    static void SetShown(SysexComponent* component, bool shown);

    std::vector<SysexButton*> mTabButtons;
    std::map<SysexButton*, Tab> mTabs;
    uint64_t mCurrent = kNone;
    uint64_t mDefault = 0;
    uint64_t mAllOff = kNone;
    boost::signals2::signal<void(int)> mStateChanged;
};

} // namespace Korvane::WrapperLib
