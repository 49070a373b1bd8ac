#pragma once
// The "param_block_selector" action: one set of widgets edits any one of
// several parallel blocks of parameters. A discrete selector parameter
// chooses the block; when it changes, every parameter of the target widgets
// and actions is rebound from the old block to the same parameter of the new
// one. Blocks are declared like those of the block modifier: the name of
// their first parameter with BLOCK_IDX in place of the block number.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class ParamBlockSelector : public ISmartComponentListener, public DeclarativeUI::IViewControlled, public Signals
{
public:
    struct Block
    {
        int32_t firstId = -1;
        int32_t size = 0;
    };
    struct Target
    {
        DeclarativeUI::IViewControlled* view = nullptr;
        // Per parameter index of the view: the block that holds it, or null.
        std::vector<const Block*> blockOf;
        std::vector<bool> inBlock;
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    ParamBlockSelector(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       int32_t selectorId, std::vector<Block> blocks, bool firstItemNone, bool ignoreOutside);
    ~ParamBlockSelector() override = default;

    void UpdateViewFromModel(int paramId) override;
    void onAllGUILoaded() override;
    void SelectBlock(int32_t index);

    // Adds a view whose parameters all lie in the blocks (or, with the
    // outside-range flag, may lie outside).
    void AddTarget(DeclarativeUI::IViewControlled* view, const std::string& targetName, SShared& shared);
    void SetMaxBlock(int32_t maxBlock) { mMaxBlock = maxBlock; }

    int32_t GetCurrentBlock() const { return mCurrentBlock; }
    int32_t GetSelectorId() const { return mSelectorId; }
    const std::vector<Block>& GetBlocks() const { return mBlocks; }
    const std::vector<Target>& GetTargets() const { return mTargets; }

private:
    std::string mTitle;
    int32_t mSelectorId;
    boost::signals2::signal<void(int)> mUpdating;
    boost::signals2::signal<void()> mUpdated;
    std::vector<Block> mBlocks;
    int32_t mCurrentBlock = 0;
    int32_t mMaxBlock = -1;
    bool mFirstItemNone = false;
    bool mIgnoreOutside = false;
    std::vector<Target> mTargets;
};

}  // namespace Korvane::JuceKorvaneLib
