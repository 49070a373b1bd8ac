#pragma once
// The controller layer between the base controller and the hardware link: it
// keeps the controller's slots, gives a slot its instrument together with the
// engine slot that plays it, and opens and closes slot editors.
//
// Slot 0 is the plug-in's own instrument, served by the base controller's two
// main slots (one per set). Further slots live in the two tables below, one
// per set. The controller starts with one slot and nothing raises the count,
// so the tables stay empty and every operation refuses an index at or above
// the count.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "wrapperlib/VST3/BaseController.h"

namespace juce {
class Component;
}

namespace Korvane::WrapperLib {

class MultiSlotController : public BaseController
{
public:
    // A further slot of one set with its record (destroyed in this order:
    // the record, then the slot).
    struct SlotEntry
    {
        std::unique_ptr<ISlot> mSlot;
        SlotInfo mInfo;
    };

    MultiSlotController() = default;
    ~MultiSlotController() override;

    // ISlotsHolder. Slot 0: the main slot of the set. Slot i >= 1: the
    // table entry of the set; an index at or above the slot count has no
    // slot (both null).
    uint32_t GetSlotCount() const override { return mSlotCount; }
    std::pair<ISlot*, SlotInfo*> GetSlot(uint32_t slot, uint32_t set) override;
    std::pair<const ISlot*, const SlotInfo*> GetSlot(uint32_t slot, uint32_t set) const override;

    // The editor: the base's part, then every slot's hosted view follows.
    // A slot's hosted view is made for this controller too, so its own
    // attach and removal arrive here as well: they are not the main
    // editor's and change nothing.
    void editorAttached(Steinberg::Vst::EditorView* view) override;
    void editorRemoved(Steinberg::Vst::EditorView* view) override;
    // Hands a resolution to every further slot whose editor is shown.
    void PropagateResolution(const std::string& resolution) override;

    // Gives slot `slot` of the loading set the instrument `instrumentId`;
    // slot 0 also prepares the incoming engine of engine slot 0 for it when a
    // preset-transition mode is configured. False for an index at or above
    // the slot count, or when a further slot cannot load its instrument.
    bool SetSlotInstrument(uint32_t slot, int32_t instrumentId) override;
    // Releases a further slot's editor and tells the preset manager; returns
    // whether the slot's editor was shown.
    bool ReleaseSlot(uint32_t slot);
    // After a load: the sets of slot 0 exchange as the base does, and a
    // further slot's two slot objects change places.
    void SwapMainSlotParamLists(uint32_t slot) override;
    // Values that presets do not carry: the base's step for slot 0, then for
    // every further slot.
    void KeepUnloadedSlotValues(uint32_t slot) override;

    // A new slot object for a further slot: an instrument slot whose files
    // are in "<resources>/<instrument name>/resources", with its editor in a
    // hosted view when the controller asks for that.
    virtual std::unique_ptr<ISlot> CreateInstrumentSlot(uint32_t slot, int32_t instrumentId);
    // The component of the main editor that holds instrument editors; none
    // here, so no slot editor can be opened.
    virtual juce::Component* GetInstrumentViewContainer(uint32_t slot)
    {
        (void)slot;
        return nullptr;
    }
    virtual bool OnInstrumentViewBuilt(uint32_t slot, ISlot* object, bool sidePanelOnly)
    {
        (void)slot;
        (void)object;
        (void)sidePanelOnly;
        return true;
    }
    virtual void OnInstrumentViewReleased(uint32_t slot, ISlot* object)
    {
        (void)slot;
        (void)object;
    }
    // A slot's editor, closed (with `notify`, the slot's shown flag follows)
    // and opened into the instrument view container.
    bool CloseInstrumentView(uint32_t slot, bool notify);
    bool OpenInstrumentView(uint32_t slot, bool sidePanelOnly, bool caseCheck);

    // The part GUIs the editor asks for are the slots' editors.
    void ReleaseSlotGUI(uint32_t slot, bool flag) override { CloseInstrumentView(slot, flag); }
    bool BuildSlotGUI(uint32_t slot, bool light, bool flag) override { return OpenInstrumentView(slot, light, flag); }

protected:
    // The current-set entry of a further slot; null for slot 0 and for an
    // index at or above the count.
    SlotEntry* FindEntry(uint32_t slot, uint32_t set);
    // Installs a new slot object for a further slot of a set (false: the
    // slot could not load the instrument and holds none).
    bool ReplaceSlot(uint32_t slot, int32_t instrumentId, uint32_t set);
    // Logs the text and shows it in the main editor's message popup, on the
    // message thread (the calling thread waits for it).
    void ShowInstrumentLoadingError(const std::string& text);
    // Empties a slot's instrument view container (the widgets of the
    // editor shown there go).
    void PrepareInstrumentViewContainer(uint32_t slot);
    // The part of an editor release that closing and releasing share.
    void ReleaseSlotEditor(uint32_t slot, ISlot& object, SlotInfo& info);
    // True for an editor view around another root component than the main
    // editor's: a slot's hosted view.
    bool IsSlotHostedView(const Steinberg::Vst::EditorView* view) const;

    std::vector<std::unique_ptr<SlotEntry>> mSlotEntries;
    std::vector<std::unique_ptr<SlotEntry>> mShadowSlotEntries;
    uint32_t mSlotCount = 1;
    bool mHostedViewSlots = false;
};

} // namespace Korvane::WrapperLib
