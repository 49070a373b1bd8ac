/*
 * Ties widgets to parameters by id: a controller registers its view with the shared descriptor
 * store, reads and writes through that store, and the store calls the registered views back when a
 * change asks for it. The preset wrapper moves values between the same descriptors and a preset,
 * without going through the controllers. The builder creates the controllers and fetches the two
 * managers, which are made under a lock when first needed and dropped when a builder is destroyed.
 * Descriptors should be in the store before controllers are made, because registering for an
 * unknown id does nothing.
 */
#include "jucekorvanelib/basics/BasicModel.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iomanip>
#include <mutex>
#include <sstream>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/Midi/BasicMidiAssignmentManager.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSource = "jucekorvanelib/src/basics/BasicModel";

// A process-wide instance made on first use and deleted on request, safe
// from any thread: the ready flag is tested before and after the mutex.
template <class T>
class Holder
{
public:
    // The make function runs with the mutex held, so it must not call Get or Delete on the same
    // holder: the mutex is not recursive and the thread would block itself.
    template <class Make>
    T& Get(Make make)
    {
        // The acquire pairs with the release store below: a thread that sees true here also sees
        // the finished instance, without taking the lock.
        if (!mReady.load(std::memory_order_acquire))
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // Two threads may both have found the flag false; the second to get the lock must not
            // make another instance. Relaxed order is enough because the mutex already orders the
            // accesses.
            if (!mReady.load(std::memory_order_relaxed))
            {
                // If make throws, the flag stays false and the next call tries again.
                mInstance = make();
                mReady.store(true, std::memory_order_release);
            }
        }
        return *mInstance;
    }
    void Delete()
    {
        if (!mReady.load(std::memory_order_acquire))
            return;
        // Declared outside the locked block so that the instance is destroyed after the mutex is
        // released, and a long destructor does not hold up other threads.
        std::unique_ptr<T> gone;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mReady.load(std::memory_order_relaxed))
                return;
            gone = std::move(mInstance);
            // With the flag down again, the next Get makes a new instance.
            mReady.store(false, std::memory_order_release);
        }
    }

private:
    std::unique_ptr<T> mInstance;
    std::atomic<bool> mReady{false};
    std::mutex mMutex;
};

Holder<BasicPresetManager>& PresetManagerHolder()
{
    // A function-local static is constructed once, on the first call, even when several threads
    // arrive together.
    static Holder<BasicPresetManager> holder;
    return holder;
}

Holder<BasicMidiAssignmentManager>& MidiManagerHolder()
{
    static Holder<BasicMidiAssignmentManager> holder;
    return holder;
}

} // namespace

// ------------------------------------------------------------------ descriptors

BasicParameterDescriptor& BasicParametersDescriptors::Get(int32_t id)
{
    // Ids are signed but the keys are unsigned. AddDescriptor casts the same way, so a negative id
    // still finds its entry: -1 is looked up as 4294967295.
    const auto found = mDescriptors.find(static_cast<uint32_t>(id));
    return found != mDescriptors.end() ? found->second : mDefault;
}

void BasicParametersDescriptors::SetValue(int32_t id, float value, bool notify)
{
    // Without this check Get would hand out the default descriptor, and the write would change
    // what every unknown id reads.
    if (!Has(id))
        return;
    Get(id).value = value;
    if (notify)
        NotifyViews(id);
}

void BasicParametersDescriptors::SetData(BasicParameterDescriptor& descriptor, const uint8_t* bytes, std::size_t size)
{
    descriptor.holdsData = true;
    if (bytes == nullptr)
        descriptor.data.assign(size, '\0');
    else
        descriptor.data.assign(reinterpret_cast<const char*>(bytes), size);
}

void BasicParametersDescriptors::NotifyViews(int32_t id)
{
    if (!Has(id))
        return;
    // A copy: a view may unregister while it updates.
    const std::set<DeclarativeUI::IViewControlled*> views = Get(id).views;
    for (DeclarativeUI::IViewControlled* view : views)
        view->NotifyViewFromModel(id);
}

void BasicParametersDescriptors::AddListener(int32_t id, DeclarativeUI::IViewControlled* view)
{
    // Uses find instead of Get so that no view is ever attached to the shared default descriptor.
    const auto found = mDescriptors.find(static_cast<uint32_t>(id));
    if (found != mDescriptors.end() && view != nullptr)
        found->second.views.insert(view);
}

void BasicParametersDescriptors::RemoveListener(int32_t id, DeclarativeUI::IViewControlled* view)
{
    const auto found = mDescriptors.find(static_cast<uint32_t>(id));
    if (found != mDescriptors.end())
        found->second.views.erase(view);
}

