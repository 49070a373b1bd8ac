/*
 * Lists the preset tags as rows and lets the user open, rename and show or hide them, or drop
 * presets on them. The selected tag and the edit mode live in the TagsModel, and each layout
 * copies them into the rows, so changing either needs a refresh or layout to become visible.
 * Selecting a tag updates the browser's controller and then posts a refresh, which emits the
 * signals that switch the surrounding views. For the keyboard, the browser's Liked button acts as
 * position -1 ahead of the rows.
 */
#include "jucekorvanelib/widgets/userpresets/TagsListComponent.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <set>
#include <stdexcept>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowser.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/presetbrowser/IPresetDragSource.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetsResultList.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kNoTagsController = "The preset Browser Controller hasn't been created yet";
// The tags mode of the browser's list.
constexpr int32_t kTagsListMode = 2;
// The rename glyph of the icon font (U+E9FE).
constexpr const char* kRenameGlyph = "\xEE\xA7\xBE";
constexpr int kMaxTagNameLength = 32;

// Once per colour text: a malformed one is logged the first time it is met.
void LogMalformedColourOnce(const std::string& text)
{
    // The colour is looked up on each paint, so without this set a malformed text would be logged
    // again and again. The set is shared by all tags and has no lock, so calls must stay on one
    // thread.
    static std::set<std::string> logged;
    if (logged.insert(text).second)
        KLOG("gui", kLogError, "tag colour malformed ", text, ": painted in a neutral colour");
}

}  // namespace

// ------------------------------------------------------------ one tag

TagDetailComponent::TagDetailComponent(const std::string& name, const TagEntry& tag) : Button(name, true), mTag(tag)
{
    SetAccessibilityTexts(tag.display_name, {}, {}, false);
}

// The margin and icon position arrive already scaled, since UpdateChildrenBounds multiplies them
// by the scale factor. They are used as they are when painting.
void TagDetailComponent::SetLook(float margin, bool selected, int iconX, bool editMode, uint32_t switchColour)
{
    mMargin = margin;
    mSelected = selected;
    mIconX = iconX;
    mEditMode = editMode;
    mSwitchColour = switchColour;
    repaint();
}

// A tag without a colour uses the row's text colour, and so follows its look; only a text that
// can't be parsed falls back to the neutral colour.
juce::Colour TagDetailComponent::GetCircleColour() const
{
    if (mTag.color.empty())
        return GetTextDrawable().GetTextColour();
    if (const std::optional<juce::Colour> c = AColour::StringToColour(mTag.color))
        return *c;
    LogMalformedColourOnce(mTag.color);
    return juce::Colour(kNeutralColour);
}

void TagDetailComponent::PaintContent(juce::Graphics& g)
{
    Button::PaintContent(g);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // A third of the height serves as both the circle's size and its distance from the top, which
    // centres it: a row 40 high gets a 13 pixel circle at y = 13.
    const int c = getHeight() / 3;
    g.setColour(GetCircleColour());
    const juce::Rectangle<float> circle(static_cast<float>(mIconX), static_cast<float>(c), static_cast<float>(c),
                                        static_cast<float>(c));
    if (mSelected)
        g.fillEllipse(circle);
    else
        g.drawEllipse(circle, 1.0f);
    if (!mEditMode)
        return;
    // The knob is the track's height less a margin above and below. In a row of 200 by 40 with
    // margin 5 the track starts at x = 160 and is 24 wide, and the knob measures 18.8 - 10 = 8.8.
    // It sits at x = 165 when the tag is hidden from the menu and at 170.2 when it is shown.
    const float knob = 0.47f * h - 2.0f * mMargin;
    g.setColour(juce::Colour(mTag.show_in_menu ? mSwitchColour : 0xFFC4C4C4u));
    g.fillRoundedRectangle(0.8f * w, 0.3f * h, 0.12f * w, 0.47f * h, 0.25f * h);
    g.setColour(juce::Colour(0xFFFFFFFFu));
    const float x = 0.8f * w + (mTag.show_in_menu ? 0.12f * w - knob - mMargin : mMargin);
    g.fillEllipse(x, 0.3f * h + mMargin, knob, knob);
}

// ------------------------------------------------------------ the list

