#pragma once
// The "mouse_dispatcher" action: a mask component lies over other components
// and catches the mouse; its clicks, releases and drags are handed on to the
// target components, chosen by mouse button.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

class MouseDispatcher : public ISmartComponentListener
{
public:
    struct Target
    {
        SmartComponent* component = nullptr;
        int32_t button = 1;  // 0 the right button, 1 the left button
    };

    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);

    MouseDispatcher(const std::string& title, SmartComponent* mask);
    ~MouseDispatcher() override = default;

    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseUp(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void onSmartComponentDeleted(SmartComponent* component) override;

    void GetDispatcherTargets(const XmlNode* node, SShared& shared);
    const std::vector<Target>& GetTargets() const { return mTargets; }

private:
    template <class F>
    void Dispatch(const juce::MouseEvent& event, F&& call);

    SmartComponent* mMask = nullptr;
    std::vector<Target> mTargets;
};

}  // namespace Korvane::JuceKorvaneLib