void BasicParametersDescriptors::AddDescriptor(const BasicParameterDescriptor& descriptor)
{
    // An existing descriptor with this id is replaced whole, its set of views included.
    mDescriptors[static_cast<uint32_t>(descriptor.id)] = descriptor;
}

// ------------------------------------------------------------------ controller

BasicParameterController::BasicParameterController(int32_t id, DeclarativeUI::IViewControlled* view)
    : mId(id), mView(view)
{
    BasicParametersDescriptors::GetInstance().AddListener(mId, mView);
}

BasicParameterController::~BasicParameterController()
{
    // The view pointer serves only as a key here and is not dereferenced.
    BasicParametersDescriptors::GetInstance().RemoveListener(mId, mView);
}

void BasicParameterController::SetParamId(int32_t id)
{
    BasicParametersDescriptors& store = BasicParametersDescriptors::GetInstance();
    // Removal comes first so that a call with the current id leaves the view registered; the other
    // way round it would end up removed.
    store.RemoveListener(mId, mView);
    store.AddListener(id, mView);
    mId = id;
}

DeclarativeUI::DataView BasicParameterController::GetData() const
{
    const std::string& data = Descriptor().data;
    // Points into the descriptor's own string, so the result holds only until that data is next
    // changed.
    return {reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(data.size())};
}

int BasicParameterController::GetDiscreteIndex() const
{
    return GetValueIndex();
}

std::string BasicParameterController::GetValueText() const
{
    const BasicParameterDescriptor& d = Descriptor();
    std::string text;
    // Value names take precedence over the view's text and work without a view. The early return
    // for a missing view also skips the unit.
    if (!d.valueNames.empty())
        text = d.valueNames[static_cast<size_t>(GetDiscreteIndex())];
    else if (mView == nullptr)
        return {};
    else
        text = mView->GetOwnValueText(mId).value_or(d.textValue);
    if (!d.unit.empty())
        text += " " + d.unit;
    return text;
}

uint32_t BasicParameterController::GetColour() const
{
    const std::string& data = Descriptor().data;
    if (data.size() != 4)
        return 0xFFFFFFu;
    uint32_t colour = 0;
    // Copied bytewise because the string's buffer need not be aligned for an integer. The result
    // follows the machine's byte order: on a little-endian one the bytes 01 02 03 04 give
    // 0x04030201.
    std::memcpy(&colour, data.data(), 4);
    return colour;
}

void BasicParameterController::SetValueFromGui(float value, bool notify)
{
    // An id without a descriptor reads the default one and keeps it.
    BasicParametersDescriptors::GetInstance().SetValue(mId, value, notify);
}

void BasicParameterController::SetDataFromGui(DeclarativeUI::DataView data, bool notify)
{
    BasicParametersDescriptors& store = BasicParametersDescriptors::GetInstance();
    // Descriptor() would return the shared default for an unknown id, and the data would then show
    // up under all such ids.
    if (!store.Has(mId))
        return;
    // Null data forces the size to 0, so the parameter becomes empty instead of being filled with
    // zero bytes.
    BasicParametersDescriptors::SetData(Descriptor(), data.data, data.data != nullptr ? static_cast<std::size_t>(data.size) : 0u);
    if (notify)
        store.NotifyViews(mId);
}

// ------------------------------------------------------------------ preset wrapper

void BasicPresetParamWrapper::ApplyParamValue(PresetData& preset, int32_t id, int32_t)
{
    BasicParametersDescriptors& store = BasicParametersDescriptors::GetInstance();
    if (!store.Has(id))
        return;
    BasicParameterDescriptor& d = store.Get(id);
    // A data entry under the name wins, and the number is then not looked at. With neither entry
    // the descriptor keeps its current value.
    if (const auto text = preset.mDataParameters.find(d.name); text != preset.mDataParameters.end())
        BasicParametersDescriptors::SetData(d, reinterpret_cast<const uint8_t*>(text->second.data()), text->second.size());
    else if (const auto number = preset.mParameters.find(d.name); number != preset.mParameters.end())
        d.value = number->second;
}

void BasicPresetParamWrapper::StoreParamValue(PresetData& preset, int32_t id, int32_t)
{
    BasicParametersDescriptors& store = BasicParametersDescriptors::GetInstance();
    if (!store.Has(id))
        return;
    const BasicParameterDescriptor& d = store.Get(id);
    // The descriptor, not the preset, decides the kind: one that has ever been given data is
    // stored as data, even if it is empty now.
    if (d.holdsData)
        preset.mDataParameters[d.name] = BasicParametersDescriptors::GetData(d);
    else
        preset.mParameters[d.name] = d.value;
}

std::string BasicPresetParamWrapper::GetParamDisplayName(int32_t id)
{
    return BasicParametersDescriptors::GetInstance().Get(id).displayName;
}

