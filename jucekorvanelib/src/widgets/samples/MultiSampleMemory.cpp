/*
 * Loads audio files into the slots of a sample memory when a path parameter changes, and tells
 * that slot's listeners. A change enters at UpdateViewFromModel, which stores the path and goes
 * through LoadSlot to LoadSampleFile, or through ClearSlot when the path is empty; a true result
 * leads to NotifyListeners. These steps are virtual, so SwappableSampleMemory reuses them and
 * narrows them to its selected slot. Memory and listeners hold raw pointers to each other, which
 * their destructors undo. The Create functions build either class from an XML node, and
 * ReadListenSlot gives the slot number a Listener takes.
 */
#include "jucekorvanelib/widgets/samples/MultiSampleMemory.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <juce_core/juce_core.h>

#include "basictools/math/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "sndfile_wrapper/SndfileWrapper.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::IParameterController;
using DeclarativeUI::IParameterControllerGenerator;
using DeclarativeUI::SmartComponent;
using DeclarativeUI::SShared;

namespace {

constexpr const char* kMultiSource = "jucekorvanelib/src/widgets/MultiSampleMemory";
constexpr const char* kSwappableSource = "jucekorvanelib/src/widgets/SwappableSampleMemory";
constexpr const char* kSamplePathPrefix = "sample-path-";

// Frames a header may announce that are allocated before they are read;
// beyond them the buffers grow with what the file really holds.
constexpr uint64_t kTrustedHeaderFrames = uint64_t{1} << 22;
// Frames de-interleaved per read.
constexpr int64_t kReadChunkFrames = 4096;

}  // namespace

// Seconds and the remaining milliseconds are multiplied apart, so milliseconds x rate, which could
// overflow for a long duration, is never formed whole. For 1500 ms at 44100: 1 s gives 44100
// frames, the other 500 ms give 22050, in all 66150. A fraction of a frame is dropped.
uint64_t MultiSampleMemory::FramesInDuration(uint64_t milliseconds, uint64_t rate)
{
    const uint64_t seconds = milliseconds / 1000;
    const uint64_t rest = milliseconds % 1000;
    if (rate != 0 && seconds > std::numeric_limits<uint64_t>::max() / rate)
        return std::numeric_limits<uint64_t>::max();
    const uint64_t whole = seconds * rate;
    const uint64_t part = rest * rate / 1000;
    return whole > std::numeric_limits<uint64_t>::max() - part ? std::numeric_limits<uint64_t>::max() : whole + part;
}

// ------------------------------------------------------------------ listener

MultiSampleMemory::Listener::Listener(MultiSampleMemory* memory, uint64_t slot) : mListenedSlot(slot)
{
    if (memory != nullptr)
        memory->AddListener(this, slot);
}

MultiSampleMemory::Listener::~Listener()
{
    if (mMemory != nullptr)
        mMemory->RemoveListener(this, mListenedSlot);
}

// ------------------------------------------------------------------ memory

MultiSampleMemory::MultiSampleMemory(const std::string& name, IParameterControllerGenerator* generator,
                                     const std::vector<int>& paramIds, const std::vector<int>& samplePathIds,
                                     int64_t memoryIndex, uint64_t maxDurationMs, SmartComponent* root)
    : IViewControlled(generator, paramIds, nullptr),
      mName(name),
      mMemoryIndex(memoryIndex),
      mMaxDurationMs(maxDurationMs),
      mSamplePathIds(samplePathIds),
      mRoot(root)
{
    mSlots.resize(mSamplePathIds.size());
    for (Slot& slot : mSlots)
        slot.data = MakeEmptySample();
    RegisterSignal<void(int, int)>("HasSampleInSlot", &mHasSampleInSlot);
    // Checked once here because UpdateViewFromModel reads a slot's path with GetDataAsString. A
    // missing controller and one that holds no data are both refused.
    for (int id : mSamplePathIds)
        if (const IParameterController* controller = GetParameterController(id);
            controller == nullptr || !controller->IsData())
            throw CException("MultiSampleMemory : sample path parameters should all be data.", kMultiSource,
                             __LINE__);
}

