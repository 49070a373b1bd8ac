/*
 * Builds an action from XML that treats parameter ids as blocks of equal shape and resets, copies,
 * cuts or swaps whole blocks by index. Create gathers block patterns and ignore lists in one pass
 * over the children and groups in a second, since a group is made by shifting finished blocks. At
 * run time each operation checks its indexes, picks a block list and a block number, and computes
 * ids as first id + number * stride + k. With two or more groups the index picks the list and the
 * number is 0; otherwise one list serves and the index is the number.
 */
#include "jucekorvanelib/actions/ParamBlockModifier.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StlUtils.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::AttributeText;
using DeclarativeUI::ForEachMacroItem;
using DeclarativeUI::NodeNameOf;

namespace {

constexpr const char* kParamBlockModifierSource = "jucekorvanelib/src/actions/ParamBlockModifier";
constexpr const char* kMacro = "BLOCK_IDX";

// Defines BLOCK_IDX for as long as it lives.
class BlockMacroScope
{
public:
    explicit BlockMacroScope(SShared& shared) : mShared(shared) {}
    // Also runs when name resolution throws, so the macro does not stay behind in the shared
    // constants. It restores no earlier value, which is why ResolveBlockPattern refuses to start
    // when BLOCK_IDX is already defined.
    ~BlockMacroScope() { mShared.mStringConstants.erase(kMacro); }
    BlockMacroScope(const BlockMacroScope&) = delete;
    BlockMacroScope& operator=(const BlockMacroScope&) = delete;
    void Set(const std::string& value) { mShared.mStringConstants[kMacro] = value; }

private:
    SShared& mShared;
};

// Pieces between commas: a trailing comma adds no empty piece, a leading
// comma or two commas in a row do.
std::vector<std::string> SplitPatterns(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    // For "A,B," start goes 0, 2, 4 and stops at the end of the text. An empty piece is not
    // dropped here: it fails later in ResolveBlockPattern because it holds no BLOCK_IDX.
    while (start < text.size()) {
        const std::size_t comma = text.find(',', start);
        if (comma == std::string::npos) {
            out.push_back(text.substr(start));
            break;
        }
        out.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// The children of the element: through the control-element expansion,
// except when it holds "group" children, which that expansion takes as
// replacement targets: those elements are read as they stand.
void VisitChildren(const XmlNode* node, SShared& shared, const DeclarativeUI::NodeCallback& callback)
{
    const auto children = DeclarativeUI::ElementChildren(node);
    if (std::none_of(children.begin(), children.end(), [](const XmlNode* c) { return NodeNameOf(c) == "group"; })) {
        ForEachMacroItem(node, shared, callback, 0);
        return;
    }
    for (const XmlNode* child : children)
        callback(child);
}

// The view points into the string, so the string must outlive the view.
DeclarativeUI::DataView ViewOf(const std::string& bytes)
{
    return {reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size())};
}

}  // namespace

std::string ParamNameOfId(SShared& shared, int32_t id)
{
    if (shared.mControllerGenerator == nullptr)
        return {};
    std::unique_ptr<DeclarativeUI::IParameterController> controller(
        shared.mControllerGenerator->CreateParameterController(id, nullptr, nullptr));
    return controller ? controller->GetName() : std::string();
}

BlockPatternIds ResolveBlockPattern(const std::string& pattern, SShared& shared, const std::string& title,
                                    const std::string& actionTag, char c1, char c2, bool checkFirst)
{
    const std::size_t first = pattern.find(kMacro);
    if (first == std::string::npos)
        throw CException(title + ": block-start-param attribute MUST contain the BLOCK_IDX macro. It's required to "
                                 "compute the block size.",
                         kParamBlockModifierSource, __LINE__);
    if (pattern.find(kMacro, first + 1) != std::string::npos)
        throw CException(title + ": block-start-param attribute must contain the BLOCK_IDX macro ONLY ONCE.", kParamBlockModifierSource,
                         __LINE__);
    if (shared.mStringConstants.count(kMacro) != 0)
        throw CException(title + ": macro BLOCK_IDX is already defined. Can't use " + actionTag + " :(", kParamBlockModifierSource,
                         __LINE__);
    std::string name1;
    std::string name2;
    {
        BlockMacroScope macro(shared);
        // Only the macro differs between the two names, so the distance between their ids is the
        // stride. If '1' gives id 100 and '2' gives id 120, the result is first id 100 and size
        // 20.
        macro.Set(std::string(1, c1));
        name1 = shared.ResolveText(pattern, shared.mStringConstants);
        macro.Set(std::string(1, c2));
        name2 = shared.ResolveText(pattern, shared.mStringConstants);
    }
    // Resolved after the scope has ended, because the check below needs the macro text still in
    // place to find its position. The same position in a real name holds the block character.
    const std::string name0 = shared.ResolveTextValue(pattern, shared.mStringConstants);
    const int32_t id1 = shared.GetParamIdFromName(name1, title);
    const int32_t id2 = shared.GetParamIdFromName(name2, title);
    // Equal ids are refused too, so the returned stride is never 0.
    if (static_cast<uint32_t>(id1) >= static_cast<uint32_t>(id2))
        throw CException(title + ": bad parameter. '" + name1 + "' is greater than '" + name2 + "'", kParamBlockModifierSource, __LINE__);
    if (checkFirst) {
        // If the pattern names the first parameter, the id before block 2 is the last one of block
        // 1 and still carries c1. With blocks at 100-119 and 120-139, a pattern for id 100 looks
        // at 119 and passes; one for id 101 looks at 120, finds c2 and throws.
        const std::string before = ParamNameOfId(shared, id2 - 1);
        const std::string key = shared.mUseConstantReferences ? "${BLOCK_IDX}" : kMacro;
        const std::size_t pos = name0.find(key);
        if (pos == std::string::npos || pos >= before.size() || before[pos] != c1)
            throw CException(title + ": block-start-param '" + pattern +
                                 "' is not the first param of the block. There's at least one parameter before: '" +
                                 ParamNameOfId(shared, id1 - 1) + "'",
                             kParamBlockModifierSource, __LINE__);
    }
    return {id1, id2 - id1};
}

// ------------------------------------------------------------------ creation

struct ParamBlockModifierBuilder
{
    ParamBlockModifierBuilder(const XmlNode* n, const std::string& t, SShared& s) : node(n), title(t), shared(s) {}
    const XmlNode* node;
    const std::string& title;
    SShared& shared;
    const XmlNode* style = nullptr;
    int32_t startValue = 1;
    bool alphabetical = false;
    bool hasBlockSize = false;
    // Runs in step with patterns: entry i of both belongs to the same declared block, and
    // ReadIgnoreList relies on that.
    std::vector<ParamBlockModifier::ParamBlock> blocks;
    std::vector<std::string> patterns;

