#pragma once
// Shared pieces of the screen-tree tests: a driven ActionClock, slot calls
// by name, a recorder of signals, and a component that counts its outputs.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/any.hpp>

#include "../../../Params/tests/LogCapture.h"
#include "jucekorvanelib/DeclarativeUI/ActionClock.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "wrapperlib/Midi/Controllers/SysexComponent.h"

namespace Korvane::WrapperLib::Testing {

namespace DUI = JuceKorvaneLib::DeclarativeUI;

// The ActionClock in steps of whole milliseconds, from 1 s on.
class DrivenClock
{
public:
    DrivenClock()
    {
        DUI::ActionClock::SetSource([this] { return mNowNs; });
    }
    ~DrivenClock() { DUI::ActionClock::Reset(); }
    void AdvanceMs(int64_t ms) { mNowNs += ms * 1'000'000; }

private:
    int64_t mNowNs = 1'000'000'000;
};

// Calls the slot of that name with the arguments of its signature.
template <class Sig, class... Args>
void CallSlot(DUI::Slots& slots, const std::string& name, Args&&... args)
{
    DUI::SignalSlotEntry entry;
    if (!slots.GetSlot(name, entry))
        throw std::runtime_error("no slot " + name);
    boost::any_cast<std::function<Sig>>(entry.mValue)(std::forward<Args>(args)...);
}

// Records what signals carry, as "label" or "label:value", in arrival order.
class SignalRecorder
{
public:
    // Connects a signal of `from` to the recorder slot "Void", "Int", "Text" or "TextInt".
    void Listen(DUI::Signals& from, const std::string& signal, const std::string& slot, const std::string& label)
    {
        mLabels.push_back(std::make_unique<Labelled>(events, label));
        DUI::SignalConnector connector(&from, mLabels.back().get());
        if (!connector.Connect(signal, slot))
            throw std::runtime_error("cannot listen to " + signal);
    }

    std::vector<std::string> events;

private:
    class Labelled : public DUI::Slots
    {
    public:
        Labelled(std::vector<std::string>& out, std::string label) : mOut(out), mLabel(std::move(label))
        {
            RegisterSlot<void()>("Void", [this] { mOut.push_back(mLabel); });
            RegisterSlot<void(int)>("Int", [this](int v) { mOut.push_back(mLabel + ":" + std::to_string(v)); });
            RegisterSlot<void(const std::string&)>(
                "Text", [this](const std::string& v) { mOut.push_back(mLabel + ":" + v); });
            RegisterSlot<void(const std::string&, int)>("TextInt", [this](const std::string& v, int i) {
                mOut.push_back(mLabel + ":" + v + "@" + std::to_string(i));
            });
        }

    private:
        std::vector<std::string>& mOut;
        std::string mLabel;
    };
    std::vector<std::unique_ptr<Labelled>> mLabels;
};

// A component that counts its outputs and records the events it takes.
class CountingComponent : public SysexComponent
{
public:
    explicit CountingComponent(std::string name, bool displaysChildren = true) : SysexComponent(std::move(name))
    {
        mDisplaysChildren = displaysChildren;
    }
    void DisplayImpl() override { ++outputs; }
    bool HandleEvent(const SysexEvent& event) override
    {
        seen.push_back(event.kind);
        return takes == event.kind;
    }
    int outputs = 0;
    int32_t takes = -1;
    std::vector<int32_t> seen;
};

// The log lines of the "controllers" channel from error level on.
class ControllersLog : public LogCapture
{
public:
    ControllersLog() { CLog::GetInstance().SetCategoryLevel("controllers", kLogError); }
};

} // namespace Korvane::WrapperLib::Testing