namespace {

// A group for screen readers; a press acts like Return on the list.
class TagsListAH : public juce::AccessibilityHandler
{
public:
    // The list is captured by reference. That holds because a component owns its accessibility
    // handler, so the handler doesn't outlive the list.
    explicit TagsListAH(TagsListComponent& list)
        : juce::AccessibilityHandler(list, juce::AccessibilityRole::group,
                                     juce::AccessibilityActions().addAction(
                                         juce::AccessibilityActionType::press,
                                         [&list] { list.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); }))
    {
    }
};

}  // namespace

TagsListComponent::TagsListComponent(const std::string& name, TagsModel* model)
    : UserPresetsViewBase(name), mModel(model)
{
    setWantsKeyboardFocus(true);
    if (mModel != nullptr) {
        mModel->SetView(this);
        // The selection belongs to the model and can be older than this list; a refresh is then
        // posted so that the views follow it.
        if (!mModel->mSelectedTag.empty())
            mModel->PostRefresh(false);
        mModel->Reload();
    }
    RegisterSignal<void(const std::string&)>("SelectTag", &mSelectTag);
    RegisterSignal<void()>("OpenTagsView", &mOpenTagsView);
    RegisterSignal<void()>("HideEditButton", &mHideEditButton);
    RegisterSignal<void(const std::string&)>("SetEditButtonText", &mSetEditButtonText);
    RegisterSignal<void()>("OpenAllSoundsView", &mOpenAllSoundsView);
    RegisterSignal<void()>("OpenFavoritesView", &mOpenFavoritesView);
    RegisterSlot<void()>("ExitTagsMode", std::function<void()>([this] { ExitTagsMode(); }));
    RegisterSlot<void()>("ToggleEditMode", std::function<void()>([this] { ToggleEditMode(); }));
    RegisterSlot<void()>("ShouldHideEditButton", std::function<void()>([this] {
        // The button stays in edit mode, where it reads "Done" and is the way out of the mode.
        if (mModel == nullptr || !mModel->mEditMode)
            mHideEditButton();
    }));
}

TagsListComponent::~TagsListComponent()
{
    // The model may already have another view, which must not be unregistered here.
    if (mModel != nullptr && mModel->GetView() == this)
        mModel->SetView(nullptr);
    // The Liked button may have gone first: it is only unhooked while the
    // list still watches it.
    if (mLikedButton != nullptr && IsWatching(mLikedButton))
        mLikedButton->RemoveListener(this);
}

// Without a browser controller there is no list and the call throws. A browser without a database
// controller still gets one, with a null model, which stays empty.
DeclarativeUI::SmartComponent* TagsListComponent::Create(const XmlNode* node, const std::string& name,
                                                         DeclarativeUI::SShared& shared)
{
    IPresetManager* manager = shared.mPresetManager;
    PresetBrowserController* browser = manager != nullptr ? manager->FindPresetBrowserController() : nullptr;
    if (browser == nullptr)
        throw std::runtime_error(kNoTagsController);
    DatabaseBrowserController* controller = PresetsResultList::FindDatabaseController(browser);
    // The unique_ptr frees the list if reading its style throws; on success the caller takes
    // ownership through release().
    auto list = std::make_unique<TagsListComponent>(name, controller != nullptr ? &TagsModel::Of(*controller) : nullptr);
    ReadUserPresetsListStyle(*list, node, shared);
    const XmlNode* style = shared.GetStyle(node);
    list->mTagIconX = GetIntAttributeWithMax("tag-icon-x", node, style, 0, INT_MAX);
    // The attribute is read only when present, so the list otherwise keeps its default switch
    // colour.
    if (FindAttribute("switch-color", node, style) != nullptr)
        list->mSwitchColour = AColour::GetColourAttribute("switch-color", node, style, {}, shared).getARGB();
    return list.release();
}

void TagsListComponent::InitAfterAllGUILoaded()
{
    UserPresetsViewBase::InitAfterAllGUILoaded();
    if (mModel == nullptr)
        return;
    // The button is looked up once the GUI is loaded, because it belongs to another view.
    // Listening to it brings its clicks, focus changes and arrow keys to the same handlers as the
    // rows; without it the pointer stays null and those paths are skipped.
    if (auto* browser = dynamic_cast<PresetBrowser*>(mModel->GetController().GetBrowserView()))
        mLikedButton = browser->GetLikedButton();
    if (mLikedButton != nullptr) {
        mLikedButton->AddListener(this);
        mLikedButton->setWantsKeyboardFocus(true);
    }
    setVisible(true);
    Refresh(true);
}

