/*
 * Turns the drag of one slot over another into a new processing order, and keeps the slot list,
 * the flex layout and the parameters in step with it. A slot starts the drag and, as a drop
 * target, asks its container to move the dragged slot as soon as it is entered, so the order
 * changes during the drag and not at the drop. Changes from the model come the other way, through
 * UpdateViewFromModel, which checks the order bytes before it sorts the slots. Loading must have
 * given each slot its container first, as a slot without one ignores drags.
 */
#include "jucekorvanelib/widgets/routing/DraggableSlotContainer.h"

#include <algorithm>
#include <set>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace {
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

constexpr const char* kContainerSource = "jucekorvanelib/src/widgets/DraggableSlotContainer";
constexpr const char* kSlotSource = "jucekorvanelib/src/widgets/DraggableSlot";
}  // namespace

// ------------------------------------------------------------------ slot

DraggableSlot::DraggableSlot(const std::string& name, uint8_t slotIndex, std::vector<std::string> handleNames,
                             SShared* shared)
    : SmartComponentMouseGroup(name),
      ISmartComponentListener(name + "_Listener"),
      mSlotIndex(slotIndex),
      mHandleNames(std::move(handleNames)),
      mShared(shared)
{
}

// Without this the handles would keep a pointer to a listener that no longer exists.
DraggableSlot::~DraggableSlot()
{
    for (SmartComponent* handle : mHandles)
        handle->RemoveListener(this);
}

// The index is required and is kept as one byte, the form in which the order parameter names a
// slot. The caller receives the new slot as a raw pointer.
DraggableSlot* DraggableSlot::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto index = GetRequiredAttributeValue<uint64_t>("slot-index", node, nullptr, shared.mNumericConstants,
                                                           name, UINT64_MAX);
    std::vector<std::string> handles;
    DeclarativeUI::GetStringListAttribute(shared, handles, "drag-handles", node, style, ",");
    return new DraggableSlot(name, static_cast<uint8_t>(index), std::move(handles), &shared);
}

// Resolves the handle names into components, so it can run only once the components they name
// exist. A name is looked up among the shared components first and among the slot's own children
// second; one found in neither place throws.
void DraggableSlot::UpdateAfterChildrenLoading()
{
    SmartComponentMouseGroup::UpdateAfterChildrenLoading();
    for (const std::string& handleName : mHandleNames) {
        SmartComponent* handle = nullptr;
        if (mShared != nullptr) {
            const auto it = mShared->mComponents.find(handleName);
            if (it != mShared->mComponents.end())
                handle = it->second;
        }
        if (handle == nullptr)
            handle = GetChild(handleName, true);
        if (handle == nullptr)
            throw CException("[DraggableSlot] component " + handleName + " not found", kSlotSource, __LINE__);
        mHandles.push_back(handle);
        handle->AddListener(this);
    }
    if (mShared != nullptr) {
        // The drag style is optional and found by name alone: a slot named "Slot1" looks for
        // "Slot1_Drag_and_Drop_Style". Without it the drag picture is the plain slot.
        const auto it = mShared->mComponents.find(GetComponentName() + "_Drag_and_Drop_Style");
        if (it != mShared->mComponents.end())
            mDragStyle = it->second;
    }
}

// Mouse drag events repeat for as long as the pointer moves, so mDragging lets just the first one
// through. It is cleared by a mouse up on the slot or on a handle, not by the end of the
// container's drag operation.
void DraggableSlot::StartDrag()
{
    if (mDragging || mContainer == nullptr)
        return;
    // No image is passed, so JUCE makes a picture of its own, which dragOperationStarted then
    // replaces. The source component is what the targets and the container later cast back to a
    // slot.
    mContainer->startDragging(juce::var(juce::String()), this, juce::ScaledImage(), false, nullptr, nullptr);
    mDragging = true;
}

