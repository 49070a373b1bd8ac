/*
 * Copies blocks of parameters into a clipboard and writes them back to other blocks. Create
 * expands the short list from the XML into one flat id list, which ParamAt later indexes by block
 * and offset. The copy methods fill the clipboard from the front and count entries in mNbCopied;
 * the paste methods divide that count by the block size to learn how many blocks they hold.
 * PasteFirst and PasteLast put a series of pastes between the start and end of an undo
 * transaction.
 */
#include "jucekorvanelib/actions/ParamCopier.h"

#include <algorithm>
#include <cstring>

#include "jucekorvanelib/actions/ActionParamList.h"
#include "jucekorvanelib/Utils/IUndoSystem.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::IParameterController;

namespace {

constexpr const char* kParamCopierSource = "Korvane::JuceKorvaneLib::ParamCopier::Create";

// The text with its first "@" replaced by the number.
std::string WithNumber(std::string text, int64_t number)
{
    const std::size_t at = text.find('@');
    // Text without "@" comes back unchanged, so a transaction name need not hold a number.
    if (at != std::string::npos)
        text.replace(at, 1, std::to_string(number));
    return text;
}

bool IsOne(const XmlNode* node, const char* name)
{
    // Just the exact text "1" switches an option on; a missing attribute or "true" counts as off.
    const auto value = Actions::OwnValue(node, name);
    return value && *value == "1";
}

}  // namespace

// Builds the action from the selectors, the first and last id of block 0, and the destination, in
// that order. The caller receives a raw pointer to a new object.
ISmartComponentListener* ParamCopier::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::vector<int> list = Actions::ReadParamAttributes(node, shared, title).List();
    Settings settings;
    settings.nbSelectors = Actions::PlainInt(Actions::OwnValue(node, "selectors_count").value_or("0"));
    const int32_t jump = Actions::PlainInt(Actions::OwnValue(node, "jump").value_or("0"));
    // The three ids beyond the selectors are first, last and destination. The negative check comes
    // first because the cast would turn a negative count into a huge one.
    if (settings.nbSelectors < 0 || list.size() != static_cast<std::size_t>(settings.nbSelectors) + 3)
        throw CException("[ParamCopier] invalid number of parameters :" + std::to_string(list.size()), kParamCopierSource, 231);
    settings.isData = IsOne(node, "is_data");
    settings.copyAsReset = IsOne(node, "reset");
    settings.pasteInSelected = IsOne(node, "paste-in-selected");
    settings.notEmpty = IsOne(node, "not-empty");
    settings.transactionName = Actions::OwnValue(node, "transaction_name").value_or("");

    const int32_t s = settings.nbSelectors;
    const int32_t first = list[static_cast<std::size_t>(s)];
    const int32_t last = list[static_cast<std::size_t>(s) + 1];
    const int32_t n = std::max(last - first + 1, 0);
    settings.nbParamsPerBlock = n;
    std::vector<int> ids(list.begin(), list.begin() + s);
    // Blocks lie n + jump ids apart. With s = 2, first = 10, last = 12 and jump = 1, n is 3 and
    // the blocks are 10 to 12 and 14 to 16. Jump skips ids between blocks and leaves no gap in the
    // flat list.
    for (int32_t j = 0; j < s; ++j)
        for (int32_t k = 0; k < n; ++k)
            ids.push_back(first + j * (n + jump) + k);
    ids.push_back(list.back());
    return new ParamCopier(title, shared.mControllerGenerator, ids, std::move(settings), shared.mUndoSystem);
}

