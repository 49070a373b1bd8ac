#pragma once
// The sample memories: non-visual objects of the editor that hold the audio
// of a few sample slots, each bound to a data parameter whose bytes are the
// path of an audio file. A path change reads the file (message thread, at
// most the memory's maximum duration) and tells the slot's listeners, so a
// file is read once however many views draw it.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"

namespace Korvane {
class SndfileWrapper;
}

namespace Korvane::JuceKorvaneLib {

class MessagePopup;

namespace DeclarativeUI {
class SmartComponent;
class SShared;
class UIBuilder;
}  // namespace DeclarativeUI

// The audio of one slot: an empty slot has no channel.
struct SampleSlotData
{
    int32_t channels = 0;
    float sampleRate = 44100.0f;
    uint64_t frames = 0;
    std::vector<float> left;
    std::vector<float> right;  // stereo files only
};

class MultiSampleMemory : public DeclarativeUI::IViewControlled, public DeclarativeUI::Signals
{
public:
    // The listened slot of a listener of every slot.
    static constexpr uint64_t kAllSlots = ~uint64_t{0};
    static constexpr uint64_t kDefaultMaxDurationMs = 60000;
    static constexpr uint64_t kMinDurationMs = 1;
    // Files whose header gives a rate outside this range are not audio the
    // editor can show: they are refused before anything is allocated.
    static constexpr int32_t kMaxSampleRate = 768000;

    class Listener
    {
    public:
        Listener() = default;
        Listener(MultiSampleMemory* memory, uint64_t slot);
        virtual ~Listener();
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;

        virtual void OnSampleChanged(uint64_t slot) = 0;
        virtual void OnMemoryDeleted() {}

        MultiSampleMemory* GetMemory() const { return mMemory; }
        uint64_t GetListenedSlot() const { return mListenedSlot; }

    protected:
        friend class MultiSampleMemory;
        MultiSampleMemory* mMemory = nullptr;
        uint64_t mListenedSlot = kAllSlots;
    };

    MultiSampleMemory(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<int>& paramIds, const std::vector<int>& samplePathIds, int64_t memoryIndex,
                      uint64_t maxDurationMs, DeclarativeUI::SmartComponent* root);
    ~MultiSampleMemory() override;

    void UpdateViewFromModel(int paramId) override;

    virtual const SampleSlotData* GetSample(uint64_t slot) const;
    virtual bool IsSlotEmpty(uint64_t slot) const;
    virtual std::string GetSamplePath(uint64_t slot) const;
    virtual bool LoadSlot(uint64_t slot, const std::string& path);
    virtual bool ClearSlot(uint64_t slot);
    virtual bool LoadSampleFile(const std::string& path, SampleSlotData& record, std::string& error, uint64_t slot);
    virtual SampleSlotData MakeEmptySample() const;

    void AddListener(Listener* listener, uint64_t slot);
    void RemoveListener(Listener* listener, uint64_t slot);

    const std::string& GetName() const { return mName; }
    int64_t GetMemoryIndex() const { return mMemoryIndex; }
    uint64_t GetMaxDurationMs() const { return mMaxDurationMs; }
    std::size_t GetSlotCount() const { return mSlots.size(); }
    const std::vector<int>& GetSamplePathIds() const { return mSamplePathIds; }
    // The message popup the failures are shown in; null until the first
    // failure found one.
    MessagePopup* GetMessagePopup() const { return mPopup; }

    // milliseconds x rate / 1000 in whole frames, saturated instead of
    // overflowing.
    static uint64_t FramesInDuration(uint64_t milliseconds, uint64_t rate);

    // The slot ids of the parameters titled sample-path-1, sample-path-2, ...
    // in this order (a title out of sequence is skipped).
    static std::vector<int> CollectSamplePathParams(const std::vector<int32_t>& ids,
                                                    const std::vector<std::string>& titles);

    // "multi_sample_memory" of the shared components.
    static std::unique_ptr<MultiSampleMemory> Create(const XmlNode* node, DeclarativeUI::SShared& shared);
    // The same element made by a memory of a class of its own, given this
    // class's constructor arguments read from the element.
    using Maker = std::function<std::unique_ptr<MultiSampleMemory>(
        const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
        const std::vector<int>& paramIds, const std::vector<int>& samplePathIds, int64_t memoryIndex,
        uint64_t maxDurationMs, DeclarativeUI::SmartComponent* root)>;
    static std::unique_ptr<MultiSampleMemory> Create(const XmlNode* node, DeclarativeUI::SShared& shared,
                                                     const Maker& make);

    // The text of a failure to read a file that is missing or holds no audio
    // the memory can read.
    static std::string InvalidFileText(const std::string& path);
    // The text of a file shorter than the shortest sample a memory holds.
    static std::string TooShortText(const std::string& path);

protected:
    // Opens the file for reading; the reading below trusts nothing of what
    // the header announced beyond what it checks itself.
    virtual bool OpenSoundFile(const std::wstring& path, SndfileWrapper& file);
    // Notifies the listeners of slot that listen to it or to every slot.
    void NotifyListeners(uint64_t slot);
    void ShowError(const std::string& text);

    struct Slot
    {
        std::set<Listener*> listeners;
        SampleSlotData data;
        std::string path;
    };

    std::string mName;
    int64_t mMemoryIndex = 0;
    uint64_t mMaxDurationMs = kDefaultMaxDurationMs;
    std::vector<int> mSamplePathIds;
    std::vector<Slot> mSlots;
    DeclarativeUI::SmartComponent* mRoot = nullptr;
    MessagePopup* mPopup = nullptr;
    boost::signals2::signal<void(int, int)> mHasSampleInSlot;
};

// A memory of which only the selected slot holds audio; "selected-slot"
// chooses it, and a new selection drops the old slot's audio and reads the
// new slot's file again.
class SwappableSampleMemory : public MultiSampleMemory
{
public:
    SwappableSampleMemory(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<int>& paramIds, const std::vector<int>& samplePathIds,
                          int selectedSlotParamId, int64_t memoryIndex, uint64_t maxDurationMs,
                          DeclarativeUI::SmartComponent* root);
    ~SwappableSampleMemory() override;

    void UpdateViewFromModel(int paramId) override;
    const SampleSlotData* GetSample(uint64_t slot) const override;
    bool IsSlotEmpty(uint64_t slot) const override;
    bool LoadSlot(uint64_t slot, const std::string& path) override;
    bool ClearSlot(uint64_t slot) override;

    uint64_t GetSelectedSlot() const { return mSelectedSlot; }

    // The id of the parameter titled "selected-slot"; CException without one.
    static int CollectParams(const std::vector<int32_t>& ids, const std::vector<std::string>& titles);
    // "swappable_sample_memory" of the shared components.
    static std::unique_ptr<SwappableSampleMemory> Create(const XmlNode* node, DeclarativeUI::SShared& shared);

private:
    uint64_t mSelectedSlot = 0;
    int mSelectedSlotParamId = -1;
};

// The listened slot of a sample view's node: "listen-slot" (node, then its
// style), "all" for every slot, else an expression of the build's constants.
uint64_t ReadListenSlot(const XmlNode* node, DeclarativeUI::SShared& shared);

}  // namespace Korvane::JuceKorvaneLib