MultiSampleMemory::~MultiSampleMemory()
{
    // A listener of every slot sits in each slot's set, so it is told once per slot. mMemory is
    // still set during the first call and cleared after it. OnMemoryDeleted must not add or remove
    // listeners, since the sets are being walked.
    for (Slot& slot : mSlots)
        for (Listener* listener : slot.listeners) {
            listener->OnMemoryDeleted();
            listener->mMemory = nullptr;
        }
}

void MultiSampleMemory::AddListener(Listener* listener, uint64_t slot)
{
    if (listener == nullptr)
        return;
    if (slot == kAllSlots) {
        for (Slot& s : mSlots)
            s.listeners.insert(listener);
    } else if (slot < mSlots.size()) {
        mSlots[slot].listeners.insert(listener);
    } else {
        return;
    }
    // Only the last slot is remembered, and the listener's destructor leaves that one alone. A
    // listener that moves has to call RemoveListener with its old slot first, or it stays in the
    // old set.
    listener->mMemory = this;
    listener->mListenedSlot = slot;
}

void MultiSampleMemory::RemoveListener(Listener* listener, uint64_t slot)
{
    if (slot == kAllSlots) {
        for (Slot& s : mSlots)
            s.listeners.erase(listener);
    } else if (slot < mSlots.size()) {
        mSlots[slot].listeners.erase(listener);
    }
}

void MultiSampleMemory::NotifyListeners(uint64_t slot)
{
    if (slot >= mSlots.size())
        return;
    // A listener may move to another slot while it is told: walk a copy.
    const std::set<Listener*> listeners = mSlots[slot].listeners;
    // Membership is looked up again before the pointer is used: a listener that an earlier
    // callback removed or destroyed is no longer in the live set, and the short-circuit keeps it
    // from being dereferenced.
    for (Listener* listener : listeners)
        if (mSlots[slot].listeners.count(listener) != 0 &&
            (listener->mListenedSlot == slot || listener->mListenedSlot == kAllSlots))
            listener->OnSampleChanged(slot);
}

// The parameter's position in mSamplePathIds is its slot number; other parameters are ignored.
// Listeners are told only when LoadSlot or ClearSlot returns true, but HasSampleInSlot is emitted
// on each call for a slot, with 0 for empty and 1 for filled.
void MultiSampleMemory::UpdateViewFromModel(int paramId)
{
    const auto it = std::find(mSamplePathIds.begin(), mSamplePathIds.end(), paramId);
    if (it == mSamplePathIds.end())
        return;
    const auto k = static_cast<uint64_t>(it - mSamplePathIds.begin());
    const IParameterController* controller = GetParameterController(paramId);
    const std::string text = controller != nullptr ? controller->GetDataAsString() : std::string();
    bool changed = false;
    bool tell = true;
    if (!text.empty()) {
        // The path is stored before the load and kept when the load fails. SwappableSampleMemory
        // depends on this: its LoadSlot refuses a slot that is not selected, and the stored path
        // is what it reads once that slot is chosen.
        mSlots[k].path = text;
        changed = LoadSlot(k, text);
    } else if (mSlots[k].path.empty()) {
        tell = false;
    } else {
        mSlots[k].path.clear();
        changed = ClearSlot(k);
    }
    if (tell && changed)
        NotifyListeners(k);
    mHasSampleInSlot(static_cast<int>(k), IsSlotEmpty(k) ? 0 : 1);
}

const SampleSlotData* MultiSampleMemory::GetSample(uint64_t slot) const
{
    // The pointer is to the slot's own record, whose buffers a later load or clear replaces;
    // pointers taken into left or right do not outlive that.
    return slot < mSlots.size() ? &mSlots[slot].data : nullptr;
}

