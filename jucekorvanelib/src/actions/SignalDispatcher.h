#pragma once
// The "signal_dispatcher" action: receives a signal through one named slot
// of its own (the mode) and passes it on to its "target" children: to the
// target of an index, to every target, to the first target with an index
// added or translated through a table, reduced to a void signal, or combined
// with other inputs by a logical or / and. Each target is fed by a private
// signal "__<n>" connected to the target's slot text, so a target slot may
// take another signature through an adapter.
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class SignalDispatcher : public ISmartComponentListener, public Slots, public Signals
{
public:
    struct Target
    {
        Slots* slots = nullptr;  // null for a placeholder
        std::string title;
        std::string slot;
        void* signal = nullptr;  // the boost signal of the mode's children signature
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    SignalDispatcher(const std::string& name, std::string mode, int32_t nbGeneratedSlots,
                     std::vector<std::string> arguments);
    ~SignalDispatcher() override = default;

    void AddTarget(Target target) { mTargets.push_back(std::move(target)); }
    void SetAlwaysEvaluateAndSignal(bool always) { mAlwaysEvaluateAndSignal = always; }
    // Checks the mode's rules, connects the targets and registers the slots.
    void SetupMode();

    const std::string& GetMode() const { return mMode; }
    const std::vector<Target>& GetTargets() const { return mTargets; }
    bool IsEnabled() const { return mEnabled; }

private:
    template <class Sig>
    void ConnectChildren();
    template <class Sig, class... Args>
    void Send(Target& target, Args&&... args);
    template <class Sig, class... Args>
    void SendAll(Args&&... args);
    template <class Sig, class... Args>
    void SendFirst(Args&&... args);
    template <class Sig, class... Args>
    void SendIndex(int index, Args&&... args);
    // The table value of a Reindex call; none (after logging) when the index
    // is out of range or there is no target, none (silently) for "_".
    bool Reindex(int index, int& value, const char* modeText);
    void Combine(bool isOr);
    [[noreturn]] void Fail(const std::string& message, int line) const;

    std::string mName;
    std::string mMode;
    int32_t mNbGeneratedSlots = 0;
    bool mEnabled = true;
    std::vector<std::string> mArguments;
    std::vector<Target> mTargets;
    std::vector<int32_t> mCombineInputs;
    bool mAlwaysEvaluateAndSignal = false;
    int32_t mLastInt = 0;
    std::string mLastString;
    std::string mLastStringArg;
    int32_t mLastStringIntArg = 0;
    double mLastDouble1 = 0.0;
    double mLastDouble2 = 0.0;
    double mLastDouble = 0.0;
    bool mHasLastValue = false;
    std::vector<std::shared_ptr<void>> mSignalStore;
};

}  // namespace Korvane::JuceKorvaneLib
