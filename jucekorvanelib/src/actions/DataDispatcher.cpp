/*
 * Moves values between one source parameter and its destinations. Create turns the node into a
 * block list plus check flags, and the constructor binds the source and the destinations by id.
 * UpdateViewFromModel then routes each change: a source change is cut into pieces or forwarded as
 * a single value, a destination change may rebuild the source data. Both block directions walk
 * mBlocks in the same order with a running offset, so the list is the byte layout of the data.
 * mBusy is held along each route, so a write that notifies this object during the route starts no
 * second one.
 */
#include "jucekorvanelib/actions/DataDispatcher.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kDataDispatcherSource = "jucekorvanelib/src/actions/DataDispatcher";
constexpr const char* kTooManyBlocks = "Data Dispatcher : there is more target blocks than available data !";

// A raw attribute read as a 32-bit float, with the standard conversion's
// error texts.
float RawFloat(const XmlNode* node, const char* name, float defaultValue)
{
    // A missing attribute gives the default, while text without a leading number throws. std::stof
    // stops at the first character that doesn't fit, so "0.5x" reads as 0.5.
    const auto raw = Actions::OwnValue(node, name);
    if (!raw)
        return defaultValue;
    try {
        return std::stof(*raw);
    } catch (const std::invalid_argument&) {
        throw CException("invalid stof argument", kDataDispatcherSource, __LINE__);
    } catch (const std::out_of_range&) {
        throw CException("stof argument out of range", kDataDispatcherSource, __LINE__);
    }
}

// A piece size: a number of at most 2147483647; a negative size would read
// before the block and is refused.
int32_t BlockSize(const char* name, const XmlNode* node, int32_t defaultValue, SShared& shared,
                  const std::string& title)
{
    // Read in 64 bits under a 32-bit upper limit; with negatives refused below, the narrowing cast
    // at the end loses nothing.
    const int64_t size = GetAttributeValue<int64_t>(name, node, nullptr, defaultValue, shared.mNumericConstants,
                                                    int64_t{INT32_MAX});
    if (size < 0)
        throw CException("[DATA DISPATCHER] Invalid " + std::string(name) + " " + std::to_string(size) +
                             " in data_dispatcher " + title + ": it can't be negative",
                         kDataDispatcherSource, __LINE__);
    return static_cast<int32_t>(size);
}

int32_t DestinationOf(const XmlNode* node, SShared& shared)
{
    return DeclarativeUI::GetParameterNodeAttributes(DeclarativeUI::NodeNameOf(node),
                                                     DeclarativeUI::OwnAttribute(node, "forward_to"), shared)
        .id;
}

// The source, then every block destination.
std::vector<int> BoundIds(int32_t sourceId, const std::vector<DataDispatcher::Block>& blocks)
{
    // Skipped pieces name no parameter and are left out, so positions in this list don't match
    // positions in the block list.
    std::vector<int> ids{sourceId};
    for (const DataDispatcher::Block& b : blocks)
        if (b.first != -1)
            ids.push_back(b.first);
    return ids;
}

}  // namespace

ISmartComponentListener* DataDispatcher::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const int32_t sourceId = Actions::ReadParamAttributes(node, shared, title).mainId;
    if (sourceId == -1)
        throw CException("[DATA DISPATCHER] No source parameter for data_dispatcher " + title, kDataDispatcherSource, __LINE__);

    std::vector<Block> blocks;
    std::vector<uint8_t> checkValues;
    // One child element is enough to select the block form, and "forward_to" on the node itself is
    // then not read. In the single form the check flags stay empty and the size 4 is a filler,
    // since ForwardSingle looks at the destination only.
    const bool hasBlocks = !DeclarativeUI::ElementChildren(node).empty();
    if (hasBlocks)
        GetDispatchDataBlocks(node, shared, title, blocks, checkValues);
    else
        blocks.emplace_back(DestinationOf(node, shared), 4);

    // -1 stands for "no condition" in ForwardSingle, which is why it is the default here.
    const float ifDestEquals = RawFloat(node, "if_dest_equals", -1.0f);
    const float destOffset = RawFloat(node, "dest_offset", 0.0f);
    // Held by a unique_ptr until the last setting is made; release then hands the ownership to the
    // caller.
    auto dispatcher = std::make_unique<DataDispatcher>(title, shared.mControllerGenerator, sourceId, hasBlocks,
                                                       std::move(blocks), std::move(checkValues), ifDestEquals,
                                                       destOffset);
    dispatcher->SetBuildDataWhenChildrenChanged(Actions::OwnLiteralBool(node, "build_data_when_children_changed", false));
    return dispatcher.release();
}