    char FirstChar() const { return alphabetical ? 'A' : static_cast<char>('0' + startValue); }
    // The name check handles one character per block number. A start value of 8 gives '8' and '9';
    // 9 would give ':' here, hence the limit in Create. Alphabetical blocks use A and B whatever
    // the start value.
    char SecondChar() const { return alphabetical ? 'B' : static_cast<char>('0' + startValue + 1); }

    void AddBlock(const std::string& pattern)
    {
        // A given block-size turns the first-parameter check off, so a pattern may then start
        // inside a larger block. Create must therefore look up block-size before it adds blocks.
        const BlockPatternIds ids =
            ResolveBlockPattern(pattern, shared, title, "param_block_modifier", FirstChar(), SecondChar(), !hasBlockSize);
        blocks.push_back({ids.firstId, ids.size, {}, {}});
        patterns.push_back(pattern);
    }

    void ReadIgnoreList(const XmlNode* child, bool copy)
    {
        const XmlAttribute* a = child->first_attribute("block-start-param");
        if (a == nullptr)
            throw CException("Attribute (block-start-param) required not defined", kParamBlockModifierSource, __LINE__);
        const std::string value = shared.ResolveTextValue(AttributeText(a), shared.mStringConstants);
        // Looks for the pattern text as declared, so a block child must come before the ignore
        // list that refers to it. With equal patterns the first one gets the list.
        const auto it = std::find(patterns.begin(), patterns.end(), value);
        if (it == patterns.end())
            throw CException(value + " is not a valid param name", kParamBlockModifierSource, __LINE__);
        ParamBlockModifier::ParamBlock& block = blocks[static_cast<std::size_t>(it - patterns.begin())];
        std::vector<int32_t>& list = copy ? block.mCopyIgnore : block.mSwapIgnore;
        {
            BlockMacroScope macro(shared);
            macro.Set(std::to_string(startValue));
            for (const XmlNode* p : DeclarativeUI::ElementChildren(child)) {
                if (NodeNameOf(p) != "multiple_params")
                    continue;
                const std::string name = shared.GetRequiredAttribute("param", p, nullptr, "");
                list.push_back(shared.GetParamIdFromName(name, title));
            }
        }
        if (list.empty())
            throw CException("No parameters found to add to the list of parameters to ignore", kParamBlockModifierSource, __LINE__);
        // The operations use std::binary_search, which needs sorted ids. Several elements for one
        // block add to the same list, so it is sorted again each time.
        std::sort(list.begin(), list.end());
    }

