/*
 * Declares the slot, which is both the source and the target of a drag, and the container that
 * owns the order and runs the drag operation. The two refer to each other by raw pointers: the
 * container collects its slots and hands itself to them after loading, and a slot calls back into
 * MoveSlot when another one is dragged onto it. The container's list of slots and its list of
 * order bytes describe the same sequence and have to change together.
 */
#pragma once
// Reorderable slots ("draggable_slot_container", "draggable_slot"): a flex
// row (or column) of slots that the user reorders by dragging one slot over
// another. The order is a processing order kept in one data parameter, one
// byte per slot (the slot index of the slot at each position), optionally
// mirrored into one discrete position parameter per slot.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "jucekorvanelib/widgets/layout/Flex.h"

namespace Korvane::JuceKorvaneLib {

class DraggableSlotContainer;

// Listens to its handles, so that a drag begun on a child or on a separate component moves the
// whole slot.
class DraggableSlot : public juce::DragAndDropTarget,
                      public DeclarativeUI::SmartComponentMouseGroup,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    // The handles are only named here; they are looked up after loading. The shared data is kept
    // as a pointer and used again at that time.
    DraggableSlot(const std::string& name, uint8_t slotIndex, std::vector<std::string> handleNames,
                  DeclarativeUI::SShared* shared);
    ~DraggableSlot() override;
    static DraggableSlot* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // The slot's fixed identity, which does not change when the slot moves; its current place is
    // its position in the container's GetSlots.
    uint8_t GetSlotIndex() const { return mSlotIndex; }
    bool IsDragging() const { return mDragging; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetHandles() const { return mHandles; }
    DeclarativeUI::SmartComponent* GetDragStyle() const { return mDragStyle; }
    DraggableSlotContainer* GetContainer() const { return mContainer; }
    // Called by the container after loading. Until then the pointer is null and the slot can
    // neither start a drag nor take part in a move.
    void SetContainer(DraggableSlotContainer* container) { mContainer = container; }

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    // ---- the handles ----
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentMouseDrag(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e) override;
    void onSmartComponentMouseUp(DeclarativeUI::SmartComponent* c, const juce::MouseEvent& e) override;
    // ---- juce::DragAndDropTarget ----
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails&) override {}
    // Nothing is left to do at the drop, as itemDragEnter has already made the move.
    void itemDropped(const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }

private:
    void StartDrag();

    uint8_t mSlotIndex = 0;
    std::vector<std::string> mHandleNames;
    // Pointers to components the slot does not delete; the destructor only stops listening to
    // them. If empty, the whole slot is the handle.
    std::vector<DeclarativeUI::SmartComponent*> mHandles;
    DeclarativeUI::SmartComponent* mDragStyle = nullptr;
    // Set from the start of a drag until the mouse is released, so that one gesture starts one
    // drag.
    bool mDragging = false;
    DraggableSlotContainer* mContainer = nullptr;
    DeclarativeUI::SShared* mShared = nullptr;
};

// Joins three roles: the flex layout that shows the order, the view of the parameters that store
// it, and the JUCE container without which a slot could not start a drag.
class DraggableSlotContainer : public DeclarativeUI::Flex,
                               public DeclarativeUI::IViewControlled,
                               public juce::DragAndDropContainer
{
public:
    // Name under which the drag's end is announced, with the zero-based final place of the slot.
    static constexpr const char* kIndexChangedSignal = "DraggableItemIndexChanged";

    // Throws if the ids do not fit the number of slots, so a container that exists has a usable
    // order parameter.
    DraggableSlotContainer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<int>& ids, uint64_t nbSlots, bool horizontal);
    ~DraggableSlotContainer() override;
    static DraggableSlotContainer* Create(const XmlNode* node, const std::string& name,
                                          DeclarativeUI::SShared& shared);

    // Both slots must belong to this container, or the call has no effect.
    void MoveSlot(DraggableSlot* dragged, DraggableSlot* target);
    void ApplyDisplayOrder();
    // The picture a drag of the slot shows: the slot's snapshot at the
    // display's scale, taken with its drag style component shown.
    static juce::ScaledImage DragImageOf(DraggableSlot& slot);

    const std::vector<DraggableSlot*>& GetSlots() const { return mSlots; }
    // The byte at a position is the slot index shown there, not the place of a slot: 2 0 1 means
    // that slot 2 comes first.
    const std::vector<uint8_t>& GetOrder() const { return mOrder; }
    uint64_t GetNbSlots() const { return mNbSlots; }
    int GetOrderParamId() const { return mOrderParamId; }
    int GetFirstPositionParamId() const { return mFirstPositionParamId; }

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    // ---- IViewControlled ----
    void UpdateViewFromModel(int paramId) override;
    // ---- juce::DragAndDropContainer ----
    void dragOperationStarted(const juce::DragAndDropTarget::SourceDetails& details) override;
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;

private:
    void WritePositions();
    void SetSnapshotPainting(bool on);

    uint64_t mNbSlots = 4;
    // Slots in display order, which differs from the child order after the first move.
    std::vector<DraggableSlot*> mSlots;
    std::vector<uint8_t> mOrder;
    int mOrderParamId = -1;
    // Stays at -1 when the container has no position parameters, and WritePositions then returns
    // at once.
    int mFirstPositionParamId = -1;
    boost::signals2::signal<void(int)> mIndexChanged;
};

}  // namespace Korvane::JuceKorvaneLib