TagDetailComponent* TagsListComponent::GetItem(int32_t index) const
{
    return dynamic_cast<TagDetailComponent*>(GetRow(index));
}

std::vector<TagDetailComponent*> TagsListComponent::GetItems() const
{
    std::vector<TagDetailComponent*> items;
    items.reserve(mRows.size());
    for (const auto& row : mRows)
        if (auto* item = dynamic_cast<TagDetailComponent*>(row.get()))
            items.push_back(item);
    return items;
}

// A rebuild replaces the rows with the model's tags in the same order, so a row index is also a
// tag index. With or without a rebuild, the selection is then announced again through the signals
// and the rows are laid out.
void TagsListComponent::Refresh(bool rebuild)
{
    if (mModel == nullptr)
        return;
    if (rebuild) {
        ClearItems();
        for (const TagEntry& tag : mModel->GetTags()) {
            auto item = std::make_unique<TagDetailComponent>(GetName() + "_Item_" + std::to_string(mRows.size()), tag);
            item->SetAccessibilityTexts(tag.display_name, "Opens the " + tag.display_name + " preset tag", {},
                                        false);
            item->SetText(tag.display_name);
            AddItem(item.release());
        }
    }
    // An empty display name has two meanings, nothing selected or a selected tag that has left the
    // list; mSelectedTag tells them apart below.
    const std::string shown = mModel->GetSelectedTagDisplayName();
    if (!shown.empty()) {
        if (shown == TagsModel::kLiked)
            mOpenFavoritesView();
        else
            mOpenTagsView();
        mSelectTag(shown);
    } else if (!mModel->mSelectedTag.empty()) {
        // The selected tag is gone from the list: back to all sounds.
        mModel->mSelectedTag.clear();
        // The selection is cleared before the refresh is posted, so the next pass finds nothing
        // selected and doesn't come back to this branch.
        mModel->PostRefresh(false);
        mOpenAllSoundsView();
    }
    UpdateChildrenBounds();
}

// Stacks the visible rows and hands each one the model's selection and edit mode. Item height 30
// and spacing 2 at scale 2 give 60 and 4, so two rows sit at 0 and 64 and the list is 124 high.
void TagsListComponent::UpdateChildrenBounds()
{
    SmartComponent::UpdateChildrenBounds();
    const float s = GetScaleFactor();
    const int h = static_cast<int>(s * static_cast<float>(mItemHeight));
    const int gap = static_cast<int>(s * mItemSpacing);
    const std::string selected = mModel != nullptr ? mModel->mSelectedTag : std::string();
    const bool editMode = mModel != nullptr && mModel->mEditMode;
    int y = 0;
    for (size_t i = 0; i < mRows.size(); ++i) {
        auto* item = dynamic_cast<TagDetailComponent*>(mRows[i].get());
        if (item == nullptr || !item->isVisible())
            continue;
        item->setBounds(0, y, getWidth(), h);
        ApplyRowInset(*item);
        // Font and size are taken over from the list on each layout, so the rows follow a change
        // of the list's text style or scale.
        item->GetTextDrawable().SetFont(GetTextDrawable().GetBaseFont());
        item->GetTextDrawable().SetScaledFontSize(GetTextDrawable().GetScaledFontSize());
        item->SetText(item->GetTag().display_name);
        item->SetLook(5.0f * s, item->GetTag().name == selected, static_cast<int>(s * static_cast<float>(mTagIconX)),
                      editMode, mSwitchColour);
        y += h;
        if (i + 1 < mRows.size())
            y += gap;
    }
    // An empty list asks for a height of 1 rather than 0, because a height of 0 fails the next
    // test and would leave the list at its former size.
    const int height = mRows.empty() ? 1 : y;
    if (height > 0 && height != getHeight())
        setSize(getWidth(), height);
    UpdateItemStates();
}

void TagsListComponent::Highlight(std::optional<size_t> index)
{
    SetHighlightedIndex(index);
    UpdateItemStates();
}

// The selected tag is highlighted in any case. Beside it, the row under a drag takes precedence
// over the one set by Highlight, so at most one more row is marked.
bool TagsListComponent::IsItemHighlighted(int32_t row) const
{
    const TagDetailComponent* item = GetItem(row);
    if (item == nullptr || mModel == nullptr)
        return false;
    const auto index = static_cast<size_t>(row);
    if (item->GetTag().name == mModel->mSelectedTag)
        return true;
    if (mDragHoverIndex)
        return *mDragHoverIndex == index;
    return mHighlightedIndex && *mHighlightedIndex == index;
}

