#pragma once
// A plain component, mouse group or button that signals
// "IsDraggedOverByASource" once a modulation source has been held over it
// for the delay; it accepts no drop.
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/modulation/ClockTimers.h"
#include "jucekorvanelib/widgets/modulation/IDragSource.h"
#include "jucekorvanelib/widgets/modulation/ModulationPopUp.h"

namespace Korvane::JuceKorvaneLib {

template <class Base>
class ModulationDragTargetT : public Base, public juce::DragAndDropTarget, public ClockTimers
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
            startTimer(0, mDelayMs);
    }
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails&) override { stopTimer(0); }
    void itemDropped(const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }
    int GetDelayMs() const { return mDelayMs; }

protected:
    void timerCallback(int id) override
    {
        stopTimer(id);
        mDraggedOver();
    }

private:
    int mDelayMs;
    boost::signals2::signal<void()> mDraggedOver;
};

struct ModulationDragTarget
{
    static SmartComponent* Create(const XmlNode* node, const std::string& name, SShared& shared);
};

}  // namespace Korvane::JuceKorvaneLib