    ParamBlockModifier::BlockList ReadGroup(const XmlNode* group)
    {
        ParamBlockModifier::BlockList list;
        for (std::size_t n = 1;; ++n) {
            const std::string attribute = "first-param-block-" + std::to_string(n);
            const XmlAttribute* a = FindAttribute(attribute, group, style);
            // The first missing or empty attribute ends the group, so the numbers must run from 1
            // without a gap: after 1 and 2, a 4 with no 3 is not read.
            if (a == nullptr)
                break;
            const std::string name = shared.ResolveText(AttributeText(a), shared.mStringConstants);
            if (name.empty())
                break;
            // A group names one first parameter per declared block, no more.
            if (n > blocks.size())
                throw CException(title + ": group attribute " + attribute + " has no declared block (" +
                                     std::to_string(blocks.size()) + " declared).",
                                 kParamBlockModifierSource, __LINE__);
            const int32_t g = shared.GetParamIdFromName(name, title);
            // The stride is kept and only the ids move. With a declared first id 100, an ignored
            // id 103 and a group that starts at 240, the offset is 140 and the ignored id becomes
            // 243. Adding the same offset to all ids keeps the lists sorted.
            ParamBlockModifier::ParamBlock copy = blocks[n - 1];
            const int32_t offset = g - copy.mFirstParamId;
            for (int32_t& id : copy.mCopyIgnore)
                id += offset;
            for (int32_t& id : copy.mSwapIgnore)
                id += offset;
            copy.mFirstParamId = g;
            list.push_back(std::move(copy));
        }
        return list;
    }
};

ISmartComponentListener* ParamBlockModifier::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    ParamBlockModifierBuilder b(node, title, shared);
    if (node->first_attribute("predefined-style") != nullptr)
        b.style = shared.GetStyle(node);
    b.startValue = static_cast<int32_t>(Actions::OwnNumber(node, "start-value", shared).value_or(1.0));
    b.alphabetical = Actions::OwnBool(node, "use-alphabetical-index", false, shared);
    if (b.startValue < 0)
        throw CException(title + ": invalid start value.", kParamBlockModifierSource, __LINE__);
    if (!b.alphabetical && b.startValue > 8)
        throw CException(title + ": can't have a start value greater than 8 (the code needs to be changed).", kParamBlockModifierSource,
                         __LINE__);
    const XmlAttribute* blockSizeAttribute = FindAttribute("block-size", node, b.style);
    b.hasBlockSize = blockSizeAttribute != nullptr;