void TagsListComponent::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    const int32_t index = IndexOfRow(component);
    const bool liked = mLikedButton != nullptr && component == mLikedButton.getComponent();
    // The Liked button has no tag menu, so a right click on it counts as an ordinary one. A
    // release that ends a drag activates nothing.
    if (e.mods.isRightButtonDown() && !liked) {
        if (index >= 0)
            ShowItemMenu(component);
    } else if (!e.mouseWasDraggedSinceMouseDown()) {
        ActivateItem(index);
    }
    mHighlightedIndex.reset();
    UpdateItemStates();
}

void TagsListComponent::onSmartComponentFocusGained(DeclarativeUI::SmartComponent* component)
{
    // The anchor row follows the focus: the focused item, -1 for the Liked
    // button.
    if (mLikedButton != nullptr && component == mLikedButton.getComponent())
        mAnchorRow = -1;
    else if (const int32_t index = IndexOfRow(component); index >= 0)
        mAnchorRow = index;
}

// Index -1 stands for the Liked button. The selection and the anchor move even when the target is
// missing or not on screen; only the keyboard focus is withheld, since JUCE expects a component to
// be showing when it grabs it. False means that the index is out of range.
bool TagsListComponent::FocusItem(int32_t index)
{
    if (index < -1 || index >= GetRowCount())
        return false;
    mSelection = {index};
    mAnchorRow = index;
    juce::Component* target = index == -1 ? static_cast<juce::Component*>(mLikedButton.getComponent())
                                          : static_cast<juce::Component*>(GetRow(index));
    if (target != nullptr && target->isShowing())
        target->grabKeyboardFocus();
    return true;
}

// Moves in a ring through the Liked button and the tags. With three tags, Down goes from 2 to -1
// and then to 0, and Up goes from 0 to -1 and then to 2. A start of -2 means that the list itself
// has the focus, and either arrow then leads to the Liked button.
bool TagsListComponent::MoveFocus(int32_t from, bool up)
{
    const int32_t count = GetRowCount();
    if (from == -2)
        return FocusItem(-1);
    if (from == -1) {
        // From the Liked button: Up to the last tag, Down to the first.
        if (count == 0)
            return false;
        return FocusItem(up ? count - 1 : 0);
    }
    if (up)
        return FocusItem(from - 1);
    return FocusItem(from + 1 < count ? from + 1 : -1);
}

// The Liked button isn't a row of this list, so its arrow keys arrive through the listener and are
// handled here.
bool TagsListComponent::onSmartComponentArrowKey(DeclarativeUI::SmartComponent* component, bool up)
{
    if (mLikedButton != nullptr && component == mLikedButton.getComponent())
        return MoveFocus(-1, up);
    // An item's arrow keys reach the list's own key handler.
    return false;
}

bool TagsListComponent::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    const bool listFocused = hasKeyboardFocus(false);
    // Tab on a row first brings the focus back to the list; Tab on the list itself goes to the
    // base class. From any row, one more key press therefore leaves the tags.
    if (code == juce::KeyPress::tabKey) {
        if (listFocused)
            return UserPresetsViewBase::keyPressed(key);
        grabKeyboardFocus();
        return true;
    }
    if (code == juce::KeyPress::upKey || code == juce::KeyPress::downKey) {
        const bool up = code == juce::KeyPress::upKey;
        if (listFocused)
            return MoveFocus(-2, up);
        // The anchor can be older than the present rows: with an anchor of 5 and three rows left,
        // the move starts from 2. An empty list gives the range -1 to -1, which is the Liked
        // button.
        if (hasKeyboardFocus(true))
            return MoveFocus(std::clamp(mAnchorRow, int32_t{-1}, GetRowCount() - 1), up);
    }
    return UserPresetsViewBase::keyPressed(key);
}

std::unique_ptr<juce::AccessibilityHandler> TagsListComponent::createAccessibilityHandler()
{
    return std::make_unique<TagsListAH>(*this);
}

