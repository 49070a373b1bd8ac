#include "jucekorvanelib/basics/BasicModel.h"

#include <atomic>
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
    template <class Make>
    T& Get(Make make)
    {
        if (!mReady.load(std::memory_order_acquire))
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mReady.load(std::memory_order_relaxed))
            {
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
        std::unique_ptr<T> gone;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (!mReady.load(std::memory_order_relaxed))
                return;
            gone = std::move(mInstance);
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

BasicParametersDescriptors& BasicParametersDescriptors::Instance()
{
    static BasicParametersDescriptors store;
    return store;
}

BasicParameterDescriptor& BasicParametersDescriptors::Get(int32_t id)
{
    const auto found = mDescriptors.find(static_cast<uint32_t>(id));
    return found != mDescriptors.end() ? found->second : mDefault;
}

void BasicParametersDescriptors::RegisterView(int32_t id, DeclarativeUI::IViewControlled* view)
{
    const auto found = mDescriptors.find(static_cast<uint32_t>(id));
    if (found != mDescriptors.end() && view != nullptr)
        found->second.views.insert(view);
}

void BasicParametersDescriptors::UnregisterView(int32_t id, DeclarativeUI::IViewControlled* view)
{
    const auto found = mDescriptors.find(static_cast<uint32_t>(id));
    if (found != mDescriptors.end())
        found->second.views.erase(view);
}

void BasicParametersDescriptors::AddDescriptor(const BasicParameterDescriptor& descriptor)
{
    mDescriptors[static_cast<uint32_t>(descriptor.id)] = descriptor;
}

// ------------------------------------------------------------------ controller

DeclarativeUI::DataView BasicParameterController::GetData() const
{
    const std::string& data = Descriptor().data;
    return {reinterpret_cast<const uint8_t*>(data.data()), static_cast<int32_t>(data.size())};
}

void BasicParameterController::NotifyViews()
{
    // A copy: a view may unregister while it updates.
    const std::set<DeclarativeUI::IViewControlled*> views = Descriptor().views;
    for (DeclarativeUI::IViewControlled* view : views)
        view->NotifyViewFromModel(mId);
}

void BasicParameterController::SetValueFromGui(float value, bool notify)
{
    Descriptor().value = value;
    if (notify)
        NotifyViews();
}

void BasicParameterController::SetDataFromGui(DeclarativeUI::DataView data, bool notify)
{
    BasicParameterDescriptor& d = Descriptor();
    d.data.assign(reinterpret_cast<const char*>(data.data), data.data != nullptr ? static_cast<std::size_t>(data.size) : 0u);
    if (notify)
        NotifyViews();
}

// ------------------------------------------------------------------ managers

BasicPresetManager& GetBasicPresetManager()
{
    return PresetManagerHolder().Get([] {
        auto manager = std::make_unique<BasicPresetManager>();
        manager->SetPresetParamWrapper(std::make_unique<BasicPresetParamWrapper>(manager.get()));
        return manager;
    });
}

void DeleteBasicPresetManager()
{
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
    : UIBuilder(nullptr, root, 0, &GetBasicMidiAssignmentManager())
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
    BasicParametersDescriptors::Instance().RegisterView(paramId, view);
    return new BasicParameterController(paramId, view);
}

void BasicUIBuilder::RebindParameterController(DeclarativeUI::IParameterController* controller, int newParamId)
{
    auto* basic = dynamic_cast<BasicParameterController*>(controller);
    if (basic == nullptr)
        return;
    BasicParametersDescriptors& store = BasicParametersDescriptors::Instance();
    store.UnregisterView(basic->GetParamId(), basic->GetView());
    store.RegisterView(newParamId, basic->GetView());
    basic->SetParamId(newParamId);
}

void BasicUIBuilder::DumpParameters(bool)
{
    BasicParametersDescriptors& store = BasicParametersDescriptors::Instance();
    for (std::size_t id = 0; id < store.GetCount(); ++id)
    {
        const BasicParameterDescriptor& d = store.Get(static_cast<int32_t>(id));
        std::ostringstream line;
        line << "Param: " << std::left << std::setw(20) << d.name << " - Id:" << std::right << std::setw(6) << id
             << " - Val: " << std::setw(6) << d.value;
        CLog::Log("gui", kLogNotice, line.str());
    }
}

std::pair<int32_t, bool> BasicUIBuilder::FindParamId(const std::string& name)
{
    const BasicParametersDescriptors& store = BasicParametersDescriptors::Instance();
    for (const auto& [id, d] : store.GetDescriptors())
        if (d.name == name)
            return {d.id, true};
    if (store.GetDefault().name == name)
        return {store.GetDefault().id, true};
    CLog::Log("gui", kLogError, "Param not found: ", name);
    throw CException("Param not found: " + name, kSource, __LINE__);
}

} // namespace Korvane::JuceKorvaneLib