    // These blocks come before those of the block children, and this order is the one that
    // first-param-block-N counts.
    for (const XmlAttribute* a = node->first_attribute("block-start-param"); a != nullptr;
         a = a->next_attribute("block-start-param"))
        for (const std::string& piece : SplitPatterns(AttributeText(a)))
            b.AddBlock(piece);
    VisitChildren(
        node, shared,
        [&](const XmlNode* child) {
            const std::string name = NodeNameOf(child);
            if (name == "block") {
                const XmlAttribute* a = child->first_attribute("block-start-param");
                if (a == nullptr)
                    throw CException(title + ": Attribute (block-start-param) required not defined", kParamBlockModifierSource, __LINE__);
                b.AddBlock(AttributeText(a));
            } else if (name == "copy_ignore" || name == "swap_ignore") {
                b.ReadIgnoreList(child, name == "copy_ignore");
            }
        });
    if (b.blocks.empty())
        throw CException(title + ": param_block_modifier needs at least one block-start-param attribute.", kParamBlockModifierSource,
                         __LINE__);

    const auto maxBlock = Actions::OwnNumber(node, "max-block", shared);
    if (!maxBlock)
        throw CException(title + ": Attribute (max-block) required not defined", kParamBlockModifierSource, __LINE__);
    const int32_t maxBlocks = static_cast<int32_t>(*maxBlock);
    // -1 stands for no block-size, and each block then counts its full stride. Otherwise the size
    // sets only how many ids are handled, not the distance between blocks: stride 20 and size 12
    // leave the last 8 ids of each block alone.
    int32_t blockSize = -1;
    if (blockSizeAttribute != nullptr)
        blockSize = static_cast<int32_t>(
            std::trunc(ArithmeticExpression::Evaluate(AttributeText(blockSizeAttribute), shared.mNumericConstants)));

    std::vector<BlockList> lists;
    // Needs its own pass: ReadGroup copies blocks with their ignore lists, so a group placed
    // before a copy_ignore element still gets the complete list.
    VisitChildren(node, shared, [&](const XmlNode* child) {
        if (NodeNameOf(child) == "group")
            lists.push_back(b.ReadGroup(child));
    });
    // Without groups the declared blocks are the only list. One group alone also gives a single
    // list, which then acts as a row: the index moves by the stride from that group's first ids.
    if (lists.empty())
        lists.push_back(b.blocks);
    // Every index that passes the index test must have its group.
    if (lists.size() > 1 && maxBlocks > static_cast<int32_t>(lists.size()))
        throw CException(title + ": max-block (" + std::to_string(maxBlocks) + ") is greater than the number of groups (" +
                             std::to_string(lists.size()) + ").",
                         kParamBlockModifierSource, __LINE__);
    // Group blocks keep the declared strides, so checking the declared blocks covers them as well.
    // Compared as unsigned, a negative size other than -1 becomes a huge number and throws.
    if (blockSize != -1)
        for (const ParamBlock& block : b.blocks)
            if (static_cast<uint32_t>(block.mSize) < static_cast<uint32_t>(blockSize))
                throw CException(title + ": param_block_modifier block-size is greater than the size of the block",
                                 kParamBlockModifierSource, __LINE__);

    std::vector<int> ids;
    auto count = [&](const ParamBlock& block) { return blockSize != -1 ? blockSize : block.mSize; };
    if (lists.size() > 1) {
        for (const BlockList& list : lists)
            for (const ParamBlock& block : list)
                for (int32_t k = 0; k < count(block); ++k)
                    ids.push_back(block.mFirstParamId + k);
    } else {
        // Uses the same arithmetic as the operations. First id 100, stride 20, size 12 and
        // max-block 3 yield 100-111, 120-131 and 140-151.
        for (const ParamBlock& block : lists.front())
            for (int32_t i = 0; i < maxBlocks; ++i)
                for (int32_t k = 0; k < count(block); ++k)
                    ids.push_back(block.mFirstParamId + i * block.mSize + k);
    }
    auto* action = new ParamBlockModifier(title, shared.mControllerGenerator, ids, std::move(lists));
    // The greatest index is one less than the count. With max-block 0 or less it stays -1, and
    // IndexAccepted refuses every index.
    if (maxBlocks > 0)
        action->mMaxIndex = maxBlocks - 1;
    action->mBlockSize = blockSize;
    return action;
}

