#pragma once
// The side panel's list of tutorials: a title, then one header per category
// (when the tutorials have categories) with one button per tutorial. A
// button starts its tutorial through the tutorial action named "Tutorial".
// The panel also binds the step box "tuto_TextBox" of "gui-tuto.xml": it
// listens to its Next, Previous and Close buttons for the action and holds
// its step counter.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/Tutorials/TutorialModel.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

class TutorialAction;

class TutoListComponent : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr const char* kRoutingHelp = "Routing Help";
    static constexpr const char* kUnknownHost = "Unknown Host";
    static constexpr const char* kSource = "jucekorvanelib/src/Tutorials/TutoListComponent";

    struct TutoCategoryEntry
    {
        std::unique_ptr<DeclarativeUI::SmartComponent> header;
        std::vector<std::unique_ptr<Button>> buttons;
    };

    TutoListComponent(const std::string& name, DeclarativeUI::SShared& shared);
    ~TutoListComponent() override;
    // "tuto-list": its style children.
    static TutoListComponent* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // Binds the panel to the action "Tutorial" and to the step box.
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override { Relayout(); }
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    // Fills (or refills, in place) one category with its tutorials' buttons.
    void SetCategory(const std::string& category, const std::vector<std::string>& names);
    void Relayout();

    // ---- read by the action ----
    DeclarativeUI::SmartComponent* GetStepBox() const { return mStepBox; }
    DeclarativeUI::SmartComponent* GetNextButton() const { return mNextButton; }
    DeclarativeUI::SmartComponent* GetPrevButton() const { return mPrevButton; }
    DeclarativeUI::SmartComponent* GetCloseButton() const { return mCloseButton; }
    DeclarativeUI::SmartComponent* GetStepCounter() const { return mStepCounter; }
    const std::string& GetNextLabel() const { return mNextLabel; }
    // Sets the action directly (the builder's path is InitAfterAllGUILoaded).
    void SetAction(TutorialAction* action) { mAction = action; }

    const std::vector<TutoCategoryEntry>& GetCategories() const { return mCategories; }
    DeclarativeUI::SmartComponent* GetTitle() const { return mTitle.get(); }
    TutoTextStyles& GetStyles() { return mStyles; }

private:
    void AddButton(TutoCategoryEntry& entry, const std::string& name);
    void ClearEntry(TutoCategoryEntry& entry);

    DeclarativeUI::SShared& mShared;
    std::vector<TutoCategoryEntry> mCategories;
    DeclarativeUI::SmartComponent* mStepBox = nullptr;
    DeclarativeUI::SmartComponent* mNextButton = nullptr;
    DeclarativeUI::SmartComponent* mPrevButton = nullptr;
    DeclarativeUI::SmartComponent* mCloseButton = nullptr;
    DeclarativeUI::SmartComponent* mStepCounter = nullptr;
    std::unique_ptr<DeclarativeUI::SmartComponent> mTitle;
    std::string mNextLabel;
    TutorialAction* mAction = nullptr;
    TutoTextStyles mStyles{};
};

}  // namespace Korvane::JuceKorvaneLib