// Opens the tag at that index, or the Liked entry for -1. In edit mode a tag's switch is toggled
// instead and the selection stays as it is.
void TagsListComponent::SelectItem(int index)
{
    if (mModel == nullptr || index < -1 || index >= static_cast<int>(mModel->GetTags().size()))
        return;
    DatabaseBrowserController& controller = mModel->GetController();
    const std::weak_ptr<TagsModel> weak = mModel->weak_from_this();
    // Runs after the current event and holds only a weak pointer to the model. The view is fetched
    // from the model at that moment, so the list that was clicked may be gone by then. The refresh
    // comes first and the result list gets the focus last.
    auto deferred = [weak] {
        const std::shared_ptr<TagsModel> model = weak.lock();
        if (model == nullptr || model->GetView() == nullptr)
            return;
        model->GetView()->Refresh(false);
        if (IPresetBrowserView* view = model->GetController().GetBrowserView())
            view->FocusResultList();
    };
    if (index == -1) {
        // Only the model is changed for the Liked entry; the posted refresh reads the name back
        // and emits the signal for the favorites view.
        mModel->mSelectedTag = TagsModel::kLiked;
        juce::MessageManager::callAsync(deferred);
        mAnchorRow = -1;
        return;
    }
    TagDetailComponent* item = GetItem(index);
    if (item == nullptr)
        return;
    if (mModel->mEditMode) {
        try {
            // The row takes the state the model answers with, so the switch shows what was stored.
            // If the model throws, the row keeps its old state and the error is shown.
            item->SetShownInMenu(mModel->ToggleShownInMenu(item->GetTag().name));
        } catch (const std::exception& error) {
            ShowError(error.what());
        }
        item->repaint();
        return;
    }
    // The tag is set before the list is updated or the section switched, so that either one works
    // with the new tag. The section is switched only when the list isn't in tags mode yet.
    controller.SetCurrentTag(item->GetTag().name);
    if (controller.GetModel().GetQueryState().listMode == kTagsListMode)
        controller.UpdatePresetList(true, true);
    else
        controller.SetBrowseSection(kTagsListMode, false);
    if (item->isShowing())
        item->grabKeyboardFocus();
    mModel->mSelectedTag = item->GetTag().name;
    juce::MessageManager::callAsync(deferred);
}

// Clears the model's selection only; the controller keeps its current tag. ClearSelection resets
// both.
void TagsListComponent::ExitTagsMode()
{
    if (mModel == nullptr)
        return;
    mModel->mSelectedTag.clear();
    mModel->PostRefresh(false);
}

// Activating the selected tag a second time clears it. In edit mode this doesn't apply, because
// there each activation has to reach the switch. Unlike SelectItem, -1 is refused here.
void TagsListComponent::ToggleItem(int index)
{
    if (mModel == nullptr || index < 0 || index >= static_cast<int>(mModel->GetTags().size()))
        return;
    TagDetailComponent* item = GetItem(index);
    if (item == nullptr)
        return;
    if (!mModel->mEditMode && item->GetTag().name == mModel->mSelectedTag)
        ClearSelection();
    else
        SelectItem(index);
}

void TagsListComponent::ClearSelection()
{
    if (mModel == nullptr)
        return;
    mModel->GetController().SetCurrentTag({});
    ExitTagsMode();
    // Lays the rows out at once, so the selected circle empties without waiting for the posted
    // refresh.
    UpdateChildrenBounds();
}

void TagsListComponent::ToggleEditMode()
{
    if (mModel == nullptr)
        return;
    // The flag changes first because the following steps rely on it: the button text names the way
    // back out, the model reloads, and the rows are rebuilt with or without their switches. The
    // browse tree is built last.
    mModel->mEditMode = !mModel->mEditMode;
    mSetEditButtonText(mModel->mEditMode ? "Done" : "Edit");
    mModel->Reload();
    mModel->PostRefresh(true);
    mModel->GetController().BuildBrowseTree();
}

// Without a message popup in the GUI the message goes to the log, so a failure still leaves a
// trace.
void TagsListComponent::ShowError(const std::string& message)
{
    if (GetMessagePopup() != nullptr)
        ShowMessage("Error", message, false);
    else
        KLOG("playlists", kLogError, "tags: ", message);
}

