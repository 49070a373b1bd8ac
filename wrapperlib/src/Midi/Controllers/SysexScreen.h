#pragma once
// The base of every keyboard screen: a node that recomputes its content on
// request. A screen takes the controller browser from the output manager
// when it is made, so the browser must exist before any screen.
#include <string>

#include "wrapperlib/Midi/Controllers/SysexComponent.h"

namespace Korvane::WrapperLib {

class MidiControllerBrowser;
class OutputHWManager;

class SysexScreen : public SysexComponent
{
public:
    // Throws "[SYXML] Controller browser not initialized " without a browser.
    SysexScreen(std::string name, OutputHWManager* manager);

    // Recomputes the content from the model; shows it when display is set.
    virtual void UpdateContent(bool display) = 0;

    MidiControllerBrowser* GetBrowser() const { return mBrowser; }
    OutputHWManager* GetOutputManager() const { return mManager; }

protected:
    OutputHWManager* mManager = nullptr;
    MidiControllerBrowser* mBrowser = nullptr;
};

} // namespace Korvane::WrapperLib