bool MultiSampleMemory::IsSlotEmpty(uint64_t slot) const
{
    // A slot out of range answers false, so false does not promise that GetSample has a record to
    // give.
    if (slot >= mSlots.size())
        return false;
    const SampleSlotData* record = GetSample(slot);
    return record == nullptr || record->channels == 0;
}

std::string MultiSampleMemory::GetSamplePath(uint64_t slot) const
{
    return slot < mSlots.size() ? mSlots[slot].path : std::string();
}

bool MultiSampleMemory::LoadSlot(uint64_t slot, const std::string& path)
{
    if (slot >= mSlots.size())
        return false;
    std::string error;
    // LoadSampleFile writes to the slot's record only when it succeeds, so a failed load leaves
    // the audio that was there before. A failure without a text, which an override may return, is
    // not shown.
    const bool result = LoadSampleFile(path, mSlots[slot].data, error, slot);
    if (!result && !error.empty())
        ShowError(error);
    else if (result)
        KLOG("gui", kLogInfo, "[MultiSampleMemory] ", mName, ": slot ", slot, " holds ", mSlots[slot].data.frames,
             " frames at ", mSlots[slot].data.sampleRate, " Hz of ", path);
    return result;
}

bool MultiSampleMemory::ClearSlot(uint64_t slot)
{
    if (slot >= mSlots.size())
        return false;
    mSlots[slot].data = MakeEmptySample();
    return true;
}

void MultiSampleMemory::ShowError(const std::string& text)
{
    // The popup is looked up at the first failure and the pointer is then kept. With no root, or
    // no such popup under it, the text goes to the log and the lookup is tried again at the next
    // failure.
    if (mPopup == nullptr && mRoot != nullptr)
        mPopup = dynamic_cast<MessagePopup*>(mRoot->GetChild("MessagePopup", true));
    if (mPopup == nullptr) {
        KLOG("internal", kLogWarning, "[MultiSampleMemory] ", mName, ": ", text);
        return;
    }
    mPopup->Reset(IMessagePopup::Error);
    mPopup->SetMessageText(text);
    mPopup->ResizeToFitMessage(text);
    mPopup->GetComponent().Show();
}

bool MultiSampleMemory::OpenSoundFile(const std::wstring& path, SndfileWrapper& file)
{
    return file.open(path.c_str());
}

