#pragma once
// The button of the sound-design tips: its menu shows the tips, switches
// their edit mode or, after a confirmation, removes them all ("RemoveAll");
// while the mouse is over the tips button it names, "highlight-hover"
// previews the tips.
#include <vector>
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

class MessagePopup;

class HighlightMenu : public Button,
                      public DeclarativeUI::IViewControlledWithParamList,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    // The roles of the parameter slots, in slot order.
    static const std::vector<std::string>& RoleNames();
    enum Role : std::size_t
    {
        kOn = 0,
        kEdit = 1,
        kHover = 2,
    };
    enum Item : int
    {
        kShowTips = 1,
        kEditTips = 2,
        kRemoveAll = 3,
    };
    static constexpr const char* kRemoveMessage =
        "Are you sure you want to remove all Sound Design Tips from this preset?";

    // The factory function of "highlightmenu"; throws CException.
    static HighlightMenu* Create(const XmlNode* node, const std::string& title, DeclarativeUI::SShared& shared);

    HighlightMenu(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                  const DeclarativeUI::ParamList& params, std::string tipsButtonName, DeclarativeUI::SShared& shared);
    ~HighlightMenu() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void InitAfterAllGUILoaded() override;
    void UpdateViewFromModel(int) override {}

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // What a menu choice does (0: nothing chosen).
    void HandleChoice(int item);
    juce::PopupMenu BuildMenu();
    DeclarativeUI::SmartComponent* GetTipsButton() const { return mTipsButton; }

private:
    float Value(Role role);
    void Set(Role role, float value);
    void Preview(float value);

    std::string mTipsButtonName;
    DeclarativeUI::SmartComponent* mTipsButton = nullptr;
    boost::signals2::signal<void()> mRemoveAllSignal;
    MessagePopup* mMessagePopup = nullptr;
    DeclarativeUI::SShared& mShared;
};

}  // namespace Korvane::JuceKorvaneLib
