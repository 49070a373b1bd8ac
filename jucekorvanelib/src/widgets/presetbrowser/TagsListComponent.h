#pragma once
// The side panel's list of colour tags under the browser's Liked button:
// a click selects a tag (the browser then lists its presets) or, while the
// list is edited, switches it in or out of the menu; a right click renames
// it; presets dropped on a tag are tagged. Each tag is a TagDetailComponent
// that draws its colour circle (and, in edit mode, its menu switch).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/UserPresets/TagsModel.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/graphics/TagColourIcon.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

class IPresetDragSource;

class TagDetailComponent : public Button
{
public:
    // The colour painted for a tag whose colour text does not convert.
    static constexpr uint32_t kNeutralColour = 0xFF888888u;

    TagDetailComponent(const std::string& name, const TagEntry& tag);

    const TagEntry& GetTag() const { return mTag; }
    void SetShownInMenu(bool shown) { mTag.show_in_menu = shown; }
    void SetLook(float margin, bool selected, int iconX, bool editMode, uint32_t switchColour);
    // The name's colour and font (the list's).
    void SetLabelStyle(juce::Colour colour, const juce::Font& font);
    bool IsSelected() const { return mSelected; }
    // The colour the circle is painted in (neutral for a malformed text).
    juce::Colour GetCircleColour() const;

protected:
    void PaintContent(juce::Graphics& g) override;

private:
    TagEntry mTag;
    float mMargin = 0.0f;
    bool mSelected = false;
    int mIconX = 0;
    bool mEditMode = false;
    uint32_t mSwitchColour = 0;
    juce::Colour mLabelColour{0xFFFFFFFFu};
    juce::Font mLabelFont;
};

class TagsListComponent : public DeclarativeUI::SmartComponent,
                          public PopupsHelper,
                          public DeclarativeUI::ISmartComponentListener,
                          public juce::DragAndDropTarget,
                          public TagsModel::IView
{
public:
    static constexpr int kDefaultItemHeight = 85;

    struct Options
    {
        int itemHeight = kDefaultItemHeight;
        float itemSpacing = 0.0f;
        int tagIconX = 0;
        uint32_t switchColour = 0;
    };

    // Without a model (a browser controller without a preset database) the
    // list stays empty.
    TagsListComponent(const std::string& name, TagsModel* model, const Options& options);
    ~TagsListComponent() override;

    // "tagslistcomponent"; throws std::runtime_error "The preset Browser
    // Controller hasn't been created yet" without a browser controller.
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    // ---- the list ----
    void Refresh(bool rebuild) override;
    // -1 is the Liked button.
    void SelectItem(int index);
    void ToggleEditMode();
    void ExitTagsMode();
    bool RenameItem(TagDetailComponent& item, const std::string& newDisplay);
    void ShowItemMenu(TagDetailComponent& item);
    void SetHighlightedIndex(std::optional<size_t> index) { mHighlightedIndex = index; }
    void UpdateItemStates();
    bool IsItemHighlighted(size_t index) const;

    const std::vector<TagDetailComponent*>& GetItems() const { return mItems; }
    TagsModel* GetModel() const { return mModel; }
    Button* GetLikedButton() const { return mLikedButton; }
    std::optional<size_t> GetDragHoverIndex() const { return mDragHoverIndex; }

    // ---- SmartComponent ----
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    void SetItemTextFont(const juce::Font& font) { mItemFont = font; }

    // ---- ISmartComponentListener ----
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // ---- juce::DragAndDropTarget ----
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

private:
    void ClearItems();
    // A change refused: the "Error" message popup with the reason.
    void ShowError(const std::string& message);
    int IndexOf(const juce::Component* c) const;

    TagsModel* mModel = nullptr;
    Options mOptions;
    std::vector<TagDetailComponent*> mItems;
    Button* mLikedButton = nullptr;
    std::optional<size_t> mHighlightedIndex;
    IPresetDragSource* mDragSource = nullptr;
    std::optional<size_t> mDragHoverIndex;
    juce::Font mItemFont;

    boost::signals2::signal<void(const std::string&)> mSelectTag;
    boost::signals2::signal<void()> mOpenTagsView;
    boost::signals2::signal<void()> mHideEditButton;
    boost::signals2::signal<void(const std::string&)> mSetEditButtonText;
    boost::signals2::signal<void()> mOpenAllSoundsView;
    boost::signals2::signal<void()> mOpenFavoritesView;
};

}  // namespace Korvane::JuceKorvaneLib
