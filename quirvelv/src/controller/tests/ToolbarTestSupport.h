#pragma once
// The product toolbar's timers on a clock that the test advances: a step
// starts timer 1, and the load follows only when the test moves the clock
// past its deadline.
#include <functional>
#include <map>
#include <vector>

#include "ui/QuirvelToolbar.h"

namespace Korvane::Quirvel::Testing {

class ClockTimers : public IToolbarTimers
{
public:
    void Start(int id, int ms) override { deadlines[id] = now + ms; }
    void Stop(int id) override { deadlines.erase(id); }
    bool IsRunning(int id) const override { return deadlines.count(id) != 0; }
    // Advances the clock, firing the timers that come due.
    void Advance(int ms, const std::function<void(int id)>& fire)
    {
        now += ms;
        std::vector<int> due;
        for (const auto& [id, at] : deadlines)
            if (at <= now)
                due.push_back(id);
        for (int id : due)
            fire(id);
    }
    void Advance(int ms, QuirvelToolbar& toolbar)
    {
        Advance(ms, [&toolbar](int id) { toolbar.timerCallback(id); });
    }
    int now = 0;
    std::map<int, int> deadlines;
};

} // namespace Korvane::Quirvel::Testing