// Publishes the signals and slots and allocates the clipboard once, with room for every block. The
// undo system is kept as a raw pointer and may be null, in which case pastes run without a
// transaction.
ParamCopier::ParamCopier(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<int>& ids, Settings settings, IUndoSystem* undo)
    : IViewControlled(generator, ids, nullptr),
      ISmartComponentListener(title),
      mIsData(settings.isData),
      mCopyAsReset(settings.copyAsReset),
      mNbSelectors(settings.nbSelectors),
      mNbParamsPerBlock(settings.nbParamsPerBlock),
      mTransactionName(std::move(settings.transactionName)),
      mPasteInSelected(settings.pasteInSelected),
      mNotEmpty(settings.notEmpty),
      mParamIds(ids),
      mUndo(undo)
{
    RegisterSignal<void(int)>("CopySignal", &mCopySignal);
    RegisterSignal<void(int)>("PasteSignal", &mPasteSignal);
    RegisterSignal<void()>("CopySignalVoid", &mCopySignalVoid);
    RegisterSignal<void()>("PasteSignalVoid", &mPasteSignalVoid);
    RegisterSlot<void()>("Copy", [this] { CopySelected(mCopyAsReset); });
    RegisterSlot<void()>("CopyAsReset", [this] { CopySelected(true); });
    RegisterSlot<void()>("Paste", [this] { PasteToDestination(); });
    RegisterSlot<void()>("PasteFirst", [this] { PasteFirst(); });
    RegisterSlot<void()>("PasteLast", [this] { PasteLast(); });
    // CopyAtIndex appends at mNbCopied, so the slot resets the count to make this block replace
    // the earlier clipboard content.
    RegisterSlot<void(int)>("CopyAtIndex", [this](int block) {
        mNbCopied = 0;
        CopyAtIndex(block, mCopyAsReset, true);
    });
    RegisterSlot<void(int)>("CopyAtIndexAsReset", [this](int block) {
        mNbCopied = 0;
        CopyAtIndex(block, true, true);
    });
    RegisterSlot<void(int)>("PasteAtIndex", [this](int block) { PasteAt(block, true); });
    const std::size_t entries =
        static_cast<std::size_t>(mNbSelectors) * static_cast<std::size_t>(mNbParamsPerBlock);
    // Only the clipboard for the chosen kind is allocated. Data buffers get their full size here,
    // so copying needs no further allocation.
    if (mIsData)
        mDataClipboard.assign(entries, DataEntry{std::vector<uint8_t>(kDataBufferSize, 0), 0});
    else
        mValueClipboard.assign(entries, 0.0f);
}

bool ParamCopier::BlockInRange(int32_t block, const char* operation) const
{
    if (block >= 0 && block < mNbSelectors)
        return true;
    CLog::Log("gui", kLogError, "[Param Copier] ", GetListenerName(), ": ", operation, " block ", block,
              " is outside 0 .. ", mNbSelectors - 1);
    return false;
}

// Appends one block to the clipboard and returns false at the first parameter that can't be
// copied. The copy signals are sent after the whole block succeeded. With `notify` false the
// caller sends the void signal itself, as CopySelected does.
bool ParamCopier::CopyAtIndex(int32_t block, bool asReset, bool notify)
{
    if (!BlockInRange(block, "copy of"))
        return false;
    const int32_t n = mNbParamsPerBlock;
    for (int32_t k = 0; k < n; ++k) {
        // CopySelected fills at most every block once, so the clipboard has room.
        if (static_cast<std::size_t>(mNbCopied) >=
            (mIsData ? mDataClipboard.size() : mValueClipboard.size()))
            return false;
        IParameterController* c = GetParameterController(ParamAt(block, k));
        if (mIsData) {
            // All parameters must match the kind the action was set up for, since only that
            // clipboard has entries.
            if (!c->IsData())
                return false;
            const DeclarativeUI::DataView data = c->GetData();
            const int32_t length = data.data != nullptr ? std::max(data.size, 0) : 0;
            // This limit lies below kDataBufferSize, so the memcpy below stays inside the buffer.
            if (length > kMaxDataSize) {
                CLog::LogWithLocation(__FILE__, 121, __func__, "parameters", kLogError,
                                      "[Param Copier] : param data is bigger than max allowed : ", length);
                return false;
            }
            DataEntry& entry = mDataClipboard[static_cast<std::size_t>(mNbCopied)];
            if (length > 0)
                std::memcpy(entry.buffer.data(), data.data, static_cast<std::size_t>(length));
            entry.length = length;
        } else {
            if (c->IsData())
                return false;
            // A reset copy stores the default value in place of the current one; a parameter that
            // isn't resetable still gives its current value.
            mValueClipboard[static_cast<std::size_t>(mNbCopied)] =
                asReset && c->IsResetable() ? c->GetDefaultValue() : c->GetValue();
        }
        ++mNbCopied;
    }
    mCopySignal(block);
    if (notify)
        mCopySignalVoid();
    return true;
}

