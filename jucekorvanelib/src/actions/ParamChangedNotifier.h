#pragma once
// The "param_changed_notifier" action: emits "oneParamChanged" when its
// parameters start changing, at most once per burst. A burst ends when no
// change came for the timer interval.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class ParamChangedNotifier : public DeclarativeUI::IViewControlled,
                             public ISmartComponentListener,
                             public Signals,
                             public juce::Timer
{
public:
    static constexpr int32_t kDefaultInterval = 1500;

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    ParamChangedNotifier(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<int>& ids, int32_t intervalMs);
    ~ParamChangedNotifier() override;

    void UpdateViewFromModel(int paramId) override;
    void timerCallback() override;

    bool IsPending() const { return mPending; }
    int32_t GetInterval() const { return mInterval; }

private:
    bool mPending = false;
    boost::signals2::signal<void()> mOneParamChanged;
    int32_t mInterval = kDefaultInterval;
};

}  // namespace Korvane::JuceKorvaneLib