// Audio is collected in local buffers and moved into record as the last step, so a refusal or an
// exception leaves record as it was and is described in error.
bool MultiSampleMemory::LoadSampleFile(const std::string& path, SampleSlotData& record, std::string& error,
                                       uint64_t /*slot*/)
{
    SndfileWrapper file;
    bool result = false;
    const std::string invalid = InvalidFileText(path);
    try {
        const bool opened = !path.empty() && OpenSoundFile(Korvane::Utf8ToWide(path), file) && file.handle != nullptr;
        // Frame count and rate are checked before they are cast to unsigned or divided by: a
        // negative count would turn into a huge one.
        if (!opened || file.info.frames <= 0 || file.info.samplerate <= 0 || file.info.samplerate > kMaxSampleRate) {
            error = invalid;
        } else {
            const int channels = file.info.channels;
            std::vector<float> left;
            std::vector<float> right;
            if (channels == 1 || channels == 2) {
                // What the header announces is checked, not believed: at most
                // the maximum duration is read, at most a trusted amount is
                // allocated before it is read, and the buffers hold the frames
                // the file really gave.
                const uint64_t wanted =
                    std::min(static_cast<uint64_t>(file.info.frames),
                             FramesInDuration(mMaxDurationMs, static_cast<uint64_t>(file.info.samplerate)));
                // With 60000 ms at 48000 Hz and a longer file, wanted is 2880000 frames, below the
                // 4194304 of kTrustedHeaderFrames, so all of it is reserved at once. Reading it
                // takes 703 full chunks and a last one of 512 frames.
                const std::size_t reserve = static_cast<std::size_t>(std::min(wanted, kTrustedHeaderFrames));
                left.reserve(reserve);
                if (channels == 2)
                    right.reserve(reserve);
                std::vector<float> chunk(static_cast<std::size_t>(kReadChunkFrames * channels));
                uint64_t done = 0;
                while (done < wanted) {
                    const int64_t want =
                        static_cast<int64_t>(std::min<uint64_t>(static_cast<uint64_t>(kReadChunkFrames), wanted - done));
                    // A read may give fewer frames than asked, so the buffers and done advance by
                    // got. Zero or less ends the loop, and what has been read so far is kept.
                    const int64_t got = file.readf_float(chunk.data(), want);
                    if (got <= 0)
                        break;
                    if (channels == 1) {
                        left.insert(left.end(), chunk.begin(), chunk.begin() + got);
                    } else {
                        const std::size_t at = left.size();
                        left.resize(at + static_cast<std::size_t>(got));
                        right.resize(at + static_cast<std::size_t>(got));
                        // Stereo frames come interleaved as left, right, left, right: frame i has
                        // its left sample at 2i and its right one at 2i + 1.
                        for (int64_t i = 0; i < got; ++i) {
                            left[at + static_cast<std::size_t>(i)] = chunk[static_cast<std::size_t>(2 * i)];
                            right[at + static_cast<std::size_t>(i)] = chunk[static_cast<std::size_t>(2 * i + 1)];
                        }
                    }
                    done += static_cast<uint64_t>(got);
                }
                // A header that announced more than the file held leaves
                // room that is given back.
                if (done < wanted) {
                    left.shrink_to_fit();
                    right.shrink_to_fit();
                }
            }
            const float rate = static_cast<float>(file.info.samplerate);
            // The length comes from the frames really read, not from the header. At 44100 Hz, 44
            // frames are about 0.998 ms and are refused, while 45 are about 1.02 ms and pass. A
            // channel count other than 1 or 2 skipped the reading, so its length is 0 and it is
            // refused here too.
            const float lengthMs = 999.99994f / rate * static_cast<float>(left.size());
            if (static_cast<float>(kMinDurationMs) <= lengthMs) {
                SampleSlotData loaded;
                loaded.channels = channels;
                loaded.sampleRate = rate;
                loaded.frames = left.size();
                loaded.left = std::move(left);
                if (channels == 2)
                    loaded.right = std::move(right);
                record = std::move(loaded);
                result = true;
            } else {
                error = TooShortText(path);
            }
        }
    } catch (const std::exception& e) {
        error = "The following error occured when trying to load the sample " + path + ": " + e.what();
        result = false;
    } catch (...) {
        error = "An unknown error occured when trying to load the sample " + path +
                ". It is possible that you are trying to load a file too heavy for your system.";
        result = false;
    }
    // Both handlers fall through to this line, so the file is closed on success, refusal and
    // exception alike.
    file.close();
    return result;
}

std::string MultiSampleMemory::InvalidFileText(const std::string& path)
{
    return "An error occured when trying to load the sample " + path +
           ". The file may be missing or is not a valid audio file.";
}

std::string MultiSampleMemory::TooShortText(const std::string& path)
{
    return path + " length is less than " + std::to_string(kMinDurationMs) + "ms.";
}

SampleSlotData MultiSampleMemory::MakeEmptySample() const
{
    return SampleSlotData{};
}

// One pass with the next expected number n: an id goes in when its title carries exactly n, so
// position k holds the id of sample-path-(k+1). Titles numbered 1, 3, 2 give the ids of 1 and 2: 3
// comes while 2 is expected and is not looked at again.
std::vector<int> MultiSampleMemory::CollectSamplePathParams(const std::vector<int32_t>& ids,
                                                            const std::vector<std::string>& titles)
{
    std::vector<int> slots;
    int n = 1;
    const std::size_t count = std::min(ids.size(), titles.size());
    for (std::size_t i = 0; i < count; ++i)
        if (titles[i] == kSamplePathPrefix + std::to_string(n)) {
            slots.push_back(ids[i]);
            ++n;
        }
    return slots;
}

