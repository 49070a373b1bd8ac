#pragma once
// A plain component, mouse group or button that signals
// "IsDraggedOverByASource" once a modulation source has been held over it
// for the delay; it accepts no drop.
#include <string>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/modulation/ClockTimers.h"
#include "jucekorvanelib/widgets/modulation/IDragSource.h"
#include "jucekorvanelib/widgets/modulation/ModulationPopUp.h"

namespace Korvane::JuceKorvaneLib {

template <class Base>
class ModulationDragTargetT : public Base, public juce::DragAndDropTarget, public juce::Timer
{
public:
    template <class... Args>
    explicit ModulationDragTargetT(int delayMs, Args&&... args) : Base(std::forward<Args>(args)...), mDelayMs(delayMs)
    {
        Base::template RegisterSignal<void()>("IsDraggedOverByASource", &mDraggedOver);
    }

    bool isInterestedInDragSource(const SourceDetails& details) override
    {
        return dynamic_cast<IDragSource*>(details.sourceComponent.get()) != nullptr;
    }
    void itemDragEnter(const SourceDetails& details) override
    {
        if (dynamic_cast<IDragSource*>(details.sourceComponent.get()) == nullptr)
            return;
        if (mDelayMs < 1)
            mDraggedOver();
        else
            mTimer.Start(0, mDelayMs);
    }
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails&) override { mTimer.Stop(0); }
    void itemDropped(const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }
    int GetDelayMs() const { return mDelayMs; }
    // Runs the timer when it is due by the action clock (tests that drive
    // the clock).
    void PollTimers() { mTimer.PollTimers(); }

protected:
    // The delay is over: the timer stops, then the signal fires.
    void timerCallback() override
    {
        if (!mTimer.Due(0))
            return;
        mTimer.Stop(0);
        mDraggedOver();
    }

private:
    int mDelayMs;
    boost::signals2::signal<void()> mDraggedOver;
    // The one-shot delay (id 0), the toolkit timer due on the action clock.
    ClockTimers mTimer{[this](int, int ms) { juce::Timer::startTimer(ms); }, [this](int) { juce::Timer::stopTimer(); },
                       [this](int) { timerCallback(); }};
};

struct ModulationDragTarget
{
    static SmartComponent* Create(const XmlNode* node, const std::string& name, SShared& shared);
};

}  // namespace Korvane::JuceKorvaneLib
