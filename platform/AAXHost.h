#pragma once
// The AAX bridge's host interface as the editor sees it. One header for both
// modules: the plug-in's AAX editor view has an AAXHostNotifier part, and the
// bridge (aaxbridge) finds that part from the view's IPlugView pointer with a
// run-time cast across the two modules and stores its IAAXHost there. Both
// types are plain: IAAXHost has one virtual operation, AAXHostNotifier none,
// and neither is ever deleted through a pointer to it.
#include <cstdint>

namespace Korvane {

class IAAXHost
{
public:
    enum Gesture : int32_t
    {
        kGestureBegin = 0,
        kGestureEnd = 1,
        kGestureDrag = 2
    };

    // A GUI gesture on a parameter: 0 begin, 1 end, 2 drag.
    virtual void OnParameterEdit(int32_t parameterId, int32_t gesture) = 0;

protected:
    ~IAAXHost() = default;
};

// A base of the AAX editor view: holds the bridge's host, which the bridge
// stores after it created the view.
class AAXHostNotifier
{
public:
    void SetAAXHost(IAAXHost* host) { mAAXHost = host; }
    IAAXHost* GetAAXHost() const { return mAAXHost; }
    // Passes a gesture on when a host is set and the id is not negative;
    // true when it was passed.
    bool NotifyParameterEdit(int32_t parameterId, int32_t gesture) const;

protected:
    ~AAXHostNotifier() = default;
    IAAXHost* mAAXHost = nullptr;
};

} // namespace Korvane
