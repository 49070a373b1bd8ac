#pragma once
// The "multicomponentlistener" action: watches an ordered list of components
// and, whenever one of them is shown or hidden, signals the index of the
// first one that is visible ("sendfirstvisible").
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class MultiComponentListener : public ISmartComponentListener, public Signals, public Slots
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    explicit MultiComponentListener(const std::string& title);
    ~MultiComponentListener() override = default;

    void AddComponent(SmartComponent* component);
    void onSmartComponentShowingChanged(SmartComponent* component, bool showing) override;
    void onSmartComponentDeleted(SmartComponent* component) override;
    const std::vector<SmartComponent*>& GetComponents() const { return mComponents; }

private:
    std::vector<SmartComponent*> mComponents;
    boost::signals2::signal<void(int)> mFirstVisibleSignal;
};

}  // namespace Korvane::JuceKorvaneLib
