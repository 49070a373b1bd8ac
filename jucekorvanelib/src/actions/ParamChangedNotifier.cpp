/*
 * Turns a stream of parameter changes into one signal per burst, using a pending flag and a timer
 * that starts over. UpdateViewFromModel fires the signal on the first change and restarts the
 * timer on every change; timerCallback clears the flag after a full interval without one. The next
 * change then signals again.
 */
#include "jucekorvanelib/actions/ParamChangedNotifier.h"

#include <cmath>
#include <memory>

#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kParamChangedNotifierSource = "jucekorvanelib/src/actions/ParamChangedNotifier";
}

ISmartComponentListener* ParamChangedNotifier::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const std::vector<int32_t> ids = Actions::ReadParamAttributes(node, shared, title).List();
    int32_t interval = kDefaultInterval;
    if (const auto value = Actions::OwnNumber(node, "timer-interval", shared)) {
        // The fraction is cut before the check, so 0.9 becomes 0 and is refused, while 1.9 passes
        // as 1. The negated form also refuses NaN, and the upper bound keeps the cast to int32_t
        // in range.
        const double whole = std::trunc(*value);
        // A burst needs an end: an interval that is not a positive number of
        // milliseconds would keep the notifier silent after its first signal.
        if (!(whole >= 1.0 && whole <= 2147483647.0))
            throw CException("[ParamChangedNotifier] Invalid timer-interval " + std::to_string(*value) + " for " +
                                 title + ": it must be 1 ms or more",
                             kParamChangedNotifierSource, __LINE__);
        interval = static_cast<int32_t>(whole);
    }
    return new ParamChangedNotifier(title, shared.mControllerGenerator, std::vector<int>(ids.begin(), ids.end()),
                                    interval);
}

ParamChangedNotifier::ParamChangedNotifier(const std::string& title,
                                           DeclarativeUI::IParameterControllerGenerator* generator,
                                           const std::vector<int>& ids, int32_t intervalMs)
    : IViewControlled(generator, ids, nullptr), ISmartComponentListener(title), mInterval(intervalMs)
{
    RegisterSignal<void()>("oneParamChanged", &mOneParamChanged);
}

ParamChangedNotifier::~ParamChangedNotifier()
{
    stopTimer();
}

void ParamChangedNotifier::UpdateViewFromModel(int)
{
    if (!mPending)
        mOneParamChanged();
    mPending = true;
    // Each change restarts the countdown: at 1500 ms, changes at 0, 1000 and 2000 ms give one
    // signal, and the burst ends at 3500 ms.
    stopTimer();
    startTimer(mInterval);
}

void ParamChangedNotifier::timerCallback()
{
    // The timer keeps running: a quiet interval only ends the burst.
    mPending = false;
}

}  // namespace Korvane::JuceKorvaneLib
