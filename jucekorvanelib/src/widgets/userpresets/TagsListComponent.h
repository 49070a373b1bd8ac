#pragma once
// The side panel's list of colour tags under the browser's Liked button:
// a click selects a tag (the browser then lists its presets) or, while the
// list is edited, switches it in or out of the menu; a right click renames
// it; presets dropped on a tag are tagged. Each tag is a TagDetailComponent
// that draws its colour circle (and, in edit mode, its menu switch). The
// keyboard walks the tags and the Liked button (the list's item -1) with
// the arrow keys; Return selects the focused tag.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/UserPresets/TagsModel.h"
#include "jucekorvanelib/graphics/TagColourIcon.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/userpresets/UserPresetsViewBase.h"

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
    bool IsSelected() const { return mSelected; }
    // The colour the circle is painted in (neutral for a malformed text).
    juce::Colour GetCircleColour() const;

protected:
    // The button's own content (its background, border and name in the
    // colours of its toggle state), then the circle and, in edit mode, the
    // menu switch over it.
    void PaintContent(juce::Graphics& g) override;

private:
    TagEntry mTag;
    float mMargin = 0.0f;
    bool mSelected = false;
    int mIconX = 0;
    bool mEditMode = false;
    uint32_t mSwitchColour = 0;
};

class TagsListComponent : public UserPresetsViewBase, public TagsModel::IView
{
public:
    // Without a model (a browser controller without a preset database) the
    // list stays empty.
    TagsListComponent(const std::string& name, TagsModel* model);
    ~TagsListComponent() override;

    // "tagslistcomponent"; throws std::runtime_error "The preset Browser
    // Controller hasn't been created yet" without a browser controller.
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    // ---- the list ----
    void Refresh(bool rebuild) override;
    void Highlight(std::optional<size_t> index) override;
    // -1 is the Liked button.
    void SelectItem(int index);
    void ToggleEditMode();
    void ExitTagsMode();
    // The editor's tag shortcuts. The list holds one tag at a time: toggling
    // the selected tag clears the selection, toggling another selects it.
    // Nothing for an index outside the tags.
    void ToggleItem(int index);
    // No tag (nor the liked presets) selected, and none filters the list.
    void ClearSelection();
    bool RenameItem(TagDetailComponent& item, const std::string& newDisplay);
    void SetHighlightedIndex(std::optional<size_t> index) { mHighlightedIndex = index; }
    // The keyboard's move: the selection becomes {index}, the anchor row
    // the index, and that item (the Liked button for -1) takes the focus.
    // False for an index outside -1 and the last item.
    bool FocusItem(int32_t index);

    void SetTagIconX(int x) { mTagIconX = x; }
    void SetSwitchColour(uint32_t colour) { mSwitchColour = colour; }
    TagDetailComponent* GetItem(int32_t index) const;
    std::vector<TagDetailComponent*> GetItems() const;
    TagsModel* GetModel() const { return mModel; }
    Button* GetLikedButton() const { return mLikedButton.getComponent(); }
    std::optional<size_t> GetDragHoverIndex() const { return mDragHoverIndex; }

    // ---- UserPresetsViewBase ----
    bool IsItemHighlighted(int32_t row) const override;
    void ActivateItem(int32_t row) override { SelectItem(row); }
    void ShowItemMenu(DeclarativeUI::SmartComponent* row) override;

    // ---- SmartComponent ----
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    bool keyPressed(const juce::KeyPress& key) override;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // ---- ISmartComponentListener ----
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentFocusGained(DeclarativeUI::SmartComponent* component) override;
    bool onSmartComponentArrowKey(DeclarativeUI::SmartComponent* component, bool up) override;

    // ---- juce::DragAndDropTarget ----
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

private:
    // An arrow key while the list itself (from -2), the Liked button (-1)
    // or item `from` has the focus; true when it was used.
    bool MoveFocus(int32_t from, bool up);
    // A change refused: the "Error" message popup with the reason.
    void ShowError(const std::string& message);

    TagsModel* mModel = nullptr;
    int mTagIconX = 0;
    uint32_t mSwitchColour = 0;
    juce::Component::SafePointer<Button> mLikedButton;
    std::optional<size_t> mHighlightedIndex;
    IPresetDragSource* mDragSource = nullptr;
    std::optional<size_t> mDragHoverIndex;

    boost::signals2::signal<void(const std::string&)> mSelectTag;
    boost::signals2::signal<void()> mOpenTagsView;
    boost::signals2::signal<void()> mHideEditButton;
    boost::signals2::signal<void(const std::string&)> mSetEditButtonText;
    boost::signals2::signal<void()> mOpenAllSoundsView;
    boost::signals2::signal<void()> mOpenFavoritesView;
};

}  // namespace Korvane::JuceKorvaneLib
