#pragma once
// The AAX bridge's host interface as the editor sees it. The bridge module
// itself exists only where AAX hosts run; on Linux nothing fills the pointer,
// and the editor's gesture reports go to whatever IAAXHost a caller installs
// (a recording host in tests).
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

    virtual ~IAAXHost() = default;
    // A GUI gesture on a parameter: 0 begin, 1 end, 2 drag.
    virtual void OnParameterEdit(int32_t parameterId, int32_t gesture) = 0;
};

// A base of the AAX editor view: holds the bridge's host, which the bridge
// stores after it created the view.
class AAXHostNotifier
{
public:
    virtual ~AAXHostNotifier() = default;
    void SetAAXHost(IAAXHost* host) { mAAXHost = host; }
    IAAXHost* GetAAXHost() const { return mAAXHost; }
    // Passes a gesture on when a host is set and the id is not negative;
    // true when it was passed.
    bool NotifyParameterEdit(int32_t parameterId, int32_t gesture) const;

protected:
    IAAXHost* mAAXHost = nullptr;
};

} // namespace Korvane