// Starts a new clipboard and adds the blocks whose selector is exactly 1, in ascending order. Gaps
// between them are lost: selecting blocks 0 and 3 stores them side by side. The void signal goes
// out once at the end, even if nothing was selected.
void ParamCopier::CopySelected(bool asReset)
{
    mNbCopied = 0;
    for (int32_t i = 0; i < mNbSelectors; ++i)
        if (GetParameterController(mParamIds[static_cast<std::size_t>(i)])->GetValue() == 1.0f)
            CopyAtIndex(i, asReset, false);
    mCopySignalVoid();
}

// Writes the clipboard to the blocks from `destination` on, or, in paste-in-selected mode, to the
// marked blocks. Only complete blocks count: 7 entries with n = 3 make 2. With 4 blocks,
// destination 2 and 3 copied, blocks 2 and 3 receive sources 0 and 1, and the third has no target.
void ParamCopier::PasteAt(int32_t destination, bool notify)
{
    const int32_t n = mNbParamsPerBlock;
    // Before a whole block was copied nothing is pasted (not even into the
    // selected blocks), but the paste is still reported.
    const int32_t copied = n > 0 ? mNbCopied / n : 0;
    for (int32_t i = 0; copied > 0 && i < mNbSelectors; ++i) {
        int32_t source = 0;
        // In this mode `source` stays 0, so each marked block receives the first copied block and
        // `destination` is ignored.
        if (mPasteInSelected) {
            if (GetParameterController(mParamIds[static_cast<std::size_t>(i)])->GetValue() == 0.0f)
                continue;
        } else {
            if (i < destination)
                continue;
            if (i >= destination + copied)
                break;
            source = i - destination;
        }
        for (int32_t k = 0; k < n; ++k) {
            const int32_t target = ParamAt(i, k);
            const std::size_t entry = static_cast<std::size_t>(source * n + k);
            if (mIsData) {
                const DataEntry& data = mDataClipboard[entry];
                GetParameterController(target)->SetDataFromGui({data.buffer.data(), data.length}, true);
            } else {
                SetParamValue(target, mValueClipboard[entry], true);
            }
        }
        // Sent per block, after all its parameters are written, so a listener sees the finished
        // block.
        mPasteSignal(i);
    }
    if (notify)
        mPasteSignalVoid();
}

int32_t ParamCopier::DestinationIndex()
{
    IParameterController* c = GetParameterController(mParamIds.back());
    return c->GetValueIndex();
}

void ParamCopier::PasteToDestination()
{
    // Unlike PasteAt, which still reports an empty paste, this path sends no signal when less than
    // one block was copied.
    if (mNbParamsPerBlock <= 0 || mNbCopied < mNbParamsPerBlock)
        return;
    // Without not-empty, index 0 of the destination parameter stands before the first block, so
    // index 3 means block 2. With not-empty the index is the block number itself.
    const int32_t d = DestinationIndex() - (mNotEmpty ? 0 : 1);
    PasteAt(d, false);
    mPasteSignalVoid();
}

void ParamCopier::PasteFirst()
{
    // Repeated calls before PasteLast stay inside the one open transaction.
    if (mUndo != nullptr && !mTransactionOpen) {
        // The number put in for "@" is the destination block counted from 1: block 2 is index 3
        // without not-empty and index 2 with it, and both give 3.
        const std::string name =
            mTransactionName.empty()
                ? GetListenerName()
                : WithNumber(mTransactionName, DestinationIndex() + (mNotEmpty ? 1 : 0));
        mUndo->BeginTransaction(name, true);
        mTransactionOpen = true;
    }
    PasteToDestination();
}

// The last paste runs before the transaction ends so that it belongs to it. Without an earlier
// PasteFirst this is a plain paste.
void ParamCopier::PasteLast()
{
    PasteToDestination();
    if (mUndo != nullptr && mTransactionOpen) {
        mUndo->EndTransaction(false);
        mTransactionOpen = false;
    }
}

}  // namespace Korvane::JuceKorvaneLib
