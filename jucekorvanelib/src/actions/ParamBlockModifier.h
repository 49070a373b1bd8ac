#pragma once
// The "param_block_modifier" action: a run of parameters seen as a row of
// blocks of the same shape (one block per slot, oscillator, ...) whose whole
// blocks can be reset, copied, cut-and-pasted and swapped through four
// slots. A block is declared by the name of its first parameter with the
// macro BLOCK_IDX in place of the block number; the distance between two
// blocks comes from the ids of the names of blocks 1 and 2.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

// The first id and the stride of a block pattern.
struct BlockPatternIds
{
    int32_t firstId = -1;
    int32_t size = 0;
};

// Resolves a "block-start-param" pattern for the block numbers c1 and c2
// (one character each) and gives the ids of the two names. The pattern must
// hold BLOCK_IDX exactly once and the build context must not define it;
// BLOCK_IDX is defined only while the names are resolved. With `checkFirst`,
// the parameter just before the second block must carry c1 where the
// pattern holds the macro (the pattern names the first parameter of its
// block). `actionTag` names the action in the "already defined" error.
BlockPatternIds ResolveBlockPattern(const std::string& pattern, SShared& shared, const std::string& title,
                                    const std::string& actionTag, char c1, char c2, bool checkFirst);
// The name of a parameter through a controller made for the moment.
std::string ParamNameOfId(SShared& shared, int32_t id);

class ParamBlockModifier : public ISmartComponentListener, public DeclarativeUI::IViewControlled, public Slots,
                           public Signals
{
public:
    struct ParamBlock
    {
        int32_t mFirstParamId = -1;
        int32_t mSize = 0;
        std::vector<int32_t> mCopyIgnore;
        std::vector<int32_t> mSwapIgnore;
    };
    using BlockList = std::vector<ParamBlock>;

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    ParamBlockModifier(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<int>& ids, std::vector<BlockList> lists);
    ~ParamBlockModifier() override = default;

    void UpdateViewFromModel(int) override {}

    void ResetBlock(int index);
    void PasteBlock(int source, int destination, bool cut);
    void SwapBlock(int left, int right);

    bool HasGroups() const { return mHasGroups; }
    int32_t GetMaxIndex() const { return mMaxIndex; }
    int32_t GetBlockSize() const { return mBlockSize; }
    const std::vector<BlockList>& GetBlockLists() const { return mBlockLists; }

protected:
    bool RegisterSignalImpl(const std::string& name) override;

private:
    using IViewControlled::RegisterSignalImpl;
    bool IndexAccepted(int index) const;
    // Both indexes accepted and different (logged otherwise).
    bool PairAccepted(int first, int second, const char* firstText, const char* secondText) const;
    int32_t CountOf(const ParamBlock& block) const { return mBlockSize != -1 ? mBlockSize : block.mSize; }
    // The list and the block number an operation index names.
    const BlockList& ListOf(int index) const { return mHasGroups ? mBlockLists[static_cast<std::size_t>(index)] : mBlockLists.front(); }
    int NumberOf(int index) const { return mHasGroups ? 0 : index; }
    void ResetParam(int32_t id);
    static void Emit(const std::unique_ptr<boost::signals2::signal<void()>>& signal);

    std::vector<BlockList> mBlockLists;
    bool mHasGroups = false;
    int32_t mMaxIndex = -1;
    int32_t mBlockSize = -1;
    std::unique_ptr<boost::signals2::signal<void()>> mBeforePaste;
    std::unique_ptr<boost::signals2::signal<void()>> mAfterPaste;
    std::unique_ptr<boost::signals2::signal<void()>> mBeforeSwap;
    std::unique_ptr<boost::signals2::signal<void()>> mAfterSwap;

    friend struct ParamBlockModifierBuilder;
};

}  // namespace Korvane::JuceKorvaneLib
