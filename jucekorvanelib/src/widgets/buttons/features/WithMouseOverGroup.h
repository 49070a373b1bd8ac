#pragma once
// The button shows its hovered look while the pointer is over the button or
// any of its child components.
#include <memory>

#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "jucekorvanelib/widgets/buttons/Buttons.h"

namespace Korvane::JuceKorvaneLib {

class WithMouseOverGroup : public ButtonFeature
{
public:
    class MouseOverListener : public MouseEnterGroup
    {
    public:
        explicit MouseOverListener(IButton& button) : MouseEnterGroup(button), mButton(button) {}
        void OnGroupEnter(const juce::MouseEvent&) override { SetHover(true); }
        void OnGroupExit(const juce::MouseEvent&) override { SetHover(false); }

    private:
        void SetHover(bool on)
        {
            mButton.SetHoverState(on);
            if (mButton.IsRepaintingOnMouseActivity())
                mButton.repaint();
        }
        IButton& mButton;
    };

    void SetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared);

    std::unique_ptr<MouseOverListener> mMouseOverListener;
};

}  // namespace Korvane::JuceKorvaneLib
