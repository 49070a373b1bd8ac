#pragma once
// The action made for a tag whose class is not available yet: it carries its
// title (and empty signal and slot tables) so that descriptions that declare
// it still load.
#include <string>

#include "actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class StandInAction : public ISmartComponentListener, public Signals, public Slots
{
public:
    StandInAction(const std::string& tag, const std::string& title) : ISmartComponentListener(title), mTag(tag) {}
    const std::string& GetTag() const { return mTag; }

private:
    std::string mTag;
};

}  // namespace Korvane::JuceKorvaneLib