ParamBlockModifier::ParamBlockModifier(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                       const std::vector<int>& ids, std::vector<BlockList> lists)
    : ISmartComponentListener(title), IViewControlled(generator, ids, nullptr), mBlockLists(std::move(lists))
{
    // Read from the member, since the parameter has been moved from by now.
    mHasGroups = mBlockLists.size() > 1;
    RegisterSlot<void(int)>("ResetBlock", [this](int i) { ResetBlock(i); });
    RegisterSlot<void(int, int)>("CopyPasteBlock", [this](int s, int d) { PasteBlock(s, d, false); });
    RegisterSlot<void(int, int)>("CutPasteBlock", [this](int s, int d) { PasteBlock(s, d, true); });
    RegisterSlot<void(int, int)>("SwapBlock", [this](int l, int r) { SwapBlock(l, r); });
}

bool ParamBlockModifier::RegisterSignalImpl(const std::string& name)
{
    // A signal exists only once its name has been asked for here; the others stay null and Emit
    // skips them.
    std::unique_ptr<boost::signals2::signal<void()>>* target = nullptr;
    if (name == "BeforePaste")
        target = &mBeforePaste;
    else if (name == "AfterPaste")
        target = &mAfterPaste;
    else if (name == "BeforeSwap")
        target = &mBeforeSwap;
    else if (name == "AfterSwap")
        target = &mAfterSwap;
    if (target == nullptr)
        return false;
    *target = std::make_unique<boost::signals2::signal<void()>>();
    RegisterSignal<void()>(name, target->get());
    return true;
}

void ParamBlockModifier::Emit(const std::unique_ptr<boost::signals2::signal<void()>>& signal)
{
    if (signal)
        (*signal)();
}

bool ParamBlockModifier::IndexAccepted(int index) const
{
    // Paste and swap come here too through PairAccepted, so the reset wording in the log does not
    // tell which operation was called.
    if (index > mMaxIndex || index < 0) {
        CLog::Log("gui", kLogError, "Trying to reset slot: ", index, " whereas mMaxIndex=", mMaxIndex);
        return false;
    }
    return true;
}

bool ParamBlockModifier::PairAccepted(int first, int second, const char* firstText, const char* secondText) const
{
    if (!IndexAccepted(first) || !IndexAccepted(second))
        return false;
    // Equal indexes must stop here: a cut would otherwise write the block onto itself and then
    // reset it.
    if (first == second) {
        CLog::Log("gui", kLogError, firstText, first, secondText, second);
        return false;
    }
    return true;
}

void ParamBlockModifier::ResetParam(int32_t id)
{
    DeclarativeUI::IParameterController* c = GetParameterController(id);
    // A parameter that is not resetable keeps its value, even as the source of a cut. Data
    // parameters are given an empty view instead of a default value.
    if (!c->IsResetable())
        return;
    if (c->IsData())
        c->SetDataFromGui(DeclarativeUI::DataView{}, true);
    else
        c->SetValueFromGui(c->GetDefaultValue(), true);
}

void ParamBlockModifier::ResetBlock(int index)
{
    if (!IndexAccepted(index))
        return;
    // Ignore lists play no part in a reset. For index 2, first id 100 and stride 20, the ids start
    // at 140; with groups the number is 0 and list 2 supplies its own first ids.
    const int number = NumberOf(index);
    for (const ParamBlock& block : ListOf(index))
        for (int32_t k = 0; k < CountOf(block); ++k)
            ResetParam(block.mFirstParamId + number * block.mSize + k);
}

