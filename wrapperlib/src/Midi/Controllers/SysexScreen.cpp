/*
 * Gives each screen its output manager and browser at construction and offers redrawing and
 * recomputing as slots, which signals can then trigger.
 */
#include "wrapperlib/Midi/Controllers/SysexScreen.h"

#include "basictools/CException.h"
#include "wrapperlib/Midi/OutputHWManager.h"

namespace Korvane::WrapperLib {

// A null manager counts as having no browser, so it ends in the same exception.
SysexScreen::SysexScreen(std::string name, OutputHWManager* manager)
    : SysexComponent(std::move(name)), mManager(manager), mBrowser(manager ? manager->GetSysexBrowser() : nullptr)
{
    if (mBrowser == nullptr)
        throw CException("[SYXML] Controller browser not initialized ", "wrapperlib/src/Midi/Controllers/SysexScreen",
                         __LINE__);
    RegisterSlot<void()>("DisplayScreen", [this] { Display(true); });
    RegisterSlot<void()>("UpdateScreenContent", [this] { UpdateContent(false); });
    RegisterSlot<void()>("UpdateScreenContentAndDisplay", [this] { UpdateContent(true); });
}

} // namespace Korvane::WrapperLib