namespace {

struct MemoryAttributes
{
    std::string title;
    DeclarativeUI::ParametersAttributes params;
    int64_t index = 0;
    uint64_t maxDuration = MultiSampleMemory::kDefaultMaxDurationMs;
};

MemoryAttributes ReadMemoryAttributes(const XmlNode* node, SShared& shared)
{
    MemoryAttributes a;
    const std::string context = DeclarativeUI::NodeNameOf(node);
    a.title = shared.GetRequiredAttribute("title", node, nullptr, context);
    a.params = DeclarativeUI::GetParametersAttributes(node, a.title, shared);
    a.index = GetRequiredAttributeValue<int32_t>("memory-index", node, nullptr, shared.mNumericConstants, context,
                                                 std::numeric_limits<int32_t>::max());
    a.maxDuration = GetAttributeValue<unsigned long long>("max-duration", node, nullptr,
                                                          MultiSampleMemory::kDefaultMaxDurationMs,
                                                          shared.mNumericConstants,
                                                          std::numeric_limits<unsigned long long>::max());
    return a;
}

std::vector<int> IdsOf(const DeclarativeUI::ParametersAttributes& params)
{
    const std::vector<int32_t> list = params.List();
    return std::vector<int>(list.begin(), list.end());
}

}  // namespace

std::unique_ptr<MultiSampleMemory> MultiSampleMemory::Create(const XmlNode* node, SShared& shared)
{
    return Create(node, shared, [](const std::string& name, IParameterControllerGenerator* generator,
                                   const std::vector<int>& paramIds, const std::vector<int>& samplePathIds,
                                   int64_t memoryIndex, uint64_t maxDurationMs, SmartComponent* root) {
        return std::make_unique<MultiSampleMemory>(name, generator, paramIds, samplePathIds, memoryIndex,
                                                   maxDurationMs, root);
    });
}

std::unique_ptr<MultiSampleMemory> MultiSampleMemory::Create(const XmlNode* node, SShared& shared, const Maker& make)
{
    const MemoryAttributes a = ReadMemoryAttributes(node, shared);
    const std::vector<int> slots = CollectSamplePathParams(a.params.ids, a.params.titles);
    // Refused before make is called, so a maker gets at least one slot.
    if (slots.empty())
        throw CException(std::string("MultiSampleMemory : multi_sample_memory must declare at least one sample with "
                                     "a multiple_params titled ") +
                             kSamplePathPrefix + "N.",
                         kMultiSource, __LINE__);
    return make(a.title, shared.mControllerGenerator, IdsOf(a.params), slots, a.index, a.maxDuration,
                shared.mRootComponent);
}

// ------------------------------------------------------------------ swappable

SwappableSampleMemory::SwappableSampleMemory(const std::string& name, IParameterControllerGenerator* generator,
                                             const std::vector<int>& paramIds,
                                             const std::vector<int>& samplePathIds, int selectedSlotParamId,
                                             int64_t memoryIndex, uint64_t maxDurationMs, SmartComponent* root)
    : MultiSampleMemory(name, generator, paramIds, samplePathIds, memoryIndex, maxDurationMs, root),
      mSelectedSlotParamId(selectedSlotParamId)
{
}

SwappableSampleMemory::~SwappableSampleMemory() = default;