// The slot's own area starts a drag only when no handles are named; otherwise the drag has to come
// through onSmartComponentMouseDrag.
void DraggableSlot::mouseDrag(const juce::MouseEvent&)
{
    if (!mHandles.empty() || mDragging || mContainer == nullptr)
        return;
    StartDrag();
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void DraggableSlot::mouseUp(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mDragging = false;
}

void DraggableSlot::onSmartComponentMouseEnter(SmartComponent* c, const juce::MouseEvent&)
{
    c->setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

void DraggableSlot::onSmartComponentMouseExit(SmartComponent* c, const juce::MouseEvent&)
{
    c->setMouseCursor(juce::MouseCursor::NormalCursor);
}

// The handle reports the drag, but the slot is what gets dragged, so the slot's cursor is set here
// in addition to the one the handle got on mouse enter.
void DraggableSlot::onSmartComponentMouseDrag(SmartComponent*, const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    StartDrag();
}

void DraggableSlot::onSmartComponentMouseUp(SmartComponent*, const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mDragging = false;
}

// Accepts a slot of whichever container, since the container is compared only in itemDragEnter.
bool DraggableSlot::isInterestedInDragSource(const SourceDetails& details)
{
    return dynamic_cast<DraggableSlot*>(details.sourceComponent.get()) != nullptr;
}

void DraggableSlot::itemDragEnter(const SourceDetails& details)
{
    auto* source = dynamic_cast<DraggableSlot*>(details.sourceComponent.get());
    // A slot of another container is not reordered into this one.
    if (mContainer != nullptr && source != nullptr && source->GetContainer() == mContainer)
        mContainer->MoveSlot(source, this);
}

// ------------------------------------------------------------------ container

DraggableSlotContainer* DraggableSlotContainer::Create(const XmlNode* node, const std::string& name, SShared& shared)
{
    // The unique_ptr frees the container if ReadAttributes throws; release hands it to the caller
    // once it is complete. Without the attributes there are 4 slots in a row.
    const XmlNode* style = shared.GetStyle(node);
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared);
    const auto nbSlots = GetAttributeValue<uint64_t>("nb-slots", node, style, 4, shared.mNumericConstants, UINT64_MAX);
    const bool horizontal = GetBoolAttribute("horizontal-container", node, style, true, shared.mNumericConstants);
    const std::vector<int32_t> ids = params.List();
    auto container = std::make_unique<DraggableSlotContainer>(name, shared.mControllerGenerator,
                                                              std::vector<int>(ids.begin(), ids.end()), nbSlots,
                                                              horizontal);
    container->ReadAttributes(node, shared, style, horizontal);
    return container.release();
}

// Checks the parameter layout once, so that later code can index by slot. The first id is the
// order data; after it come either no ids at all or one position id per slot. Flex is given the
// opposite of horizontal, as its flag stands for a column.
DraggableSlotContainer::DraggableSlotContainer(const std::string& name,
                                               DeclarativeUI::IParameterControllerGenerator* generator,
                                               const std::vector<int>& ids, uint64_t nbSlots, bool horizontal)
    : Flex(name, !horizontal), IViewControlled(generator, ids, this), mNbSlots(nbSlots)
{
    if (ids.empty())
        throw CException("DraggableSlotContainer: missing mandatory parameter (processing order).", kContainerSource,
                         __LINE__);
    mOrderParamId = ids[0];
    if (!IsParamData(mOrderParamId))
        throw CException("DraggableSlotContainer: the first parameter must be a data (processing order).",
                         kContainerSource, __LINE__);
    // A negative data size counts as 0 before the unsigned comparison; cast directly, it would
    // become a huge number and throw.
    if (static_cast<uint64_t>(std::max(0, GetParameterController(mOrderParamId)->GetDataSize())) > mNbSlots)
        throw CException("DraggableSlotContainer: data size > number of slot. Should be " + std::to_string(mNbSlots) +
                             " bytes.",
                         kContainerSource, __LINE__);
    if (ids.size() > 1) {
        // With 4 slots the list must hold 5 ids: the order and 4 positions.
        if (ids.size() != mNbSlots + 1)
            throw CException("DraggableSlotContainer: the number of slot defined in the xml attribute (" +
                                 std::to_string(mNbSlots) + ") is different than the number of parameters( " +
                                 std::to_string(ids.size()) + ").",
                             kContainerSource, __LINE__);
        // Only the first position id is kept. WritePositions adds a slot index to it, so the
        // position parameters need consecutive ids in slot index order.
        mFirstPositionParamId = ids[1];
        for (std::size_t i = 1; i < ids.size(); ++i) {
            // Each position parameter needs one discrete value per slot, as WritePositions spreads
            // the places evenly over its range.
            if (!IsParamDiscrete(ids[i]) ||
                static_cast<uint64_t>(std::max(0, GetParamNbValues(ids[i]))) != mNbSlots)
                throw CException("DraggableSlotContainer: wrong discrete value nb for part size.", kContainerSource,
                                 __LINE__);
        }
    }
    RegisterSignal<void(int)>(kIndexChangedSignal, &mIndexChanged);
}

DraggableSlotContainer::~DraggableSlotContainer() = default;

// Collects the slots in child order and skips children of other types. The order starts as the
// identity, 0, 1, 2 and so on, until the model delivers one.
void DraggableSlotContainer::UpdateAfterChildrenLoading()
{
    mSlots.clear();
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        if (auto* slot = dynamic_cast<DraggableSlot*>(GetChildAt(i))) {
            slot->SetContainer(this);
            mSlots.push_back(slot);
        }
    mOrder.clear();
    for (std::size_t i = 0; i < mSlots.size(); ++i)
        mOrder.push_back(static_cast<uint8_t>(i));
    Flex::UpdateAfterChildrenLoading();
}

// Reacts to the order parameter alone; position parameters are written from here but never read
// back. A valid order is copied, the slots are sorted by it, and then layout and positions follow.
void DraggableSlotContainer::UpdateViewFromModel(int paramId)
{
    if (paramId != mOrderParamId)
        return;
    const DeclarativeUI::DataView data = GetParameterController(mOrderParamId)->GetData();
    std::vector<uint8_t> order;
    if (data.data != nullptr && data.size > 0)
        order.assign(data.data, data.data + data.size);
    const std::size_t n = order.size();
    // An order names every slot once: a record from an older or damaged
    // preset that is shorter than the slots, repeats a slot or names one
    // beyond them is replaced by the identity order.
    bool valid = n >= mNbSlots;
    std::set<uint8_t> seen;
    // Bytes that are all below n and all different can only be a permutation of 0 to n - 1. With 4
    // slots, 2 0 3 1 passes, while 0 1 1 3 fails on the repeat and 0 1 2 7 on the 7.
    for (uint8_t b : order)
        valid = valid && b < n && seen.insert(b).second;
    if (!valid) {
        std::string identity;
        for (std::size_t i = 0; i < std::max<std::size_t>(n, static_cast<std::size_t>(mNbSlots)); ++i)
            identity.push_back(static_cast<char>(static_cast<uint8_t>(i)));
        // The replacement goes to the parameter, and this call leaves mOrder and the slots as they
        // were.
        SetParamDataFromString(mOrderParamId, identity, false);
        return;
    }
    mOrder = order;
    std::vector<DraggableSlot*> slots;
    // Matches by the slot index from the attribute, not by the place in the list: the order 2 0 3
    // 1 puts the slot with index 2 first. If two slots share an index, the first found is taken
    // and the other is appended below.
    for (uint8_t b : mOrder)
        for (DraggableSlot* slot : mSlots)
            if (slot->GetSlotIndex() == b) {
                slots.push_back(slot);
                break;
            }
    // Slots the order does not name keep their place after the named ones.
    for (DraggableSlot* slot : mSlots)
        if (std::find(slots.begin(), slots.end(), slot) == slots.end())
            slots.push_back(slot);
    mSlots = slots;
    ApplyDisplayOrder();
    WritePositions();
}

// Writes to each slot's parameter the place the slot now has, scaled to 0..1. With 4 slots and the
// order 2 0 3 1, slot 2 gets 0, slot 0 gets 1/3, slot 3 gets 2/3 and slot 1 gets 1.
void DraggableSlotContainer::WritePositions()
{
    if (mFirstPositionParamId < 0)
        return;
    const float last = static_cast<float>(mNbSlots - 1);
    for (uint64_t p = 0; p < mNbSlots && p < mOrder.size(); ++p) {
        // A single slot would divide 0 by 0, so its position is fixed at 0.
        const float value = mNbSlots - 1 == 0 ? 0.0f : static_cast<float>(p) / last;
        SetParamValue(mFirstPositionParamId + mOrder[static_cast<std::size_t>(p)], value, false);
    }
}

// Only the flex order of the items changes; the children keep their places in the component tree.
// mSlots must already be in the wanted order.
void DraggableSlotContainer::ApplyDisplayOrder()
{
    for (std::size_t i = 0; i < mSlots.size(); ++i) {
        DeclarativeUI::FlexItemProperties item = mSlots[i]->GetFlexItem();
        item.order = static_cast<int32_t>(i);
        mSlots[i]->SetFlexItem(item);
    }
    StopAnimation();
    PerformLayout();
}

// Puts the dragged slot in the target's place and moves those between them by one. From A B C D,
// dragging A onto C gives B C A D, and dragging D onto B gives A D B C. Nothing happens if both
// are the same slot or one of them is not in this container.
void DraggableSlotContainer::MoveSlot(DraggableSlot* dragged, DraggableSlot* target)
{
    if (dragged == target)
        return;
    const auto from = std::find(mSlots.begin(), mSlots.end(), dragged);
    const auto to = std::find(mSlots.begin(), mSlots.end(), target);
    if (from == mSlots.end() || to == mSlots.end())
        return;
    // The direction has to be read before the erase, which invalidates both iterators; this is
    // also why the target is searched for again. Moving forward inserts after the target and
    // moving backward before it, otherwise a move to the next slot would change nothing.
    const bool before = from < to;
    mSlots.erase(from);
    auto at = std::find(mSlots.begin(), mSlots.end(), target);
    mSlots.insert(before ? at + 1 : at, dragged);
    ApplyDisplayOrder();
    // The order is rebuilt from the slots rather than edited, so it holds exactly one byte per
    // slot after a move.
    mOrder.resize(mSlots.size());
    std::string bytes;
    for (std::size_t i = 0; i < mSlots.size(); ++i) {
        mOrder[i] = mSlots[i]->GetSlotIndex();
        bytes.push_back(static_cast<char>(mOrder[i]));
    }
    SetParamDataFromString(mOrderParamId, bytes, false);
    WritePositions();
}

// While a drag runs the slots are painted from snapshots. Switching off also drops the images, so
// none is kept from one drag to the next.
void DraggableSlotContainer::SetSnapshotPainting(bool on)
{
    for (DraggableSlot* slot : mSlots) {
        slot->SetUseSnapshot(on, on);
        if (!on)
            slot->SetSnapshotImage({});
        slot->RepaintPaintBounds();
    }
}

// The style component is visible only for the moment of the snapshot, so it shows up in the drag
// picture and not in the slot.
juce::ScaledImage DraggableSlotContainer::DragImageOf(DraggableSlot& slot)
{
    SmartComponent* style = slot.GetDragStyle();
    if (style != nullptr)
        style->setVisible(true);
    const juce::Image image = slot.TakeSnapshot();
    if (style != nullptr)
        style->setVisible(false);
    // The snapshot holds the display's pixels per point.
    const float scale = slot.getWidth() > 0 && image.isValid()
                            ? static_cast<float>(image.getWidth()) / static_cast<float>(slot.getWidth())
                            : 1.0f;
    return juce::ScaledImage(image, scale);
}

void DraggableSlotContainer::dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details)
{
    auto* slot = dynamic_cast<DraggableSlot*>(details.sourceComponent.get());
    if (slot == nullptr)
        return;
    // The toolkit owns the image's component only while it runs a drag.
    if (isDragAndDropActive())
        setCurrentDragImage(DragImageOf(*slot));
    // The slot is hidden only after its picture was taken, and the gap it leaves in the layout
    // shows where it will land.
    slot->setVisible(false);
    SetSnapshotPainting(true);
}

// Undoes what dragOperationStarted did and reports the final place. The signal fires even if the
// slot ended where it began; a slot now in third place sends 2.
void DraggableSlotContainer::dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details)
{
    auto* slot = dynamic_cast<DraggableSlot*>(details.sourceComponent.get());
    if (slot == nullptr)
        return;
    slot->setMouseCursor(juce::MouseCursor::NormalCursor);
    slot->setVisible(true);
    const auto it = std::find(mSlots.begin(), mSlots.end(), slot);
    if (it != mSlots.end())
        mIndexChanged(static_cast<int>(it - mSlots.begin()));
    SetSnapshotPainting(false);
}

}  // namespace Korvane::JuceKorvaneLib