std::string BasicPresetParamWrapper::GetParamName(int32_t id)
{
    return BasicParametersDescriptors::GetInstance().Get(id).name;
}

int32_t BasicPresetParamWrapper::GetParamKind(int32_t id) const
{
    return BasicParametersDescriptors::GetInstance().Get(id).kind;
}

std::vector<int32_t> BasicPresetParamWrapper::GetPresetParamIds(int32_t, int32_t)
{
    std::vector<int32_t> ids;
    // The ids come out in unsigned key order, so negative ones follow all the others. Both
    // arguments are ignored and the full list is returned.
    for (const auto& [id, descriptor] : BasicParametersDescriptors::GetInstance().GetDescriptors())
        ids.push_back(static_cast<int32_t>(id));
    return ids;
}

std::string BasicPresetParamWrapper::GetInstrumentVersion(int32_t productId)
{
    switch (productId) {
    case 3: return "2.2";
    case 6: return "3.3";
    case 60: return "1.1.1.1";
    default: return {};
    }
}

// ------------------------------------------------------------------ managers

BasicPresetManager& GetBasicPresetManager()
{
    // The wrapper is attached before the holder publishes the manager, so no caller can get a
    // manager without one.
    return PresetManagerHolder().Get([] {
        auto manager = std::make_unique<BasicPresetManager>();
        manager->SetPresetParamWrapper(std::make_unique<BasicPresetParamWrapper>(manager.get()));
        return manager;
    });
}

void DeleteBasicPresetManager()
{
    // Does nothing when no manager exists, so repeated calls are harmless.
    PresetManagerHolder().Delete();
}

BasicMidiAssignmentManager& GetBasicMidiAssignmentManager()
{
    return MidiManagerHolder().Get([] { return std::make_unique<BasicMidiAssignmentManager>(); });
}

void DeleteBasicMidiAssignmentManager()
{
    MidiManagerHolder().Delete();
}

// ------------------------------------------------------------------ builder

BasicUIBuilder::BasicUIBuilder(DeclarativeUI::SmartComponent* root)
    : UIBuilder(&GetBasicPresetManager(), root, 0, &GetBasicMidiAssignmentManager())
{
    GetShared().mPresetManager = &GetBasicPresetManager();
}

BasicUIBuilder::~BasicUIBuilder()
{
    DeleteBasicPresetManager();
    DeleteBasicMidiAssignmentManager();
}

DeclarativeUI::IParameterController* BasicUIBuilder::CreateParameterController(int paramId,
                                                                               DeclarativeUI::SmartComponent*,
                                                                               DeclarativeUI::IViewControlled* view)
{
    // The caller receives a raw pointer. Construction registers the view, and only deleting the
    // controller takes it off the listeners again.
    return new BasicParameterController(paramId, view);
}

void BasicUIBuilder::RebindParameterController(DeclarativeUI::IParameterController* controller, int newParamId)
{
    // The cast gives null both for a null pointer and for a controller of another class; either is
    // left untouched.
    auto* basic = dynamic_cast<BasicParameterController*>(controller);
    if (basic == nullptr)
        return;
    basic->SetParamId(newParamId);
}

void BasicUIBuilder::DumpParameters(bool)
{
    BasicParametersDescriptors& store = BasicParametersDescriptors::GetInstance();
    for (std::size_t id = 0; id < store.GetCount(); ++id)
    {
        const BasicParameterDescriptor& d = store.Get(static_cast<int32_t>(id));
        std::ostringstream line;
        // A width applies to the next item only and is set again for each column, while left and
        // right stay in force until changed.
        line << "Param: " << std::left << std::setw(20) << d.name << " - Id:" << std::right << std::setw(6) << id
             << " - Val: " << std::setw(6) << d.value;
        CLog::Log("gui", kLogNotice, line.str());
    }
}

std::pair<int32_t, bool> BasicUIBuilder::FindParamId(const std::string& name)
{
    const BasicParametersDescriptors& store = BasicParametersDescriptors::GetInstance();
    // A linear search in key order: if two descriptors share a name, the one with the lower key is
    // found.
    for (const auto& [id, d] : store.GetDescriptors())
        if (d.name == name)
            return {d.id, true};
    // The default descriptor is tried last, so a real one with the same name wins. The flag in the
    // result is true on both paths, since a failed search leaves by the exception.
    if (store.GetDefault().name == name)
        return {store.GetDefault().id, true};
    // Logged before the throw, so the missing name is recorded even if a caller swallows the
    // exception.
    CLog::Log("gui", kLogError, "Param not found: ", name);
    throw CException("Param not found: " + name, kSource, __LINE__);
}

} // namespace Korvane::JuceKorvaneLib
