#pragma once
// The scrolling description label of the toolbar, as far as the message
// manager uses it: its text, and restarting, stopping and resetting its
// scrolling. It does not scroll yet: it shows its text.
#include <string>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class AutoScrollLabel : public DeclarativeUI::SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    void RestartScrolling() { ++mRestarts; }
    void StopScrolling() { mScrolling = false; }
    void ResetScrollPosition() { mScrollPosition = 0; }
    int GetRestartCount() const { return mRestarts; }

private:
    int mRestarts = 0;
    bool mScrolling = false;
    int mScrollPosition = 0;
};

}  // namespace Korvane::JuceKorvaneLib
