#pragma once
// The base of the non-visual actions of a screen description: an action
// carries named signals and slots like a component, so the description's
// connections reach it by its name.
#include <string>

#include "jucekorvanelib/DeclarativeUI/Signals.h"

namespace Korvane::WrapperLib {

struct SysexShared;

class ISysexAction : public JuceKorvaneLib::DeclarativeUI::Signals, public JuceKorvaneLib::DeclarativeUI::Slots
{
public:
    explicit ISysexAction(std::string name) : mName(std::move(name)) {}
    ~ISysexAction() override = default;

    virtual bool IsPending() const { return false; }
    // Called once for every registered action after the whole description
    // is built and connected.
    virtual void InitAfterBuild(SysexShared& shared) { (void)shared; }

    const std::string& GetName() const { return mName; }

protected:
    std::string mName;
};

} // namespace Korvane::WrapperLib