void DataDispatcher::GetDispatchDataBlocks(const XmlNode* node, SShared& shared, const std::string& title,
                                           std::vector<Block>& blocks, std::vector<uint8_t>& checkValues)
{
    DeclarativeUI::ForEachMacroItem(
        node, shared,
        [&](const XmlNode* child) {
            const std::string name = DeclarativeUI::NodeNameOf(child);
            if (name != "data_block")
                throw CException("[DATA DISPATCHER] Unknown node " + name, kDataDispatcherSource, __LINE__);
            const int32_t skip = BlockSize("skip", child, 0, shared, title);
            // A nonzero skip wins over the other attributes of the child, which are then not read.
            // The flag pushed with it has no effect of its own but keeps blocks and checkValues
            // aligned, because DispatchBlocks reads both with one index.
            if (skip != 0) {
                blocks.emplace_back(-1, skip);
                checkValues.push_back(1);
                return;
            }
            const int32_t destination = DestinationOf(child, shared);
            const int32_t size = BlockSize("block_size", child, 4, shared, title);
            const int32_t check =
                GetAttributeValue<int32_t>("check_value", child, nullptr, 1, shared.mNumericConstants, 255);
            blocks.emplace_back(destination, size);
            checkValues.push_back(check != 0 ? 1 : 0);
        },
        0);
}

DataDispatcher::DataDispatcher(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                               int32_t sourceId, bool hasBlocks, std::vector<Block> blocks,
                               std::vector<uint8_t> checkValues, float ifDestEquals, float destOffset)
    : IViewControlled(generator, BoundIds(sourceId, blocks), nullptr),
      ISmartComponentListener(title),
      mSourceId(sourceId),
      mHasBlocks(hasBlocks),
      mBlocks(std::move(blocks)),
      mCheckValues(std::move(checkValues)),
      mIfDestEquals(ifDestEquals),
      mDestOffset(destOffset)
{
}

DeclarativeUI::IParameterController* DataDispatcher::ControllerOf(int32_t id)
{
    // -1 marks a skipped piece or an unset destination, so it is answered before the search.
    // Callers take null as "nothing to write here".
    if (id == -1)
        return nullptr;
    for (const ParamEntry& entry : GetEntries())
        if (entry.paramId == id)
            return entry.controller.get();
    return nullptr;
}

void DataDispatcher::UpdateViewFromModel(int paramId)
{
    // Writing to a destination or to the source can notify this object again; without the flag a
    // dispatch could set off a rebuild, which could set off a dispatch.
    if (mBusy)
        return;
    mBusy = true;
    if (paramId != mSourceId)
        UpdateViewWhenChildrenChange(paramId);
    else if (mHasBlocks)
        DispatchBlocks();
    else
        ForwardSingle();
    mBusy = false;
}

void DataDispatcher::DispatchBlocks()
{
    DeclarativeUI::IParameterController* source = ControllerOf(mSourceId);
    if (source == nullptr)
        return;
    const DeclarativeUI::DataView data = source->GetData();
    // Missing data and a negative size both count as zero bytes, so the first block with a size
    // above 0 ends the dispatch.
    const int64_t available = data.data != nullptr ? std::max<int32_t>(data.size, 0) : 0;
    int64_t offset = 0;
    for (std::size_t i = 0; i < mBlocks.size(); ++i) {
        const auto [destination, size] = mBlocks[i];
        // Checked before the piece is touched. With blocks of 4, 1 and 4 bytes over 8 bytes of
        // data, the third needs 5 + 4 = 9, so the dispatch stops there; the first two destinations
        // have already been written.
        if (offset + size > available) {
            KLOG_LOC("parameters", kLogError, kTooManyBlocks);
            return;
        }
        const uint8_t* piece = data.data + offset;
        // Advanced before the target is looked up, so a piece without a destination still uses up
        // its bytes and the following pieces stay in place.
        offset += size;
        DeclarativeUI::IParameterController* target = ControllerOf(destination);
        if (target == nullptr)
            continue;
        if (size == 1) {
            // A byte of 51 becomes 51 / 255 = 0.2.
            SetParamValue(destination, static_cast<float>(piece[0]) / 255.0f, true);
        } else if (size == 4) {
            float value = 0.0f;
            // Copied rather than cast, because the piece can start at an offset that isn't aligned
            // for a float.
            std::memcpy(&value, piece, sizeof value);
            // With the flag set, a destination that already holds the value is left alone; with
            // check_value 0 it is written even when nothing changes.
            const bool check = i < mCheckValues.size() && mCheckValues[i] != 0;
            if (!(check && target->GetValue() == value))
                target->SetValueFromGui(value, false);
        } else {
            // The view points into the source's own bytes; no copy is made here.
            target->SetDataFromGui(DeclarativeUI::DataView{piece, size}, false);
        }
    }
}