// The selection is handled here. Other parameters take the base path, where a new path for a slot
// that is not selected is stored but not read, because this class's LoadSlot returns false for it.
void SwappableSampleMemory::UpdateViewFromModel(int paramId)
{
    if (paramId != mSelectedSlotParamId) {
        MultiSampleMemory::UpdateViewFromModel(paramId);
        return;
    }
    const double plain = GetParameterController(paramId)->GetPlainValue();
    // Written as a negated comparison so that NaN is refused too. With 3 slots, 2.7 passes and
    // selects slot 2, while 3.0 and -1 leave the selection as it is.
    if (!(plain >= 0.0) || plain >= static_cast<double>(mSlots.size()))
        return;
    const auto v = static_cast<uint64_t>(plain);
    if (v == mSelectedSlot)
        return;
    // Has to come before mSelectedSlot changes, since ClearSlot acts on the selected slot only;
    // LoadSlot has to come after it for the same reason. The old slot keeps its path, so selecting
    // it later can read the file again.
    ClearSlot(mSelectedSlot);
    mSelectedSlot = v;
    // A slot without a path has nothing to read: it stays empty, silently.
    if (!mSlots[v].path.empty() && LoadSlot(v, mSlots[v].path))
        NotifyListeners(v);
}

// Null also for a valid slot that is not selected, so a caller has to test the pointer even for a
// slot below GetSlotCount.
const SampleSlotData* SwappableSampleMemory::GetSample(uint64_t slot) const
{
    return slot == mSelectedSlot ? MultiSampleMemory::GetSample(slot) : nullptr;
}

bool SwappableSampleMemory::IsSlotEmpty(uint64_t slot) const
{
    return slot != mSelectedSlot || MultiSampleMemory::IsSlotEmpty(slot);
}

bool SwappableSampleMemory::LoadSlot(uint64_t slot, const std::string& path)
{
    // The slot test runs first, so a slot that is not selected causes no file access and no error
    // message.
    return slot == mSelectedSlot && MultiSampleMemory::LoadSlot(slot, path);
}

bool SwappableSampleMemory::ClearSlot(uint64_t slot)
{
    return slot == mSelectedSlot && MultiSampleMemory::ClearSlot(slot);
}

int SwappableSampleMemory::CollectParams(const std::vector<int32_t>& ids, const std::vector<std::string>& titles)
{
    const std::size_t count = std::min(ids.size(), titles.size());
    for (std::size_t i = 0; i < count; ++i)
        if (titles[i] == "selected-slot")
            return ids[i];
    throw CException("SwappableSampleMemory : swappable_sample_memory must declare a multiple_params titled "
                     "selected-slot.",
                     kSwappableSource, __LINE__);
}

std::unique_ptr<SwappableSampleMemory> SwappableSampleMemory::Create(const XmlNode* node, SShared& shared)
{
    const MemoryAttributes a = ReadMemoryAttributes(node, shared);
    const std::vector<int> slots = CollectSamplePathParams(a.params.ids, a.params.titles);
    if (slots.empty())
        throw CException(std::string("SwappableSampleMemory : swappable_sample_memory must declare at least one "
                                     "sample with a multiple_params titled ") +
                             kSamplePathPrefix + "N.",
                         kSwappableSource, __LINE__);
    const int selected = CollectParams(a.params.ids, a.params.titles);
    return std::make_unique<SwappableSampleMemory>(a.title, shared.mControllerGenerator, IdsOf(a.params), slots,
                                                   selected, a.index, a.maxDuration, shared.mRootComponent);
}

// ------------------------------------------------------------------ listen slot

uint64_t ReadListenSlot(const XmlNode* node, SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const std::string text = shared.GetRequiredAttribute("listen-slot", node, style, DeclarativeUI::NodeNameOf(node));
    if (text == "all")
        return MultiSampleMemory::kAllSlots;
    const double value = ArithmeticExpression::Evaluate(text, shared.mNumericConstants);
    // NaN, a negative value, and one of 2^64 or more are taken as every slot, since the cast below
    // is undefined for those out of range. Fractions are cut: 2.9 gives slot 2. The number of
    // slots is not known here; AddListener ignores a slot beyond it.
    if (!(value >= 0.0) || value >= 18446744073709551616.0)
        return MultiSampleMemory::kAllSlots;
    return static_cast<uint64_t>(value);
}

}  // namespace Korvane::JuceKorvaneLib