bool TagsListComponent::RenameItem(TagDetailComponent& item, const std::string& newDisplay)
{
    std::string error;
    bool renamed = false;
    if (mModel == nullptr)
        return false;
    // A rename can fail by answering false with a text or by throwing; both end in the same error
    // message. Success announces the new display name through the SelectTag signal.
    try {
        renamed = mModel->RenameTag(item.GetTag().name, item.GetTag().display_name, newDisplay, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (renamed)
        mSelectTag(newDisplay);
    else
        ShowError(error);
    return renamed;
}

void TagsListComponent::ShowItemMenu(DeclarativeUI::SmartComponent* row)
{
    auto* item = dynamic_cast<TagDetailComponent*>(row);
    if (mModel == nullptr || mModel->mEditMode || item == nullptr)
        return;
    juce::PopupMenu menu;
    menu.addItem(1, "Rename");
    // The tag's name and display name are copied before the menu runs, so that nothing afterwards
    // depends on the row still being there.
    const std::string tag = item->GetTag().name;
    const std::string display = item->GetTag().display_name;
    const int chosen = DeclarativeUI::RunPopupMenu(menu);
    TextInputPopup* popup = GetTextInputPopup();
    if (chosen != 1 || popup == nullptr) {
        UpdateItemStates();
        return;
    }
    popup->SetTitleText("Rename Tag");
    popup->SetMessageText(kRenameGlyph);
    if (TextBox* entry = popup->GetTextEntry()) {
        entry->SetInputRestrictions(kMaxTagNameLength, TextBox::kLimitedCharacters);
        entry->SetTextBoxText(display);
    }
    // The list may be rebuilt while the popup is open: the item is found
    // again by its tag.
    popup->SetTextCallback([this, tag](const std::string& text) {
        for (TagDetailComponent* current : GetItems())
            if (current->GetTag().name == tag) {
                RenameItem(*current, text);
                break;
            }
        return true;
    });
    // The popup is shared, so an empty callback replaces one that an earlier question may have
    // set.
    popup->SetCancelCallback({});
    popup->OpenComponent();
}

// ------------------------------------------------------------ drops

bool TagsListComponent::isInterestedInDragSource(const SourceDetails& details)
{
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()) != nullptr;
}

void TagsListComponent::itemDragEnter(const SourceDetails&)
{
    mDragHoverIndex.reset();
    mDragOver = true;
}

void TagsListComponent::itemDragMove(const SourceDetails& details)
{
    std::optional<size_t> found;
    for (size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i]->isVisible() && mRows[i]->getBounds().contains(details.localPosition))
            found = i;
    // Staying on the same row changes nothing and ends here. Leaving all rows does go on, so that
    // the highlight is removed.
    if (found && found == mDragHoverIndex)
        return;
    mDragHoverIndex = found;
    mDropHighlightRow = found ? static_cast<int32_t>(*found) : -1;
    if (found) {
        // The source is remembered because itemDropped takes the presets from it.
        mDragSource = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
        if (juce::Component* source = details.sourceComponent.get())
            source->setMouseCursor(juce::MouseCursor::CopyingCursor);
    }
    UpdateItemStates();
}

void TagsListComponent::itemDragExit(const SourceDetails& details)
{
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    mDragHoverIndex.reset();
    mDropHighlightRow = -1;
    mDragOver = false;
    UpdateItemStates();
}

void TagsListComponent::itemDropped(const SourceDetails& details)
{
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    mDropInProgress = true;
    // The target is the row found by the last drag move, not one worked out from the drop
    // position. A drop beside the rows has no target and adds nothing.
    TagDetailComponent* item =
        mDragHoverIndex ? GetItem(static_cast<int32_t>(*mDragHoverIndex)) : nullptr;
    if (mModel != nullptr && item != nullptr && mDragSource != nullptr) {
        std::vector<std::string> paths;
        // Each dragged entry pairs a preset with its path; the model adds presets to a tag by
        // path, so only the paths are passed on.
        for (const auto& [preset, path] : mDragSource->TakeDraggedPresets())
            paths.push_back(path);
        try {
            mModel->AddDroppedPresets(paths, item->GetTag().name);
        } catch (const std::exception& error) {
            // The exception ends here so that the drag state below is cleared after a failed drop
            // too.
            ShowError(error.what());
        }
    }
    mDropInProgress = false;
    mDragOver = false;
    mDragHoverIndex.reset();
    mDropHighlightRow = -1;
    mDragSource = nullptr;
    UpdateItemStates();
}

}  // namespace Korvane::JuceKorvaneLib
