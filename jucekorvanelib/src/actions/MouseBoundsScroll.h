#pragma once
// Two actions of the envelope and curve editors. "mouseboundsscroll" scrolls
// a wide time ruler (and the editor that follows it) while a point of the
// editor is dragged near the left or right edge of the visible area, and
// keeps the dragged point under the mouse as the content moves.
// "multienvautozoom" answers a request for the horizontal position of the
// last point over several editors with the largest of their answers.
//
// The ruler is the editors' TimeRuler; the dragged points are the editors'
// DraggablePoint handles.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/actions/ActionUtils.h"
#include "jucekorvanelib/widgets/points/DraggablePoint.h"
#include "jucekorvanelib/widgets/rulers/TimeRuler.h"

namespace Korvane::JuceKorvaneLib {

// An editor whose points can be dragged beyond the visible area of a
// scrolled time ruler. The editor calls SetDragState on every drag of a point.
class IMouseBoundsScrollComp
{
public:
    virtual ~IMouseBoundsScrollComp() = default;
    // The point of that index; null when there is none.
    virtual DraggablePoint* GetPoint(int index) = 0;
    void SetDragState(int x, int index, const juce::MouseEvent& event)
    {
        mDragX = x;
        mDragIndex = index;
        mLastDragEvent = std::make_unique<juce::MouseEvent>(event);
    }

    int32_t mDragX = 0;       // dragged point's position in the editor (pixels)
    int32_t mDragIndex = -1;  // -1: none
    std::unique_ptr<juce::MouseEvent> mLastDragEvent;
};

class MouseBoundsScroll : public ISmartComponentListener, public juce::Timer
{
public:
    static constexpr int kTimerPeriodMs = 33;

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    MouseBoundsScroll(const std::string& title, TimeRuler* timeRuler, SmartComponent* draggedComp);
    ~MouseBoundsScroll() override;

    void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    void timerCallback() override;

    // The horizontal step that the next tick applies (see the .cpp).
    int ComputeScrollStep() const;
    int32_t GetScrollStep() const { return mScrollStep; }

private:
    TimeRuler* mTimeRuler{};
    IMouseBoundsScrollComp* mScrollComp = nullptr;
    SmartComponent* mDraggedComp{};
    int32_t mScrollStep = 0;
    bool mInTimerCallback = false;
};

class MultiEnvAutoZoom : public Signals, public Slots, public ISmartComponentListener
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    explicit MultiEnvAutoZoom(const std::string& title);
    ~MultiEnvAutoZoom() override;

    void AddOwner(SmartComponent* component, DraggablePoint::Owner* owner);
    void onSmartComponentDeleted(SmartComponent* component) override;
    // Emits "SendLastPtPosition" with the largest last-point position (0 without owners).
    void LastPtPositionAsked();
    std::size_t GetOwnerCount() const { return mOwners.size(); }

private:
    std::vector<std::pair<SmartComponent*, DraggablePoint::Owner*>> mOwners;
    boost::signals2::signal<void(double)> mSendLastPtPosition;
};

}  // namespace Korvane::JuceKorvaneLib
