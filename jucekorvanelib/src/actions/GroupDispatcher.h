#pragma once
// The "group_dispatcher" action: sorts nodes (one discrete parameter and the
// components that show it each) into up to four numbered groups. In edit
// mode a click on a node's component puts the node into the current group,
// or back into group 0 when it is already there; the components show their
// node's group by their border colour. Signals tell which groups are empty
// and which group a node changed to; slots clear groups.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class GroupDispatcher : public ISmartComponentListener,
                        public DeclarativeUI::IViewControlled,
                        public Signals,
                        public Slots
{
public:
    static constexpr int kMaxGroup = 4;

    struct GroupNode
    {
        int32_t mParamId = -1;
        std::vector<SmartComponent*> mComponents;
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    GroupDispatcher(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                    std::vector<GroupNode> nodes);
    ~GroupDispatcher() override;

    void onSmartComponentClicked(SmartComponent* component) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void UpdateViewFromModel(int paramId) override;

    // The group of a node: the discrete index of its parameter.
    int GetNodeGroup(std::size_t node);
    void RefreshAll();
    void RefreshEmptyness();
    void ClearGroup(int group);

    static uint32_t GroupColour(int group);
    static constexpr uint32_t kUngroupedEditColour = 0xffffffff;
    static constexpr uint32_t kUngroupedColour = 0xff5e5e62;

    const std::vector<GroupNode>& GetNodes() const { return mNodes; }
    const std::array<int32_t, kMaxGroup + 1>& GetGroupCounts() const { return mGroupCounts; }
    int32_t GetCurrentGroup() const { return mCurrentGroup; }
    bool IsEditMode() const { return mEditMode; }

private:
    void SetNodeGroup(std::size_t node, int group);
    void ShowNodeGroup(std::size_t node);
    void AddToCount(int group);

    std::vector<GroupNode> mNodes;
    std::array<int32_t, kMaxGroup + 1> mGroupCounts{};
    int32_t mCurrentGroup = 0;
    bool mEditMode = false;
    float mGroupedBorderThickness = -1.0f;
    float mUngroupedBorderThickness = 2.0f;

    boost::signals2::signal<void(int, int)> mGroupChanged;
    boost::signals2::signal<void(int)> mSelectGroup;
    boost::signals2::signal<void(int)> mGroupIsEmpty;
    boost::signals2::signal<void(int)> mGroupIsNonEmpty;
};

}  // namespace Korvane::JuceKorvaneLib
