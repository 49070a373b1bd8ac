#pragma once
// The action the builder makes for a tag whose class is not available yet:
// it carries its title (and empty signal and slot tables) so that
// descriptions that declare it still load.
#include <string>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"

namespace Korvane::JuceKorvaneLib {

class StandInAction : public DeclarativeUI::ISmartComponentListener,
                      public DeclarativeUI::Signals,
                      public DeclarativeUI::Slots
{
public:
    StandInAction(const std::string& tag, const std::string& title) : ISmartComponentListener(title), mTag(tag) {}
    const std::string& GetTag() const { return mTag; }

private:
    std::string mTag;
};

}  // namespace Korvane::JuceKorvaneLib