void DataDispatcher::ForwardSingle()
{
    DeclarativeUI::IParameterController* source = ControllerOf(mSourceId);
    const int32_t destination = mBlocks.empty() ? -1 : mBlocks.front().first;
    DeclarativeUI::IParameterController* target = ControllerOf(destination);
    if (source == nullptr || target == nullptr)
        return;
    if (target->IsDiscrete()) {
        const int32_t current = target->GetValueIndex();
        // For a discrete destination the condition is compared with its step index, for others
        // further down with its value.
        if (mIfDestEquals != -1.0f && static_cast<float>(current) != mIfDestEquals)
            return;
        // The offset may be fractional and the sum is cut toward zero: index 3 with offset -0.5
        // gives 2.5, so step 2.
        const double stepped = static_cast<double>(source->GetValueIndex()) +
                               static_cast<double>(mDestOffset);
        const int64_t wanted = static_cast<int64_t>(std::trunc(stepped));
        if (wanted == current)
            return;
        // A destination with 5 steps has last = 4, so step 3 becomes 0.75 and step 6 is held at 1.
        // With a single step, last is 0 and the division is avoided.
        const int32_t last = target->GetNbValues() - 1;
        // An offset that leads past either end gives the nearest end: a
        // normalized value outside 0..1 names no step.
        const float value = last <= 0 ? 0.0f
                                       : std::clamp(static_cast<float>(wanted) / static_cast<float>(last), 0.0f, 1.0f);
        SetParamValue(destination, value, false);
        return;
    }
    if (mIfDestEquals != -1.0f && target->GetValue() != mIfDestEquals)
        return;
    const float value = source->GetValue();
    if (value == target->GetValue())
        return;
    SetParamValue(destination, value, false);
}

void DataDispatcher::UpdateViewWhenChildrenChange(int)
{
    // The single form never writes back. The id of the changed destination isn't needed, since the
    // whole block is rebuilt.
    if (!mHasBlocks || !mBuildDataWhenChildrenChanged)
        return;
    DeclarativeUI::IParameterController* source = ControllerOf(mSourceId);
    if (source == nullptr)
        return;
    // The rebuild mirrors the dispatch piece by piece, over the source's
    // current bytes: places no block fills (skipped pieces, a tail after the
    // last block) keep what they held.
    const DeclarativeUI::DataView current = source->GetData();
    // Works on a copy, so the source sees a single write at the end and its data keeps its size.
    std::vector<uint8_t> bytes;
    if (current.data != nullptr && current.size > 0)
        bytes.assign(current.data, current.data + current.size);
    const int64_t available = static_cast<int64_t>(bytes.size());
    int64_t offset = 0;
    for (const auto& [destination, size] : mBlocks) {
        if (offset + size > available) {
            KLOG_LOC("parameters", kLogError, kTooManyBlocks);
            // Leaves only the loop: the pieces filled so far are still written back below.
            break;
        }
        uint8_t* piece = bytes.data() + offset;
        offset += size;
        DeclarativeUI::IParameterController* target = ControllerOf(destination);
        if (target == nullptr)
            continue;
        if (size == 1) {
            // The reverse of the byte case in DispatchBlocks: 0.2 gives 51 again. The clamp keeps
            // the rounded result within 0..255 before the cast.
            const float v = std::clamp(target->GetValue(), 0.0f, 1.0f);
            piece[0] = static_cast<uint8_t>(std::lround(v * 255.0f));
        } else if (size == 4) {
            const float v = target->GetValue();
            std::memcpy(piece, &v, sizeof v);
        } else {
            const DeclarativeUI::DataView own = target->GetData();
            // Data longer than the piece is cut so that it can't run into the next one; shorter
            // data, say 6 bytes for a piece of 8, leaves the last 2 bytes as they were.
            if (own.data != nullptr && own.size > 0)
                std::memcpy(piece, own.data, static_cast<std::size_t>(std::min<int64_t>(own.size, size)));
        }
    }
    source->SetDataFromGui(DeclarativeUI::DataView{bytes.data(), static_cast<int32_t>(bytes.size())}, false);
}

}  // namespace Korvane::JuceKorvaneLib