void ParamBlockModifier::PasteBlock(int source, int destination, bool cut)
{
    if (!PairAccepted(source, destination, "inSrcIdx: ", "must be different than inDestIdx:"))
        return;
    // Comes after the index checks, so a refused call sends no signal. A cut sends neither
    // BeforePaste nor AfterPaste.
    if (!cut)
        Emit(mBeforePaste);
    const BlockList& from = ListOf(source);
    const BlockList& to = ListOf(destination);
    const int src = NumberOf(source);
    const int dest = NumberOf(destination);
    // Groups can differ in length when one names fewer first parameters; blocks without a partner
    // are left alone.
    for (std::size_t b = 0; b < std::min(from.size(), to.size()); ++b) {
        const ParamBlock& s = from[b];
        const ParamBlock& d = to[b];
        for (int32_t k = 0; k < CountOf(s); ++k) {
            const int32_t l = s.mFirstParamId + src * s.mSize + k;
            // The block shift is taken off before the lookup. With first id 100, stride 20 and
            // source 2, id 143 is looked up as 103. With groups src is 0 and the list already
            // holds that group's ids.
            if (!std::binary_search(s.mCopyIgnore.begin(), s.mCopyIgnore.end(), l - src * s.mSize)) {
                DeclarativeUI::IParameterController* sc = GetParameterController(l);
                DeclarativeUI::IParameterController* dc = GetParameterController(d.mFirstParamId + dest * d.mSize + k);
                if (sc->IsData()) {
                    const std::string bytes = Actions::BytesOf(sc->GetData());
                    dc->SetDataFromGui(ViewOf(bytes), true);
                } else {
                    dc->SetValueFromGui(sc->GetValue(), true);
                }
            }
            // Stands outside the ignore test, so a cut also resets ids that were not copied. It
            // must follow the copy, which reads the same source.
            if (cut)
                ResetParam(l);
        }
    }
    if (!cut)
        Emit(mAfterPaste);
}

void ParamBlockModifier::SwapBlock(int left, int right)
{
    if (!PairAccepted(left, right, "inLIdx: ", "must be different than inRIdx:"))
        return;
    Emit(mBeforeSwap);
    const BlockList& ls = ListOf(left);
    const BlockList& rs = ListOf(right);
    const int l = NumberOf(left);
    const int r = NumberOf(right);
    for (std::size_t b = 0; b < std::min(ls.size(), rs.size()); ++b) {
        const ParamBlock& lb = ls[b];
        const ParamBlock& rb = rs[b];
        // Both sides are read before anything is written, or the first write would destroy a value
        // the other side still needs. Each pair holds the id to write and the content from the
        // opposite block.
        std::vector<std::pair<int32_t, float>> values;
        std::vector<std::pair<int32_t, std::string>> blocks;
        for (int32_t k = 0; k < CountOf(lb); ++k) {
            const int32_t h = lb.mFirstParamId + l * lb.mSize + k;
            // The left stride serves both sides: without groups lb and rb are the same block, and
            // with groups r is 0. Swapping 0 and 2 with first id 100, stride 20 and k = 3 pairs
            // 103 with 143.
            const int32_t m = rb.mFirstParamId + r * lb.mSize + k;
            // An ignored id leaves both sides untouched, and the list of the left block decides.
            if (std::binary_search(lb.mSwapIgnore.begin(), lb.mSwapIgnore.end(), h - l * lb.mSize))
                continue;
            DeclarativeUI::IParameterController* hc = GetParameterController(h);
            DeclarativeUI::IParameterController* mc = GetParameterController(m);
            if (hc->IsData()) {
                blocks.emplace_back(m, Actions::BytesOf(hc->GetData()));
                blocks.emplace_back(h, Actions::BytesOf(mc->GetData()));
            } else {
                values.emplace_back(m, hc->GetValue());
                values.emplace_back(h, mc->GetValue());
            }
        }
        for (const auto& [id, value] : values)
            GetParameterController(id)->SetValueFromGui(value, false);
        for (const auto& [id, bytes] : blocks)
            GetParameterController(id)->SetDataFromGui(ViewOf(bytes), false);
    }
    Emit(mAfterSwap);
}

}  // namespace Korvane::JuceKorvaneLib
